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
import argparse, glob, json, os, signal, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installations import Installation, PREFIX  # noqa: E402


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def switches(pid):
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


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


def run(args):
    addresses = [a for a in args.addresses.split(",") if a]
    n = len(addresses)
    settings = {"mdns_scan": False, "multicast_scan": True, "full_net_scan": False}
    observer = Installation(args.exe, args.ns_observer, "Observer", settings)
    sim = None
    try:
        observer.wait_started()
        time.sleep(args.settle)
        pid = observer.proc.pid
        rss_before = rss_kib(pid)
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
        # The steady window: heartbeats only.
        time.sleep(args.quiet)
        before = sim.totals()
        ticks, ctx, t0 = cpu_ticks(pid), switches(pid), time.monotonic()
        time.sleep(args.window)
        ticks, ctx, span = cpu_ticks(pid) - ticks, switches(pid) - ctx, time.monotonic() - t0
        after = sim.totals()
        rss_end = rss_kib(pid)
        hz = os.sysconf("SC_CLK_TCK")
        minutes = span / 60.0
        per = lambda key: round((after[key] - before[key]) / n / minutes, 2)  # noqa: E731
        result.update({
            "cpu_pct": round(100.0 * ticks / hz / span, 3), "wakeups_per_s": round(ctx / span, 2),
            "wakeups_per_s_per_10_peers": round(ctx / span / n * 10, 3),
            "rss_kib_before": rss_before, "rss_kib_listed": rss_listed, "rss_kib_end": rss_end,
            "per_peer_kib": round((rss_listed - rss_before) / n, 1),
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


def run_real(args):
    """Real installations, one per namespace of --ns-list (the last is the observer, started
    last, once the others serve); the time from the observer's spawn to it listing every other."""
    spaces = [n for n in args.ns_list.split(",") if n]
    addresses = [a for a in args.addresses.split(",") if a]
    settings = {"mdns_scan": args.mdns, "multicast_scan": True, "full_net_scan": False}
    peers, observer = [], None
    try:
        for i, ns in enumerate(spaces[:-1]):
            peers.append(Installation(args.exe, ns, "Peer %d" % i, settings))
        for p in peers:
            p.wait_started(120)
        time.sleep(args.settle)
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
        result = {"installations": len(spaces), "listed_max": best[0], "of": len(wanted)}
        if i is not None:
            result["listed_s"] = round(t - observer.spawned, 2)
        time.sleep(args.quiet)
        pids = [p.proc.pid for p in peers]
        ticks, t0 = [cpu_ticks(pid) for pid in pids], time.monotonic()
        time.sleep(args.window)
        span = time.monotonic() - t0
        hz = os.sysconf("SC_CLK_TCK")
        shares = sorted(100.0 * (cpu_ticks(pid) - before) / hz / span for pid, before in zip(pids, ticks))
        result["peer_cpu_pct_median"] = round(shares[len(shares) // 2], 3)
        result["observer_rss_kib"] = rss_kib(observer.proc.pid)
        return result
    finally:
        for who in ([observer] if observer else []) + peers:
            who.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--real", action="store_true", help="real installations in --ns-list")
    ap.add_argument("--observer-last", action="store_true", help="the peers first, then the observer")
    ap.add_argument("--answer-spread", type=float, default=500, help="the simulated peers' answer spread, ms")
    ap.add_argument("--retry", type=float, default=3000, help="their retry of a failed hello, ms (-1: none)")
    ap.add_argument("--ns-list", default="")
    ap.add_argument("--mdns", action="store_true")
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
