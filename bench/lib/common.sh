# Shared by the bench scripts (sourced). Network namespaces made here are named
# tvxbench-<script pid>-... and always deleted by bench_cleanup, which the scripts run on EXIT.
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BENCH_BUILD=${BENCH_BUILD:-$BENCH_ROOT/build/bench}
BENCH_PIDS=()

# Why this machine cannot host benchmark namespaces, or nothing when it can.
bench_netns_unavailable() {
    [ "$(id -u)" -eq 0 ] || { echo "not root"; return; }
    command -v ip > /dev/null || { echo "no ip command"; return; }
    local probe="tvxbench-probe-$$"
    if ! ip netns add "$probe" 2> /dev/null; then
        echo "no network namespace support"
        return
    fi
    ip netns delete "$probe"
}

# Creates an isolated namespace with only loopback up; prints its name. Also callable in a
# command substitution: cleanup finds every namespace of this script by its name prefix.
bench_netns_create() {
    local name="tvxbench-$$-$BASHPID-$RANDOM"
    ip netns add "$name"
    ip -n "$name" link set lo up
    echo "$name"
}

# Remembers a background process so that cleanup ends it.
bench_track_pid() { BENCH_PIDS+=("$1"); }

bench_cleanup() {
    local pid ns
    for pid in "${BENCH_PIDS[@]}"; do
        if kill -0 "$pid" 2> /dev/null; then
            kill -TERM "$pid" 2> /dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2> /dev/null || true
        fi
    done
    for ns in $(ip netns list 2> /dev/null | awk '{print $1}' | grep "^tvxbench-$$-"); do
        ip netns pids "$ns" 2> /dev/null | while read -r pid; do kill -KILL "$pid" 2> /dev/null || true; done
        ip netns delete "$ns" 2> /dev/null || true
    done
}

# A free TCP port on 127.0.0.1 (the kernel's choice from the ephemeral range).
bench_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $2 seconds for a line matching $3 in file $1; prints the line.
bench_wait_for_line() {
    local file=$1 limit=$2 pattern=$3 line
    for _ in $(seq $((limit * 10))); do
        line=$(grep -m1 -E "$pattern" "$file" 2> /dev/null || true)
        if [ -n "$line" ]; then echo "$line"; return 0; fi
        sleep 0.1
    done
    return 1
}

# One line of the results: "<name>|<figure>|<reference figure>|<command>".
bench_result() {
    echo "RESULT|$1|$2|$3|$4"
}

# Two namespaces joined by a veth pair with $1.1/24 in the first and $1.2/24 in the second
# (a private test /24), loopback and a multicast route up in both; prints "<nsA> <nsB>".
bench_netns_pair() {
    local subnet=$1 a b
    a=$(bench_netns_create)
    b=$(bench_netns_create)
    ip link add "tvxa$$" netns "$a" type veth peer name "tvxb$$" netns "$b"
    ip -n "$a" addr add "$subnet.1/24" dev "tvxa$$"
    ip -n "$b" addr add "$subnet.2/24" dev "tvxb$$"
    ip -n "$a" link set "tvxa$$" up
    ip -n "$b" link set "tvxb$$" up
    ip -n "$a" route add 224.0.0.0/4 dev "tvxa$$"
    ip -n "$b" route add 224.0.0.0/4 dev "tvxb$$"
    echo "$a $b"
}

# The test build of the host (test control compiled into its data/app.so), or nothing.
bench_e2e_app() {
    local exe=$BENCH_BUILD/tests/e2e/bin/tavrimex
    [ -x "$exe" ] && echo "$exe"
}

# A JSON field of $1 (python3 is needed by the drivers anyway).
bench_field() {
    python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("" if v is None else (",".join(map(str,v)) if isinstance(v,list) else v))' "$1" "$2"
}
