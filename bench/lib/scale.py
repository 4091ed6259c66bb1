#!/usr/bin/env python3
"""Scale driver: one real installation (the observer, the test build with its test control) in
namespace --ns-observer, and N simulated peers (sim_peers.py, one process) on N addresses in
namespace --ns-peers, both on one link that the calling script made. The observer starts first
and settles; then the peers start together. Prints one JSON object:

  listed_s       from the peers' announcements to the observer listing all N (or the most it
                 listed within --limit, with listed_max)
  cpu_pct        the observer's CPU over the steady window, % of one core
  wakeups_per_s  its context switches per second over the window, all threads
  rss_kib_*      VmRSS before the peers, after listing, at the end of the window
  per_peer_kib   (RSS after listing - RSS before) / N, and growth over the window
  traffic        per peer per minute over the window: connections, handshakes, bytes

Every wait is bounded; both processes are ended on exit."""
import argparse, glob, json, os, shutil, signal, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installations import Installation, PREFIX  # noqa: E402


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def switches(pid):
    """Context switches per thread (voluntary and involuntary); see switches_between."""
    counts = {}
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                counts[status] = sum(int(line.split()[1]) for line in f
                                     if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except OSError:
            pass
    return counts


def switches_between(before, after):
    """The switches of the threads alive at the end since the start (or since they began): a
    thread that ended meanwhile takes its count with it and would make the total fall."""
    return sum(count - before.get(task, 0) for task, count in after.items())


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def rss_parts(pid):
    """VmRSS split by mapping: the main heap, other anonymous memory (malloc's other arenas, large
    blocks, the JavaScript engine's pages), files (libraries' pages first touched, fonts) and stacks, KiB."""
    parts = {"heap": 0, "anon": 0, "file": 0, "stack": 0}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if fields and "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                path = fields[5] if len(fields) > 5 else ""
                name = ("heap" if path == "[heap]" else "stack" if path.startswith("[stack") else
                        "file" if path.startswith("/") else "anon")
            elif fields and fields[0] == "Rss:" and name:
                parts[name] += int(fields[1])
    return parts


class Sim:
    def __init__(self, ns, addresses, seconds, answer_spread=500, retry=3000):
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns, sys.executable, os.path.join(here, "sim_peers.py"),
                                      "--addresses", ",".join(addresses), "--seconds", str(seconds),
                                      "--answer-spread", str(answer_spread), "--retry", str(retry)],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append((time.monotonic(), raw.decode("utf-8", "replace").rstrip()))
                self.cond.notify_all()

    def wait(self, prefix, start=0, timeout=120.0):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for t, line in self.lines[start:]:
                    if line.startswith(prefix):
                        return t, line
                left = end - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise RuntimeError("simulated peers: no %r:\n%s" % (prefix, "\n".join(l for _, l in self.lines[-20:])))
                self.cond.wait(min(left, 0.2))

    def totals(self):
        start = len(self.lines)
        self.proc.send_signal(signal.SIGUSR1)
        _, line = self.wait("SIM totals ", start, 10)
        return json.loads(line[len("SIM totals "):])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class HeapTrack:
    """The observer run under heaptrack from its start; at the end the app is killed, so what it
    never freed is what it held at that moment (heaptrack's "leaked")."""

    def __init__(self, out_dir):
        os.makedirs(out_dir, exist_ok=True)
        self.dir = out_dir
        self.output = []
        self.proc = None

    def wrap(self):
        return ["heaptrack", "-o", os.path.join(self.dir, "heaptrack.observer")]

    def finish(self, installation, peers):
        os.kill(installation.pid(), signal.SIGKILL)
        try:
            installation.proc.wait(300)  # heaptrack writes its file, then ends
        except subprocess.TimeoutExpired:
            installation.proc.kill()
        with installation.cond:
            self.output = [l for _, l in installation.lines if "heaptrack" in l.lower()]
        files = sorted(glob.glob(os.path.join(self.dir, "heaptrack.*")), key=os.path.getmtime)
        if not files:
            return {"error": "no heaptrack file: " + " | ".join(self.output[-5:])}
        text = subprocess.run(["heaptrack_print", "-f", files[-1], "--print-leaks", "1", "--print-peaks", "0",
                               "--print-allocators", "0", "--print-temporary", "0", "-n", "25", "-s", "1"],
                              capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL).stdout
        summary = [l.strip() for l in text.splitlines() if l.startswith(("peak heap", "total memory leaked",
                                                                         "total runtime", "calls to allocation"))]
        leaks = []
        lines = text.splitlines()
        for i, line in enumerate(lines):
            # "<size> leaked over <n> calls from" followed by the function and its callers.
            if " leaked over " in line and not line.startswith(" "):
                where = [l.strip() for l in lines[i + 1:i + 14] if l.strip() and "in /" not in l]
                leaks.append({"held": line.split(" leaked")[0].strip(),
                              "calls": line.split("over ")[1].split()[0], "from": where[:10]})
        return {"file": files[-1], "summary": summary, "held_by_site": leaks[:25], "peers": peers}


def run(args):
    addresses = [a for a in args.addresses.split(",") if a]
    n = len(addresses)
    settings = {"mdns_scan": False, "multicast_scan": True, "full_net_scan": False}
    tracker = HeapTrack(args.heaptrack) if args.heaptrack else None
    observer = Installation(args.exe, args.ns_observer, "Observer", settings, tracker.wrap() if tracker else ())
    sim = None
    try:
        observer.wait_started(120 if tracker else 30)
        time.sleep(args.settle)
        pid = observer.pid()
        rss_before = rss_kib(pid)
        parts_before = rss_parts(pid)
        start = observer.count()
        sim = Sim(args.ns_peers, addresses, args.limit + args.window + args.quiet + 120, args.answer_spread)
        sim.wait("SIM ready", 0, 300)
        announced, _ = sim.wait("SIM announcing", 0, 60)
        wanted = set(addresses)
        best = [0]

        def all_listed(line):
            if not line.startswith(PREFIX + "nearby event "):
                return False
            ips = set(json.loads(line[len(PREFIX + "nearby event "):]).get("ips", []))
            best[0] = max(best[0], len(ips & wanted))
            return wanted <= ips

        i, t = observer.wait_line(all_listed, start, args.limit)
        result = {"peers": n, "listed_max": best[0]}
        if i is not None:
            result["listed_s"] = round(t - announced, 2)
        rss_listed = rss_kib(pid)
        parts_listed = rss_parts(pid)
        result["rss_parts_kib"] = {"before": parts_before, "listed": parts_listed}
        if tracker:
            # What the peers left on the heap once their hellos' connections have gone idle and
            # closed (15 s): the process ends here, so what was never freed is what is held.
            time.sleep(args.quiet)
            result["heap"] = tracker.finish(observer, n)
            return result
        # The steady window: heartbeats only.
        time.sleep(args.quiet)
        before = sim.totals()
        ticks, ctx, t0 = cpu_ticks(pid), switches(pid), time.monotonic()
        time.sleep(args.window)
        ticks, ctx, span = cpu_ticks(pid) - ticks, switches_between(ctx, switches(pid)), time.monotonic() - t0
        after = sim.totals()
        rss_end = rss_kib(pid)
        result["rss_parts_kib"]["end"] = rss_parts(pid)
        hz = os.sysconf("SC_CLK_TCK")
        minutes = span / 60.0
        per = lambda key: round((after[key] - before[key]) / n / minutes, 2)  # noqa: E731
        result.update({
            "cpu_pct": round(100.0 * ticks / hz / span, 3), "wakeups_per_s": round(ctx / span, 2),
            "wakeups_per_s_per_10_peers": round(ctx / span / n * 10, 3),
            "rss_kib_before": rss_before, "rss_kib_listed": rss_listed, "rss_kib_end": rss_end,
            "per_peer_kib": round((rss_listed - rss_before) / n, 1),
            "per_peer_kib_end": round((rss_end - rss_before) / n, 1),
            "growth_kib_over_window": rss_end - rss_listed, "window_s": round(span, 1),
            "traffic_per_peer_per_min": {"handshakes": per("connections"), "requests": per("answered"),
                                         "bytes": round(((after["bytes_in"] + after["bytes_out"]) -
                                                         (before["bytes_in"] + before["bytes_out"])) / n / minutes)},
            "requests_in_window": {k: after["requests"].get(k, 0) - before["requests"].get(k, 0)
                                   for k in after["requests"]}})
        return result
    finally:
        if sim:
            sim.stop()
        observer.stop()


def run_observer_last(args):
    """The peers run first; the observer starts, announces itself, and every peer says hello to
    it: the time from the observer's spawn to it listing all, and what the hellos met."""
    addresses = [a for a in args.addresses.split(",") if a]
    settings = {"mdns_scan": False, "multicast_scan": True, "full_net_scan": False}
    sim = Sim(args.ns_peers, addresses, args.limit + 120, args.answer_spread, args.retry)
    observer = None
    try:
        sim.wait("SIM ready", 0, 300)
        time.sleep(1)
        observer = Installation(args.exe, args.ns_observer, "Observer", settings)
        wanted, best = set(addresses), [0]

        def all_listed(line):
            if not line.startswith(PREFIX + "nearby event "):
                return False
            ips = set(json.loads(line[len(PREFIX + "nearby event "):]).get("ips", []))
            best[0] = max(best[0], len(ips & wanted))
            return wanted <= ips

        i, t = observer.wait_line(all_listed, 0, args.limit)
        result = {"peers": len(addresses), "listed_max": best[0], "answer_spread_ms": args.answer_spread, "retry_ms": args.retry}
        if i is not None:
            result["listed_s"] = round(t - observer.spawned, 2)
            up = observer.wait_started(5)
            result["listed_after_server_s"] = round(t - up, 2)
        time.sleep(1)
        result["hellos"] = sim.totals()["hellos"]
        return result
    finally:
        sim.stop()
        if observer:
            observer.stop()


class Watch:
    """mdns_watch.py in the hub namespace: what goes over the shared link."""

    def __init__(self, ns, address, seconds):
        here = os.path.dirname(os.path.abspath(__file__))
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns, sys.executable, os.path.join(here, "mdns_watch.py"),
                                      "--address", address, "--seconds", str(seconds)],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait("MDNS ready", 0, 10)

    _read = Sim._read
    wait = Sim.wait

    def totals(self):
        start = len(self.lines)
        self.proc.send_signal(signal.SIGUSR1)
        _, line = self.wait("MDNS totals ", start, 10)
        return json.loads(line[len("MDNS totals "):])

    stop = Sim.stop


def delta(after, before):
    """after - before, for the counters (nested ones too) of two totals."""
    out = {}
    for key, value in after.items():
        if key == "askers":
            continue
        if isinstance(value, dict):
            inner = delta(value, before.get(key, {}))
            if inner:
                out[key] = inner
        elif isinstance(value, (int, float)) and key not in ("queriers", "queries_per_querier_median",
                                                               "queries_per_querier_max", "askers"):
            d = value - before.get(key, 0)
            if d:
                out[key] = round(d, 1)
    return out


def record_profile(pids, seconds):
    """perf (cpu-clock: this VM has no hardware counters) over the given processes for the given
    seconds; the recording's path."""
    import tempfile
    out = tempfile.NamedTemporaryFile(prefix="tvxbench-perf.", suffix=".data", delete=False).name
    # Debian's Avahi and Qt are built without frame pointers: DWARF unwinding (their .eh_frame)
    # gives whole call chains.
    subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "997", "--call-graph", "dwarf,16384",
                    "-o", out, "-p", ",".join(map(str, pids)), "--", "sleep", str(seconds)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                   timeout=seconds + 60)
    return out


def profile(out, pids, seconds, top, keep=None):
    """The recording's share of samples per symbol (self time), per symbol and per library with
    the whole call chain (children included), and the CPU those samples stand for."""
    try:
        rows = []
        for children in (False, True):
            try:
                text = subprocess.run(["perf", "report", "-i", out, "--stdio", "--children" if children else "--no-children",
                                       "--sort", "dso,symbol", "-g", "none", "--percent-limit", "1"],
                                      capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL).stdout
            except subprocess.TimeoutExpired:
                text = ""
            picked = []
            for line in text.splitlines():
                fields = line.split()
                if not fields or not fields[0].endswith("%"):
                    continue
                if children:  # children%, self%, dso, [.], symbol
                    picked.append({"children_pct": float(fields[0][:-1]), "dso": fields[2],
                                   "symbol": " ".join(fields[4:])})
                else:  # self%, dso, [.], symbol
                    picked.append({"self_pct": float(fields[0][:-1]), "dso": fields[1],
                                   "symbol": " ".join(fields[3:])})
            rows.append(picked[:top])
        try:
            text = subprocess.run(["perf", "report", "-i", out, "--stdio", "--children", "--sort", "dso", "-g", "none",
                                   "--percent-limit", "2"], capture_output=True, text=True, timeout=600,
                                  stdin=subprocess.DEVNULL).stdout
        except subprocess.TimeoutExpired:
            text = ""
        libraries = {}
        for line in text.splitlines():
            fields = line.split()
            if len(fields) >= 3 and fields[0].endswith("%"):
                libraries[fields[2]] = float(fields[0][:-1])
        count = subprocess.run(["perf", "script", "-i", out, "-F", "pid"], capture_output=True, text=True,
                               timeout=600, stdin=subprocess.DEVNULL).stdout.split()
        return {"processes": len(pids), "seconds": seconds, "samples": len(count),
                "cpu_pct_per_process": round(100.0 * len(count) / 997 / seconds / max(1, len(pids)), 2),
                "self": rows[0], "children": rows[1], "libraries_inclusive_pct": libraries}
    finally:
        if keep:
            shutil.move(out, keep)
        else:
            os.unlink(out)


def log_summary(installation, top=20):
    """What an installation's log says most often, each line cut to its first words (addresses and
    names vary), for a run that did not end as it should."""
    import collections, re
    counts = collections.Counter()
    with installation.cond:
        lines = [l for _, l in installation.lines]
    for line in lines:
        if line.startswith(PREFIX):
            continue
        text = re.sub(r"\d+(\.\d+){1,3}(:\d+)?", "#", line)
        text = re.sub(r"^.*?(\[(TCP|UDP|mDNS)\]|WARNING|Warning|warning|CRITICAL)", r"\1", text)
        counts[" ".join(text.split()[:6])] += 1
    return counts.most_common(top)


def run_real(args):
    """Real installations, one per namespace of --ns-list (the last is the observer, started
    last, once the others serve); the time from the observer's spawn to it listing every other."""
    spaces = [n for n in args.ns_list.split(",") if n]
    addresses = [a for a in args.addresses.split(",") if a]
    settings = {"mdns_scan": args.mdns, "multicast_scan": True, "full_net_scan": False}
    peers, observer, watch = [], None, None
    try:
        if args.ns_hub:
            watch = Watch(args.ns_hub, args.watch_address, args.limit + args.window + args.quiet + 900)
        t_spawn = time.monotonic()
        for i, ns in enumerate(spaces[:-1]):
            peers.append(Installation(args.exe, ns, "Peer %d" % i, settings))
        for p in peers:
            p.wait_started(120)
        result_startup = {"peers_up_s": round(time.monotonic() - t_spawn, 2)}
        time.sleep(args.settle)
        if watch:
            before_observer = watch.totals()
        observer = Installation(args.exe, spaces[-1], "Observer", settings)
        wanted = set(addresses[:-1])
        best = [0]

        def all_listed(line):
            if not line.startswith(PREFIX + "nearby event "):
                return False
            ips = set(json.loads(line[len(PREFIX + "nearby event "):]).get("ips", []))
            best[0] = max(best[0], len(ips & wanted))
            return wanted <= ips

        i, t = observer.wait_line(all_listed, 0, args.limit)
        result = {"installations": len(spaces), "listed_max": best[0], "of": len(wanted), **result_startup}
        result["observer_log"] = log_summary(observer)
        if args.observer_log:
            with observer.cond, open(args.observer_log, "w") as f:
                f.writelines("%.3f %s\n" % (t - observer.spawned, l) for t, l in observer.lines)
        if i is not None:
            result["listed_s"] = round(t - observer.spawned, 2)
            up = observer.wait_started(5)
            result["listed_after_server_s"] = round(t - up, 2)
        time.sleep(args.quiet)
        pids = [p.proc.pid for p in peers]
        if watch:
            result["mdns_startup"] = before_observer
            before = watch.totals()
        ticks, t0 = [cpu_ticks(pid) for pid in pids], time.monotonic()
        recording = None
        if args.profile:
            # The median-numbered peers, not the first (which started before the others).
            chosen = pids[len(pids) // 2:len(pids) // 2 + args.profile]
            recording = record_profile(chosen, args.window)
            left = args.window - (time.monotonic() - t0)
            if left > 0:
                time.sleep(left)
        else:
            time.sleep(args.window)
        span = time.monotonic() - t0
        hz = os.sysconf("SC_CLK_TCK")
        shares = sorted(100.0 * (cpu_ticks(pid) - before) / hz / span for pid, before in zip(pids, ticks))
        if watch:
            after_window = watch.totals()
        result["peer_cpu_pct_median"] = round(shares[len(shares) // 2], 3)
        result["peer_cpu_pct_max"] = round(shares[-1], 3)
        result["window_s"] = round(span, 1)
        result["observer_rss_kib"] = rss_kib(observer.proc.pid)
        if recording:
            result["profile"] = profile(recording, chosen, args.window, 12, args.perf_data)
        if watch:
            window = delta(after_window, before)
            minutes = span / 60.0
            n = len(spaces)
            result["mdns_window"] = window
            result["mdns_askers_whole_run"] = after_window.get("askers")
            result["mdns_per_installation_per_min"] = {
                "queries": round(window.get("query_packets", 0) / n / minutes, 2),
                "responses": round(window.get("response_packets", 0) / n / minutes, 2),
                "bytes": round((window.get("query_bytes", 0) + window.get("response_bytes", 0)) / n / minutes),
                "known_answers": round(sum(window.get("known_answers", {}).values()) / n / minutes, 1)}
        return result
    finally:
        everyone = ([observer] if observer else []) + peers
        # Ask all to close at once, then wait: one after the other takes minutes at N = 100.
        for who in everyone:
            try:
                if who.proc.poll() is None:
                    who.send("tray-menu close")
            except OSError:
                pass
        for who in everyone:
            who.stop()
        if watch:
            watch.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--real", action="store_true", help="real installations in --ns-list")
    ap.add_argument("--observer-last", action="store_true", help="the peers first, then the observer")
    ap.add_argument("--answer-spread", type=float, default=500, help="the simulated peers' answer spread, ms")
    ap.add_argument("--retry", type=float, default=3000, help="their retry of a failed hello, ms (-1: none)")
    ap.add_argument("--ns-list", default="")
    ap.add_argument("--mdns", action="store_true")
    ap.add_argument("--ns-hub", default="", help="namespace of the bridge, for the mDNS counter")
    ap.add_argument("--watch-address", default="", help="the counter's address on the bridge")
    ap.add_argument("--heaptrack", default="", help="attach heaptrack to the observer, files into this folder")
    ap.add_argument("--observer-log", default="", help="write the observer's output here (real runs)")
    ap.add_argument("--perf-data", default=None, help="keep the perf recording here")
    ap.add_argument("--profile", type=int, default=0, help="perf over this many peers during the window")
    ap.add_argument("--ns-observer", default="")
    ap.add_argument("--ns-peers", default="")
    ap.add_argument("--addresses", required=True)
    ap.add_argument("--limit", type=float, default=30.0, help="longest wait for all to be listed, s")
    ap.add_argument("--settle", type=float, default=3.0, help="observer's settling before the peers start, s")
    ap.add_argument("--quiet", type=float, default=5.0, help="pause between listing and the window, s")
    ap.add_argument("--window", type=float, default=60.0, help="steady window, s")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        result = run_real(args) if args.real else run_observer_last(args) if args.observer_last else run(args)
    except Exception as e:  # reported as the figure, never a traceback in the table
        result = {"error": str(e)[-2000:]}
    print(json.dumps(result))
    return 0 if "error" not in result else 1


if __name__ == "__main__":
    sys.exit(main())
