#!/usr/bin/env python3
"""Drives real tavrimex processes (the test build, with its screenless test control) inside network
namespaces that the calling script made, and times what they do. Every output line is stamped with
the monotonic time it arrived; the recording power backend writes its host calls into the same
output. Subcommands print one JSON object each:

  discovery --ns-a A --ns-b B --ip-b IP --path mdns|multicast|scan --runs N
      time from B's spawn to A's test control reporting B in its nearby list, per run (for the
      scan path A's smart scan is started once B's server runs: nothing sweeps by itself)
  command --ns-a A --ns-b B --ip-b IP --runs N
      pairs A with B, then per run: time from writing "power lock" to A until B's host call "lock"
  ui-command --ns-a A --ns-b B --ip-b IP --runs N
      pairs A with B, opens B's power sheet on A's power page, then per run: time from writing
      "ui-click powerAction_lock" (a click on the Lock tile) to B's host call "lock"; in the same
      run, alternating, the same from "power lock" through the test control (the command row)
  sweep --ns NS --runs N
      the app's own subnet sweep ("smart-scan") in a namespace where nothing answers

Every wait is bounded; the processes are ended on exit (tray exit, then SIGKILL)."""
import argparse, glob, json, os, queue, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

PREFIX = "TEST-CONTROL "


class Installation:
    def __init__(self, exe, ns, name, settings, wrap=()):
        self.name = name
        self.home = tempfile.mkdtemp(prefix="tvxbench-home.")
        for sub in ("data/Tavrimex", "config", "cache", "runtime"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)
        stored = {"version": 2, "alias": name, "welcome_completed": True}
        stored.update(settings)
        with open(os.path.join(self.home, "data/Tavrimex/settings.json"), "w") as f:
            json.dump(stored, f)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_DATA_HOME": self.home + "/data", "XDG_CONFIG_HOME": self.home + "/config",
               "XDG_CACHE_HOME": self.home + "/cache", "XDG_RUNTIME_DIR": self.home + "/runtime",
               "QT_QPA_PLATFORM": "offscreen", "TAVRIMEX_POWER_BACKEND": "recording",
               "TAVRIMEX_TEST_CONTROL": "1"}
        self.lines = []  # (monotonic time, text)
        self.cond = threading.Condition()
        self.spawned = time.monotonic()
        # wrap: a tool that runs the app as its child (heaptrack); pid() then finds the app.
        self.exe = exe
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns, *wrap, exe, "-v"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=self.home)
        threading.Thread(target=self._read, daemon=True).start()

    def pid(self):
        """The app's own process: the spawned one, or its child when a tool runs it."""
        for _ in range(100):
            for stat in glob.glob("/proc/[0-9]*/stat"):
                try:
                    with open(stat) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    if int(fields[1]) == self.proc.pid and os.path.realpath(stat[:-4] + "exe") == os.path.realpath(self.exe):
                        return int(stat.split("/")[2])
                except (OSError, ValueError, IndexError):
                    pass
            if os.path.realpath("/proc/%d/exe" % self.proc.pid) == os.path.realpath(self.exe):
                return self.proc.pid
            time.sleep(0.1)
        return self.proc.pid

    def _read(self):
        for raw in self.proc.stdout:
            now = time.monotonic()
            with self.cond:
                self.lines.append((now, raw.decode("utf-8", "replace").rstrip("\r\n")))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_line(self, accept, start=0, timeout=20.0):
        """(index, time) of the first line from `start` that `accept` takes, or (None, None)."""
        end = time.monotonic() + timeout
        i = start
        with self.cond:
            while True:
                while i < len(self.lines):
                    if accept(self.lines[i][1]):
                        return i, self.lines[i][0]
                    i += 1
                left = end - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    return None, None
                self.cond.wait(min(left, 0.2))

    def count(self):
        with self.cond:
            return len(self.lines)

    def send(self, line):
        t = time.monotonic()
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        return t

    def reply(self, command, start, timeout=20.0):
        ok, err = PREFIX + command + " ok", PREFIX + command + " error"
        i, t = self.wait_line(lambda l: l.startswith(ok) or l.startswith(err), start, timeout)
        if i is None:
            raise RuntimeError("%s: no answer to %s" % (self.name, command))
        text = self.lines[i][1]
        if text.startswith(err):
            raise RuntimeError("%s: %s failed: %s" % (self.name, command, text[len(err):].strip()))
        body = text[len(ok):].strip()
        return (json.loads(body) if body else {}), t

    def command(self, line, timeout=20.0):
        start = self.count()
        self.send(line)
        return self.reply(line.split(" ")[0], start, timeout)[0]

    def wait_started(self, timeout=30.0):
        i, t = self.wait_line(lambda l: "Server started" in l, 0, timeout)
        if i is None:
            raise RuntimeError("%s did not start:\n%s" % (self.name, self.tail()))
        return t

    def tail(self, n=40):
        with self.cond:
            return "\n".join(l for _, l in self.lines[-n:])

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.send("tray-menu close")
                self.proc.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def only(path):
    return {"mdns_scan": path == "mdns", "multicast_scan": path == "multicast", "full_net_scan": path == "scan"}


def nearby_has(ip):
    def accept(line):
        if not line.startswith(PREFIX + "nearby event "):
            return False
        return ip in json.loads(line[len(PREFIX + "nearby event "):]).get("ips", [])
    return accept


def discovery(args):
    figures, b_up = [], []
    for _ in range(args.runs):
        a = Installation(args.exe, args.ns_a, "Alpha", only(args.path))
        b = None
        try:
            a.wait_started()
            start = a.count()
            b = Installation(args.exe, args.ns_b, "Bravo", only(args.path))
            if args.path == "scan":
                # Nothing sweeps by itself (the start-up's scan is the light one): A's user
                # starts a scan as soon as B serves.
                b.wait_started()
                a.send("smart-scan")
            i, t = a.wait_line(nearby_has(args.ip_b), start, args.limit)
            if i is None:
                raise RuntimeError("A never listed B by %s:\n%s\n--- B ---\n%s" % (args.path, a.tail(), b.tail()))
            figures.append((t - b.spawned) * 1000.0)
            _, up = b.wait_line(lambda l: "Server started" in l, 0, 10)
            if up is not None:
                b_up.append((up - b.spawned) * 1000.0)
        finally:
            for who in (b, a):
                if who:
                    who.stop()
    return {"path": args.path, "runs_ms": [round(f, 1) for f in figures],
            "median_ms": round(statistics.median(figures), 1),
            "b_server_started_ms": round(statistics.median(b_up), 1) if b_up else None}


def paired_installations(args):
    """Starts A and B, lets A list B and pairs them through the test control; gives (a, b, B's
    fingerprint). Both are stopped again when the pairing fails."""
    settings = {"mdns_scan": True, "multicast_scan": True, "full_net_scan": False}
    a = Installation(args.exe, args.ns_a, "Alpha", settings)
    b = Installation(args.exe, args.ns_b, "Bravo", settings)
    try:
        a.wait_started()
        b.wait_started()
        fingerprint = b.command("this")["fingerprint"]
        i, _ = a.wait_line(nearby_has(args.ip_b), 0, 30)
        if i is None:
            raise RuntimeError("A never listed B:\n" + a.tail())
        from_a, from_b = a.count(), b.count()
        a.send("pair " + args.ip_b)
        i, _ = b.wait_line(lambda l: l.startswith(PREFIX + "pairing-request event"), from_b, 15)
        if i is None:
            raise RuntimeError("B saw no pairing request:\n" + b.tail())
        b.command("pair-answer yes")
        if a.reply("pair", from_a, 15)[0].get("result") != "paired":
            raise RuntimeError("pairing failed:\n" + a.tail())
        return a, b, fingerprint
    except BaseException:
        b.stop()
        a.stop()
        raise


def timed_lock(a, b, line, reply_to):
    """Writes `line` to A's control and gives the milliseconds until B's host logs "lock"."""
    time.sleep(1.1)  # B accepts one power request per paired device per second
    from_b = b.count()
    from_a = a.count()
    sent = a.send(line)
    i, t = b.wait_line(lambda l: l == "lock", from_b, 20)
    if i is None:
        raise RuntimeError("B's host was never called after '" + line + "':\n" + a.tail() +
                           "\n--- B ---\n" + b.tail())
    a.reply(reply_to, from_a, 20)
    return (t - sent) * 1000.0


def figures_of(name, figures):
    return {name + "runs_ms": [round(f, 1) for f in figures], name + "median_ms": round(statistics.median(figures), 1)}


def command(args):
    a, b, fingerprint = paired_installations(args)
    try:
        figures = [timed_lock(a, b, "power lock " + fingerprint, "power") for _ in range(args.runs)]
        return figures_of("", figures)
    finally:
        b.stop()
        a.stop()


def wait_ok(inst, line, timeout=20.0):
    """Repeats a ui-* query until it answers ok; False when it never did within the time."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        start = inst.count()
        inst.send(line)
        try:
            inst.reply(line.split(" ")[0], start, 5)
            return True
        except RuntimeError:
            time.sleep(0.05)
    return False


def ui_command(args):
    a, b, fingerprint = paired_installations(args)
    try:
        if not wait_ok(a, "ui-click tab_power"):
            raise RuntimeError("A's window shows no power tab:\n" + a.tail())
        clicks, commands = [], []
        for _ in range(args.runs):
            if not wait_ok(a, "ui-click powerTile_Bravo") or not wait_ok(a, "ui-wait powerAction_lock"):
                raise RuntimeError("A's power sheet for B never showed its Lock tile:\n" + a.tail())
            clicks.append(timed_lock(a, b, "ui-click powerAction_lock", "ui-click"))
            # The reference, alternating in the same run: the test control's command.
            commands.append(timed_lock(a, b, "power lock " + fingerprint, "power"))
        return {**figures_of("", clicks), **figures_of("command_", commands)}
    finally:
        b.stop()
        a.stop()


def sweep(args):
    figures = []
    settings = only("scan")
    settings["port"] = args.port
    app = Installation(args.exe, args.ns, "Sweeper", settings)
    try:
        app.wait_started()
        for _ in range(args.runs):
            answer = app.command("smart-scan", timeout=120)
            figures.append(float(answer["elapsedMs"]))
        return {"runs_ms": figures, "median_ms": round(statistics.median(figures), 1)}
    finally:
        app.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["discovery", "command", "ui-command", "sweep"])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--ns", default="")
    ap.add_argument("--ns-a", default="")
    ap.add_argument("--ns-b", default="")
    ap.add_argument("--ip-b", default="")
    ap.add_argument("--path", default="multicast", choices=["mdns", "multicast", "scan"])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--port", type=int, default=41285)
    ap.add_argument("--limit", type=float, default=30.0)
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        result = {"discovery": discovery, "command": command, "ui-command": ui_command,
                  "sweep": sweep}[args.mode](args)
    except Exception as e:  # reported as the figure, never a traceback in the table
        result = {"error": str(e)[-2000:]}
    print(json.dumps(result))
    return 0 if "error" not in result else 1


if __name__ == "__main__":
    sys.exit(main())
