#!/usr/bin/env python3
"""The network log page under a stream of lines: one real installation (the test build with its
test control and screen commands) on a virtual X display with OpenGL (Xvfb, Mesa), its network
log page open, in namespace --ns-app; simulated peers (sim_peers.py) in namespace --ns-peers
announce themselves every --every seconds, and each announcement the app hears is one "[UDP]" line
of its log (plus the lines of what it does about it). Meanwhile a peer at --probe-address asks
the app for its info every 1.25 s (the server answers an address 60 info requests a minute) with
a 2 s time-out, as the app's own clients do, and the simulated peers count the app's hellos.

After --warm-up seconds (the log fills to its 300 lines and stays full, so every line from then
on also drops one) the window of --seconds: the app's CPU, its memory (VmRSS, PSS) every 10 s,
the lines that arrived and the frames the window drew. Prints one JSON object.

Every wait is bounded; every process started here is ended on exit."""
import argparse, asyncio, json, os, re, shutil, signal, ssl, statistics, subprocess, sys, tempfile, threading, time

HZ = os.sysconf("SC_CLK_TCK")
PREFIX = "TEST-CONTROL "
# A network log line on the console: the "Network" logger's INFO line carries the channel word.
LOG_LINE = re.compile(r"\[(TCP|UDP|mDNS|POWER|Scan)\] ")


class Proc:
    """A child process whose output lines are stamped (monotonic) as they arrive; only the lines
    the driver asks about are kept, the others are counted."""

    def __init__(self, argv, env=None, cwd=None, keep=lambda line: True):
        self.p = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        self.keep = keep
        self.lines = []
        self.log_lines = 0
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.p.stdout:
            text = raw.decode("utf-8", "replace").rstrip("\n")
            now = time.monotonic()
            with self.cond:
                if LOG_LINE.search(text) and not text.startswith(PREFIX):
                    self.log_lines += 1
                if self.keep(text) or len(self.lines) < 400:
                    self.lines.append((now, text))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_line(self, pattern, timeout, after=0):
        rx = re.compile(pattern)
        end = time.monotonic() + timeout
        with self.cond:
            i = after
            while True:
                while i < len(self.lines):
                    if rx.search(self.lines[i][1]):
                        return self.lines[i][0], self.lines[i][1], i
                    i += 1
                left = end - time.monotonic()
                if left <= 0 or (self.p.poll() is not None and not self.reader.is_alive()):
                    return None
                self.cond.wait(min(left, 0.2))

    def command(self, line, timeout=30):
        with self.cond:
            mark = len(self.lines)
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()
        cmd = line.split()[0]
        hit = self.wait_line(r"%s%s (ok|error)" % (re.escape(PREFIX), re.escape(cmd)), timeout, mark)
        if not hit:
            raise RuntimeError("no answer to %r; its last lines:\n%s" % (line, self.tail(8)))
        rest = hit[1][hit[1].index(PREFIX) + len(PREFIX) + len(cmd) + 1:]
        status, _, body = rest.partition(" ")
        if status != "ok":
            raise RuntimeError("%s: %s" % (line, body))
        return json.loads(body) if body.strip() else {}

    def tail(self, n=30):
        with self.cond:
            return "\n".join(t for _, t in self.lines[-n:])

    def stop(self, first=None):
        if self.p.poll() is None:
            try:
                if first:
                    self.p.stdin.write((first + "\n").encode())
                    self.p.stdin.flush()
                    self.p.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        self.reader.join(timeout=5)


def cpu_s(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def memory_kib(pid):
    out = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss"):
                out[key.lower()] = int(rest.split()[0])
    return out


def start_display(helpers):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    helpers.append(xvfb)
    number = b""
    end = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < end:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip():
        raise RuntimeError("Xvfb did not start")
    return ":" + number.decode().strip()


def app_home(work):
    home = os.path.join(work, "home")
    for sub in ("data/Tavrimex", "config", "cache", "runtime"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    stored = {"version": 2, "alias": "Observer", "welcome_completed": True, "mdns_scan": False,
              "multicast_scan": True, "full_net_scan": False}
    with open(os.path.join(home, "data/Tavrimex/settings.json"), "w") as f:
        json.dump(stored, f)
    return home


# -- the probing peer (run inside the peers' namespace by the driver) --------------------------

async def probe_once(server, port, local):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    reader, writer = await asyncio.open_connection(server, port, ssl=context, local_addr=(local, 0))
    try:
        writer.write(("GET /kestro/remote/info HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n" % server).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            more = await reader.read(65536)
            if not more:
                raise ConnectionError("closed before an answer")
            answer += more
        if not answer.startswith(b"HTTP/1.1 200"):
            raise ConnectionError("status " + answer[9:12].decode("latin-1", "replace"))
    finally:
        writer.transport.abort()


async def probe_loop(args):
    """GET info every --probe-every s with a 2 s time-out; on SIGUSR1 prints the figures since the last
    SIGUSR1 ("PROBE <json>"), so the driver takes the window's own."""
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    state = {"answered": 0, "attempted": 0, "ms": [], "errors": {}}

    def report():
        ms = sorted(state["ms"])
        print("PROBE " + json.dumps({
            "answered": state["answered"], "attempted": state["attempted"],
            "p50_ms": round(statistics.median(ms), 1) if ms else None,
            "p99_ms": round(ms[min(len(ms) - 1, int(len(ms) * 0.99))], 1) if ms else None,
            "max_ms": round(ms[-1], 1) if ms else None, "errors": state["errors"]}), flush=True)
        state.update({"answered": 0, "attempted": 0, "ms": [], "errors": {}})

    loop.add_signal_handler(signal.SIGUSR1, report)
    end = time.monotonic() + args.seconds
    print("PROBE ready", flush=True)
    while not stop.is_set() and time.monotonic() < end:
        started = time.monotonic()
        state["attempted"] += 1
        try:
            await asyncio.wait_for(probe_once(args.server, args.port, args.probe_address), 2.0)
            state["answered"] += 1
            state["ms"].append((time.monotonic() - started) * 1000)
        except (OSError, asyncio.TimeoutError, ssl.SSLError, ConnectionError) as e:
            kind = "time-out" if isinstance(e, asyncio.TimeoutError) else str(e)[:60] or type(e).__name__
            state["errors"][kind] = state["errors"].get(kind, 0) + 1
        try:
            await asyncio.wait_for(stop.wait(), max(0.0, args.probe_every - (time.monotonic() - started)))
        except asyncio.TimeoutError:
            pass


# -- the driver ---------------------------------------------------------------------------------

def last_json(proc, prefix, timeout=10):
    with proc.cond:
        mark = len(proc.lines)
    proc.p.send_signal(signal.SIGUSR1)
    hit = proc.wait_line("^" + re.escape(prefix), timeout, mark)
    if not hit:
        raise RuntimeError("no %r from a helper:\n%s" % (prefix, proc.tail()))
    return json.loads(hit[1][len(prefix):])


def run(args):
    helpers, work = [], tempfile.mkdtemp(prefix="tvxbench-netlog.")
    here = os.path.dirname(os.path.abspath(__file__))
    app = sim = probe = None
    try:
        display = start_display(helpers)
        home = app_home(work)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": display,
               "QT_QPA_PLATFORM": "xcb", "XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "XDG_CACHE_HOME": home + "/cache", "XDG_RUNTIME_DIR": home + "/runtime",
               "TAVRIMEX_POWER_BACKEND": "recording", "TAVRIMEX_TEST_CONTROL": "1", "TAVRIMEX_TEST_UI": "1"}
        argv = ["ip", "netns", "exec", args.ns_app, "env", "-i"] + ["%s=%s" % kv for kv in env.items()] + [args.exe]
        app = Proc(argv, cwd=os.path.dirname(args.exe), keep=lambda l: l.startswith(PREFIX) or "Server started" in l
                   or "First frame" in l)
        if not app.wait_line(r"First frame shown", 60) or not app.wait_line(r"Server started", 30):
            raise RuntimeError("the app did not start:\n" + app.tail())
        pid = app.p.pid  # ip netns exec and env exec the app in place
        # The page as the user opens it: settings tab, its "Network log & info" row. The
        # reference run stays on the settings page: the same stream with the page closed.
        app.command("ui-click tab_settings")
        app.command("ui-wait settingNetworkLog visible 20000")
        if args.page == "open":
            app.command("ui-scroll settingNetworkLog")
            app.command("ui-click settingNetworkLog")
            app.command("ui-wait networkLogLogTab visible 20000")

        addresses = ",".join(args.addresses)
        sim = Proc(["ip", "netns", "exec", args.ns_peers, sys.executable, os.path.join(here, "sim_peers.py"),
                    "--addresses", addresses, "--announce-every", str(args.every),
                    "--seconds", str(args.warm_up + args.seconds + 60)],
                   keep=lambda l: l.startswith("SIM "))
        if not sim.wait_line(r"^SIM announced", 120):
            raise RuntimeError("the simulated peers did not start:\n" + sim.tail())
        probe = Proc(["ip", "netns", "exec", args.ns_peers, sys.executable, os.path.abspath(__file__), "probe",
                      "--server", args.server, "--probe-address", args.probe_address,
                      "--seconds", str(args.warm_up + args.seconds + 60)],
                     keep=lambda l: l.startswith("PROBE "))
        if not probe.wait_line(r"^PROBE ready", 30):
            raise RuntimeError("the probing peer did not start:\n" + probe.tail())

        time.sleep(args.warm_up)
        last_json(probe, "PROBE ")  # the warm-up's figures are dropped
        sim_before = last_json(sim, "SIM totals ")
        shown_name = "networkLogLogTab" if args.page == "open" else "settingNetworkLog"
        # A build whose window cannot keep up may no longer answer its control: the window is
        # measured all the same, and the answers are reported.
        try:
            app.command("ui-frames start", timeout=20)
            answering_at_start = True
        except RuntimeError:
            answering_at_start = False
        with app.cond:
            lines0 = app.log_lines
        t0, c0 = time.monotonic(), cpu_s(pid)
        samples = [dict(memory_kib(pid), t=0.0)]
        stopped = None
        while time.monotonic() - t0 < args.seconds:
            time.sleep(min(10.0, args.seconds - (time.monotonic() - t0)))
            samples.append(dict(memory_kib(pid), t=round(time.monotonic() - t0, 1)))
            if samples[-1]["rss"] > args.rss_limit_mib * 1024:
                # A build whose page cannot keep up grows without end: the run stops before the
                # machine runs out of memory.
                stopped = "VmRSS over %d MiB after %.0f s" % (args.rss_limit_mib, samples[-1]["t"])
                break
        span, cpu = time.monotonic() - t0, cpu_s(pid) - c0
        with app.cond:
            lines = app.log_lines - lines0
        try:
            frames = app.command("ui-frames stop", timeout=60) if answering_at_start else {}
            app.command("ui-wait %s visible 30000" % shown_name, timeout=60)
            answering = True
        except RuntimeError:
            frames, answering = {}, False
        probed = last_json(probe, "PROBE ")
        sim_after = last_json(sim, "SIM totals ")
        rss = [s["rss"] for s in samples]
        hellos = {k: v - sim_before["requests"].get(k, 0) for k, v in sim_after["requests"].items()}
        intervals = frames.get("intervalsMs") or []
        return {
            "page": args.page, "stopped": stopped,
            "window_s": round(span, 1), "peers": len(args.addresses), "announce_every_s": args.every,
            "lines": lines, "lines_per_s": round(lines / span, 1),
            "cpu_pct": round(100.0 * cpu / span, 1),
            "rss_kib": rss, "rss_spread_kib": max(rss) - min(rss), "rss_growth_kib": rss[-1] - rss[0],
            "pss_kib_first_last": [samples[0]["pss"], samples[-1]["pss"]],
            "frames": len(intervals) + 1 if intervals else 0,
            "frames_per_s": round((len(intervals) + 1) / span, 1) if intervals else 0,
            "control_answered": [answering_at_start, answering],
            "probe": probed, "requests_to_peers_in_window": hellos}
    finally:
        for proc in (probe, sim):
            if proc:
                proc.stop()
        if app:
            app.stop(first="tray-menu close")
        for h in reversed(helpers):
            if h.poll() is None:
                h.terminate()
                try:
                    h.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    h.kill()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", nargs="?", default="run", choices=["run", "probe"])
    ap.add_argument("--exe", default="")
    ap.add_argument("--ns-app", default="")
    ap.add_argument("--ns-peers", default="")
    ap.add_argument("--server", default="10.216.0.1", help="the app's address")
    ap.add_argument("--port", type=int, default=41285)
    ap.add_argument("--addresses", default="", help="the simulated peers' addresses, comma-separated")
    ap.add_argument("--probe-address", default="10.216.1.250")
    ap.add_argument("--probe-every", type=float, default=1.25,
                    help="s between the probing peer's requests (the server allows an address 60 a minute)")
    ap.add_argument("--every", type=float, default=1.0, help="each simulated peer announces every so many s")
    ap.add_argument("--warm-up", type=float, default=20.0)
    ap.add_argument("--seconds", type=float, default=120.0)
    ap.add_argument("--page", default="open", choices=["open", "closed"],
                    help="closed: the same stream with the settings page shown (the reference)")
    ap.add_argument("--rss-limit-mib", type=float, default=3072, help="end the window early above this VmRSS")
    args = ap.parse_args()
    args.addresses = [a for a in args.addresses.split(",") if a]
    if args.mode == "probe":
        asyncio.run(probe_loop(args))
        return 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        result = run(args)
    except Exception as e:  # reported as the figure, never a traceback in the table
        result = {"error": str(e)[:1500]}
    print(json.dumps(result))
    return 0 if "error" not in result else 1


if __name__ == "__main__":
    sys.exit(main())
