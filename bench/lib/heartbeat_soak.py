#!/usr/bin/env python3
"""Heartbeat soak: one real installation (the observer, the test build with its test control;
multicast discovery on, mDNS and the address scan off) in namespace --ns-observer and N simulated
peers (sim_peers.py) in --ns-peers that announce themselves when they start and then stay silent
but answer every probe, as installations whose announcements were missed do. Once the observer
lists all N, it is watched for --seconds: only its heartbeats keep the peers listed (a peer
sighted more than 300 s ago is due every 30 s, and is pruned after 600 s without an answer).

Prints one JSON object: when all were listed, how many stayed listed at the end and at the
worst moment, which were dropped (and when), the observer's CPU over the watch (the heartbeat's
cost) and the info probes the peers answered.

Every wait is bounded; both processes are ended on exit."""
import argparse, json, os, signal, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installations import Installation, PREFIX  # noqa: E402
from scale import Sim, cpu_ticks, rss_kib  # noqa: E402

EVENT = PREFIX + "nearby event "


def listed_ips(line):
    return set(json.loads(line[len(EVENT):]).get("ips", []))


def run(args):
    addresses = [a for a in args.addresses.split(",") if a]
    wanted = set(addresses)
    settings = {"mdns_scan": False, "multicast_scan": True, "full_net_scan": False}
    observer = Installation(args.exe, args.ns_observer, "Observer", settings)
    sim = None
    try:
        observer.wait_started(60)
        time.sleep(3)
        pid = observer.pid()
        start = observer.count()
        # The peers announce three times when they start and never again; they answer hellos
        # to the observer's own announcements (spread over 500 ms, one retry).
        sim = Sim(args.ns_peers, addresses, args.limit + args.seconds + 120)
        sim.wait("SIM ready", 0, 300)
        announced, _ = sim.wait("SIM announcing", 0, 60)
        i, t = observer.wait_line(lambda l: l.startswith(EVENT) and wanted <= listed_ips(l), start, args.limit)
        if i is None:
            raise RuntimeError("the observer never listed all %d peers:\n%s" % (len(wanted), observer.tail()))
        result = {"peers": len(wanted), "listed_s": round(t - announced, 2)}
        before = sim.totals()
        ticks, rss0, t0 = cpu_ticks(pid), rss_kib(pid), time.monotonic()
        worst, dropped, mark = len(wanted), {}, i + 1
        while time.monotonic() - t0 < args.seconds:
            time.sleep(min(5.0, max(0.0, args.seconds - (time.monotonic() - t0))))
            with observer.cond:
                lines = observer.lines[mark:]
                mark = len(observer.lines)
            for when, line in lines:
                if not line.startswith(EVENT):
                    continue
                shown = listed_ips(line) & wanted
                worst = min(worst, len(shown))
                for ip in wanted - shown:
                    dropped.setdefault(ip, round(when - t0, 1))
            if observer.proc.poll() is not None:
                raise RuntimeError("the observer ended:\n" + observer.tail())
        span = time.monotonic() - t0
        ticks = cpu_ticks(pid) - ticks
        after = sim.totals()
        end_ips = {d.get("ip") for d in observer.command("devices")}
        probes = after["requests"].get("/kestro/remote/info", 0) - before["requests"].get("/kestro/remote/info", 0)
        cpu_s = ticks / os.sysconf("SC_CLK_TCK")
        result.update({
            "watch_s": round(span, 1), "listed_at_end": len(end_ips & wanted), "fewest_listed": worst,
            "dropped": len(dropped), "first_drops_s": sorted(dropped.values())[:5],
            "cpu_pct": round(100.0 * cpu_s / span, 3), "cpu_ms": round(1000 * cpu_s),
            "info_probes": probes, "probes_per_peer_per_min": round(probes / len(wanted) / (span / 60), 2),
            "cpu_ms_per_probe": round(1000 * cpu_s / probes, 2) if probes else None,
            "rss_kib_start_end": [rss0, rss_kib(pid)]})
        return result
    finally:
        if sim:
            sim.stop()
        observer.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--ns-observer", required=True)
    ap.add_argument("--ns-peers", required=True)
    ap.add_argument("--addresses", required=True)
    ap.add_argument("--limit", type=float, default=60.0, help="longest wait for all to be listed, s")
    ap.add_argument("--seconds", type=float, default=1800.0, help="how long the listing is watched, s")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        result = run(args)
    except Exception as e:  # reported as the figure, never a traceback in the table
        result = {"error": str(e)[-2000:]}
    print(json.dumps(result))
    return 0 if "error" not in result else 1


if __name__ == "__main__":
    sys.exit(main())
