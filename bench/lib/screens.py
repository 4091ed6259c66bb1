#!/usr/bin/env python3
"""The screens' cost at scale, on a virtual X display with OpenGL (Xvfb, Mesa's llvmpipe), side
by side with bare Qt Quick references in the same renderer (bench/screens/qml_runner.cpp):

- start-up to first frame: the shipped app (host/linux/tavrimex) from its spawn to its "First
  frame shown" line, with an empty store and with --devices paired devices plus --history
  entries, against the bare Material window's own first frame;
- memory: RSS and PSS (/proc/<pid>/smaps_rollup) --settle seconds after the first frame; idle
  with an empty store against the bare Material window, per paired device (power tab shown,
  shipped app) and per history entry (history tab shown, clicked through the test build's
  control), each against the empty store of the same build in the same round, and what an
  entry adds (--history entries against a store of 50, which fills the tab a few times over);
- idle wake-ups: context switches (voluntary + involuntary, summed over the threads alive at
  the window's end, /proc/<pid>/task/*/status) per second over --idle-window seconds, window
  shown and then hidden to the tray (trayer provides an XEmbed notification area);
- frame times while scrolling with real X input (xdotool drags on the list, pressed, moved and
  released as a hand would): the time between swapped frames from the test build's frame
  recorder (ui-frames) and the process's CPU time per frame, for the power tab with --devices
  paired devices and the history with --history entries, each against a bare ListView of as
  many plain rows of the same height and spacing;
- images (--parts images, not among the default parts): both lists dragged from their top to their
  end and back, sampled every few strokes: the bytes of the images the app's providers made that
  are still alive, the distinct pictures the image items show, and the RSS growth, against the
  128 MiB the images may take.

Every app run is inside the network namespace --netns (only loopback), in a home of its own
made by tavrimex_store_gen. Figures are printed as RESULT lines for scripts/bench.sh, never
asserted. Rounds alternate the subjects, since the load of a shared machine drifts."""
import argparse, json, os, re, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

HZ = os.sysconf("SC_CLK_TCK")
# The history store that fills the tab a few times over: what it costs beyond the empty tab is the
# fixed cost of the rows shown, which the figure per entry at --history leaves out.
SCREENFUL = 50


def log(*parts):
    print(*parts, flush=True)


class Proc:
    """A child process whose output lines are stamped (monotonic) as they arrive."""

    def __init__(self, argv, env, cwd=None):
        self.start = time.monotonic()
        self.p = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        self.lines = []  # (time, text)
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.p.stdout:
            now = time.monotonic()
            with self.cond:
                self.lines.append((now, raw.decode("utf-8", "replace").rstrip("\n")))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_line(self, pattern, timeout, after=0):
        """The first (time, text, index) at or past line `after` matching, or None."""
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

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def command(self, prefix, line, timeout=30):
        """Sends a control line and returns the JSON of its answer ("<prefix> <cmd> ok <json>")."""
        with self.cond:
            mark = len(self.lines)
        self.send(line)
        cmd = line.split()[0]
        hit = self.wait_line(r"%s %s (ok|error)" % (re.escape(prefix), re.escape(cmd)), timeout, mark)
        if not hit:
            raise RuntimeError("no answer to %r" % line)
        text = hit[1][hit[1].index(prefix):]
        _, _, status, rest = (text.split(" ", 3) + [""])[:4]
        if status != "ok":
            raise RuntimeError("%s: %s" % (line, rest))
        return json.loads(rest) if rest.strip() else {}

    def stop(self):
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        self.reader.join(timeout=5)

    def output(self):
        with self.cond:
            return "\n".join(t for _, t in self.lines)


def memory_kib(pid):
    out = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss", "Pss_Anon", "Pss_File"):
                out[key.lower()] = int(rest.split()[0])
    return out


def cpu_s(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def switches(pid):
    """Per thread: (name, voluntary, involuntary)."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            v = n = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        v = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        n = int(line.split()[1])
            out[tid] = (name, v, n)
        except OSError:
            pass
    return out


def idle_window(pid, seconds):
    """Wake-ups per second over the window; the threads alive at its end count (one that ended
    meanwhile takes its count with it), a thread born meanwhile from zero."""
    before = switches(pid)
    t0 = time.monotonic()
    c0 = cpu_s(pid)
    time.sleep(seconds)
    after = switches(pid)
    span = time.monotonic() - t0
    c1 = cpu_s(pid)
    per_name = {}
    vol = total = 0
    for tid, (name, v, n) in after.items():
        _, v0, n0 = before.get(tid, (name, 0, 0))
        dv, dn = v - v0, n - n0
        vol += dv
        total += dv + dn
        per_name[name] = per_name.get(name, 0) + dv + dn
    top = sorted(((c, n) for n, c in per_name.items() if c > 0), reverse=True)[:6]
    return {"per_s": round(total / span, 2), "voluntary_per_s": round(vol / span, 2),
            "cpu_pct": round(100.0 * (c1 - c0) / span, 3),
            "threads": ", ".join("%s %.2f/s" % (n, c / span) for c, n in top) or "none"}


def stats(intervals, gap_ms):
    """Frame intervals while scrolling: a gap longer than gap_ms is the hand's pause, not a frame."""
    xs = sorted(x for x in intervals if x <= gap_ms)
    if not xs:
        return None
    pick = lambda q: xs[min(len(xs) - 1, int(q * len(xs)))]
    return {"frames": len(xs), "median": round(statistics.median(xs), 2), "p90": round(pick(0.9), 2),
            "p99": round(pick(0.99), 2), "mean": round(statistics.fmean(xs), 2),
            "fps": round(1000.0 * len(xs) / sum(xs), 1)}


def med(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


class Bench:
    def __init__(self, args):
        self.a = args
        self.work = tempfile.mkdtemp(prefix="tvxbench-screens.")
        self.shipped = os.path.join(args.build, "host/linux/tavrimex")
        self.test_app = os.path.join(args.build, "tests/e2e/bin/tavrimex")
        self.runner = os.path.join(args.build, "bench/tavrimex_qml_runner")
        self.gen = os.path.join(args.build, "bench/tavrimex_store_gen")
        self.port = 42400
        self.helpers = []

    # -- the display -------------------------------------------------------------------------
    def start_display(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.helpers.append(xvfb)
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
        self.display = ":" + number.decode().strip()
        self.tray = False
        if shutil.which("trayer"):
            env = dict(os.environ, DISPLAY=self.display)
            tr = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                   "--height", "24"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.helpers.append(tr)
            for _ in range(50):
                if tr.poll() is not None:
                    break
                if b"trayer" in subprocess.run(["xwininfo", "-display", self.display, "-root", "-tree"],
                                               capture_output=True).stdout:
                    self.tray = True
                    break
                time.sleep(0.1)
        log("display %s (notification area: %s)" % (self.display, "trayer" if self.tray else "none"))

    def close(self):
        for h in reversed(self.helpers):
            if h.poll() is None:
                h.terminate()
                try:
                    h.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    h.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    # -- homes and processes -------------------------------------------------------------------
    def home(self, name, devices, history, close_to_tray=False):
        root = os.path.join(self.work, name)
        for sub in ("data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(root, sub), exist_ok=True)
        os.chmod(os.path.join(root, "runtime"), 0o700)
        self.port += 1
        argv = [self.gen, "--folder", os.path.join(root, "data/Tavrimex"), "--devices", str(devices),
                "--history", str(history), "--port", str(self.port)]
        if close_to_tray:
            argv.append("--close-to-tray")
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
        return root

    def env(self, home, control=False):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": self.display,
               "QT_QPA_PLATFORM": "xcb", "XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "XDG_CACHE_HOME": home + "/cache", "XDG_RUNTIME_DIR": home + "/runtime",
               "TAVRIMEX_POWER_BACKEND": "recording", "TAVRIMEX_POWER_RECORD": home + "/power-calls"}
        if control:
            env.update({"TAVRIMEX_TEST_CONTROL": "1", "TAVRIMEX_TEST_UI": "1"})
        return env

    def app(self, home, control=False):
        exe = self.test_app if control else self.shipped
        argv = ["ip", "netns", "exec", self.a.netns, "env", "-i"]
        argv += ["%s=%s" % kv for kv in self.env(home, control).items()] + [exe]
        return Proc(argv, None, cwd=os.path.dirname(exe))

    def bare(self, kind, *extra):
        env = self.env(os.path.join(self.work, "bare"))
        for sub in ("data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(self.work, "bare", sub), exist_ok=True)
        os.chmod(os.path.join(self.work, "bare", "runtime"), 0o700)
        return Proc([self.runner, kind] + [str(x) for x in extra], env)

    def first_frame_ms(self, proc, what):
        hit = proc.wait_line(r"First frame shown", 60)
        if not hit:
            raise RuntimeError("%s showed no first frame:\n%s" % (what, proc.output()[-2000:]))
        return (hit[0] - proc.start) * 1000.0

    # -- start-up and memory -------------------------------------------------------------------
    def startup_and_memory(self):
        a = self.a
        homes = {"empty": self.home("empty", 0, 0), "devices": self.home("devices", a.devices, 0),
                 "full": self.home("full", a.devices, a.history)}
        res = {k: {"ms": [], "mem": []} for k in ("empty", "devices", "full", "bare")}
        order = ["empty", "full", "bare", "devices"]
        # Rounds -2 and -1 warm the disk cache and the shader caches. It takes two starts: the
        # first compiles the pipelines from the shaders' sources and Qt keeps the programs it
        # linked, and the second, from those programs, compiles again what Mesa keeps for every
        # start after (its first frame then waits for the compiler and holds its memory).
        first = 0 if a.no_warm_up else -2
        for r in range(first, a.rounds):
            for k in order:
                p = self.app(homes[k]) if k != "bare" else self.bare("bare")
                try:
                    ms = self.first_frame_ms(p, k)
                    server = None
                    if k != "bare":
                        hit = p.wait_line(r"Server started", 30)
                        server = (hit[0] - p.start) * 1000.0 if hit else None
                    time.sleep(a.settle)
                    mem = self.memory(p, k)
                finally:
                    p.stop()
                if r >= 0:
                    res[k]["ms"].append(ms)
                    res[k]["mem"].append(mem)
                    res[k].setdefault("server", []).append(server)
                log("  round %d %-7s first frame %7.1f ms  server %s  RSS %6d KiB  PSS %6d KiB" %
                    (r, k, ms, "%7.1f ms" % server if server is not None else "-", mem["rss"], mem["pss"]))
        return res

    def memory(self, proc, what):
        try:
            return memory_kib(proc.p.pid)
        except OSError:
            raise RuntimeError("%s ended (exit code %s):\n%s" % (what, proc.p.poll(), proc.output()[-3000:]))

    def app_pid(self, proc):
        """The app's own pid under `ip netns exec ... env`: its exec chain keeps the pid."""
        return proc.p.pid

    # -- instructions to the first frame (callgrind) ------------------------------------------
    def instructions(self, kind, cold=False):
        """Instructions of every thread from the spawn to the first frame (and, for the app, to
        "Server started"), under callgrind: repeatable where wall time on a shared machine is not.
        A run in the same home comes first, as the start-up rounds' warm-up: under valgrind too
        (its tool "none"), since Mesa keys the pipelines it keeps on disk by the processor's
        features, and valgrind's emulated processor has others than this machine's. Without it the
        counted run would compile every pipeline of the first frame again, as only the first
        start after an installation or a driver update does (`cold`: the warm-up without
        valgrind, which leaves Mesa nothing the counted run can use)."""
        out = os.path.join(self.work, "callgrind-%s" % kind)
        os.makedirs(out, exist_ok=True)
        vg = ["valgrind", "--tool=callgrind", "--separate-threads=yes", "--dump-instr=no",
              "--callgrind-out-file=%s/cg.%%p" % out]
        warm_vg = ["valgrind", "--tool=none"]
        if kind == "app":
            home = self.home("cg-empty-cold" if cold else "cg-empty", 0, 0)
            argv = ["ip", "netns", "exec", self.a.netns, "env", "-i"]
            argv += ["%s=%s" % kv for kv in self.env(home).items()]
            warm = lambda: Proc(argv + ([] if cold else warm_vg) + [self.shipped], None,
                                cwd=os.path.dirname(self.shipped))
            proc = lambda: Proc(argv + vg + [self.shipped], None, cwd=os.path.dirname(self.shipped))
        else:
            home = os.path.join(self.work, "bare-cold" if cold else "bare")
            for sub in ("data", "config", "cache", "runtime"):
                os.makedirs(os.path.join(home, sub), exist_ok=True)
            os.chmod(os.path.join(home, "runtime"), 0o700)
            warm = lambda: Proc(([] if cold else warm_vg) + [self.runner, "bare"], self.env(home))
            proc = lambda: Proc(vg + [self.runner, "bare"], self.env(home))
        for _ in range(1 if cold else 2):
            w = warm()
            try:
                if not w.wait_line(r"First frame shown", 600):
                    raise RuntimeError("%s under valgrind: no first frame:\n%s" % (kind, w.output()[-2000:]))
                time.sleep(1 if cold else 5)  # Mesa writes its cache from a thread of its own
            finally:
                w.stop()
        p = proc()
        marks = [r"First frame shown"] + ([r"Server started"] if kind == "app" else [])
        try:
            for n, mark in enumerate(marks, 1):
                if not p.wait_line(mark, 600):
                    raise RuntimeError("%s under callgrind: no %r:\n%s" % (kind, mark, p.output()[-2000:]))
                subprocess.run(["callgrind_control", "--dump=%s" % mark.split()[0], str(p.p.pid)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
        finally:
            p.stop()
        # Dump n of pid P, thread T: cg.P.n-TT; what each dump holds is counted since the last.
        parts = {}
        for name in os.listdir(out):
            m = re.match(r"cg\.(\d+)\.(\d+)-(\d+)$", name)
            if not m or int(m.group(1)) != p.p.pid:
                continue
            with open(os.path.join(out, name)) as f:
                total = next((int(l.split()[1]) for l in f if l.startswith("summary:")), 0)
            n, thread = int(m.group(2)), int(m.group(3))
            parts.setdefault(n, {})[thread] = total
        if self.a.keep_callgrind:
            # Kept for callgrind_annotate, a file a dump and a thread (cg.P.n-TT).
            kept = os.path.join(self.a.keep_callgrind, kind + ("-cold" if cold else ""))
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(out, kept)
        shutil.rmtree(out, ignore_errors=True)
        first = parts.get(1, {})
        res = {"frame": sum(first.values()), "frame_main": first.get(1, 0),
               "frame_top": max([v for t, v in first.items() if t != 1] or [0])}
        if 2 in parts:
            res["server"] = res["frame"] + sum(parts[2].values())
        log("  %s under callgrind: %s" % (kind, res))
        return res

    # -- the test build: history memory, frames, idle ------------------------------------------
    def control(self, home):
        p = self.app(home, control=True)
        self.first_frame_ms(p, "the test build")
        return p

    def geometry(self, p, name):
        return p.command("TEST-CONTROL", "ui-geometry %s" % name)

    def drag_scroll(self, x, y, seconds, stroke=300, step=10, delay=0.016, back=False):
        """Drags upward (the list moves on) in strokes of `stroke` px, `step` px per move;
        downward with `back` (the list goes back towards its top)."""
        moves = max(1, stroke // step)
        per_stroke = moves * delay + 0.05
        strokes = max(1, int(seconds / per_stroke))
        way = 1 if back else -1
        cmd = ["xdotool"]
        for _ in range(strokes):
            cmd += ["mousemove", str(int(x)), str(int(y - way * stroke / 2)), "mousedown", "1"]
            for _ in range(moves):
                cmd += ["mousemove_relative", "--", "0", str(way * step), "sleep", "%.3f" % delay]
            cmd += ["mouseup", "1", "sleep", "0.05"]
        subprocess.run(cmd, env=dict(os.environ, DISPLAY=self.display), check=True, timeout=seconds * 3 + 30)

    def wheel_scroll(self, x, y, seconds, delay_ms=25):
        clicks = max(1, int(seconds * 1000 / delay_ms))
        subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "--repeat", str(clicks),
                        "--delay", str(delay_ms), "5"], env=dict(os.environ, DISPLAY=self.display), check=True,
                       timeout=seconds * 3 + 30)

    def scroll(self, x, y):
        if self.a.input == "wheel":
            self.wheel_scroll(x, y, self.a.scroll_seconds)
        else:
            self.drag_scroll(x, y, self.a.scroll_seconds)

    def record(self, pid, start, stop, x, y):
        c0 = cpu_s(pid)
        start()
        self.scroll(x, y)
        times = stop()
        c1 = cpu_s(pid)
        s = stats(times["intervalsMs"], self.a.gap_ms)
        if s:
            s["cpu_ms_per_frame"] = round(1000.0 * (c1 - c0) / max(1, s["frames"]), 2)
            s["render_thread"] = times.get("renderThread")
        return s

    def app_frames(self, p, list_name):
        g = self.geometry(p, list_name)
        x, y = g["screenX"] + g["width"] / 2, g["screenY"] + g["height"] / 2
        return self.record(self.app_pid(p), lambda: p.command("TEST-CONTROL", "ui-frames start"),
                           lambda: p.command("TEST-CONTROL", "ui-frames stop"), x, y)

    def bare_frames(self, rows, height, spacing):
        p = self.bare("list", "--rows", rows, "--row-height", height, "--row-spacing", spacing)
        try:
            self.first_frame_ms(p, "the bare list")
            time.sleep(1)
            g = p.command("RUNNER", "where")
            x, y = g["screenX"] + g["width"] / 2, g["screenY"] + g["height"] / 2
            return self.record(p.p.pid, lambda: p.command("RUNNER", "frames start"),
                               lambda: p.command("RUNNER", "frames stop"), x, y)
        finally:
            p.stop()

    def row_pitch(self, p, names):
        """A row's height and the gap to the next, from rows that lie next to each other (the
        nearest two of those named)."""
        rows = [self.geometry(p, n) for n in names]
        ys = sorted(g["y"] for g in rows)
        pitch = min(b - a for a, b in zip(ys, ys[1:]))
        return rows[0]["height"], max(0.0, pitch - rows[0]["height"])

    # -- what holds the images while both lists are scrolled end to end -----------------------
    def in_view(self, p, name, view):
        """Whether the item of that name lies inside the list's rectangle (shown, not pooled)."""
        try:
            g = self.geometry(p, name)
        except RuntimeError:
            return False
        return g["visible"] and g["y"] >= view["y"] - 1 and g["y"] + g["height"] <= view["y"] + view["height"] + 1

    def image_sample(self, p, into):
        """Adds one sample of what holds the images (test control "images", RSS) to `into`."""
        held = p.command("TEST-CONTROL", "images")
        held["rss"] = memory_kib(self.app_pid(p))["rss"]
        into.append(held)
        return held

    def images(self):
        """Scrolls the power tab (--devices) and the history (--history) from their top to their
        end and back, sampling every few strokes: the images the app's providers made and that are
        still alive (Qt Quick's pixmap store holds the unreferenced ones too), the distinct
        pictures the image items show, and the RSS growth since the list was first shown, which
        bounds from above what images and textures took on the way."""
        a = self.a
        log("== images while scrolling end to end: %d devices, %d history entries" % (a.devices, a.history))
        lists = [("power", self.home("i-devices", a.devices, 0), None, "powerList", "powerTile_Desk-001",
                  "powerTile_Desk-%03d" % a.devices),
                 ("history", self.home("i-history", 0, a.history), "tab_history", "historyList", "historyRow_0",
                  "historyRow_%d" % (a.history - 1))]
        out = {}
        for k, home, tab, view_name, first, last in lists:
            p = self.control(home)
            try:
                if tab:
                    p.command("TEST-CONTROL", "ui-click %s" % tab)
                p.command("TEST-CONTROL", "ui-wait %s visible 20000" % first)
                time.sleep(a.settle)
                samples = []
                start = self.image_sample(p, samples)
                view = self.geometry(p, view_name)
                x, y = view["screenX"] + view["width"] / 2, view["screenY"] + view["height"] / 2
                stroke = max(100, int(view["height"] * 0.6) // 20 * 20)
                ends = {}
                began = time.monotonic()
                for target, back in ((last, False), (first, True)):
                    for _ in range(a.image_max_drags):
                        self.drag_scroll(x, y, 1.5, stroke=stroke, step=20, back=back)
                        time.sleep(0.3)  # the flick's momentum
                        self.image_sample(p, samples)
                        if self.in_view(p, target, view):
                            ends[target] = True
                            break
                time.sleep(a.settle)
                self.image_sample(p, samples)
                out[k] = {"start": start, "samples": samples, "ends": len(ends) == 2,
                          "seconds": time.monotonic() - began}
                peak = lambda f: max(f(x) for x in samples)
                log("  %s: %d samples over %.0f s, both ends reached: %s; provided most %d images %.1f KiB; "
                    "shown most %d distinct %.1f KiB; RSS %d -> most %d KiB; pixmap cache limit %d bytes" % (
                        k, len(samples), out[k]["seconds"], out[k]["ends"],
                        peak(lambda x: x["provided"]["count"]), peak(lambda x: x["provided"]["bytes"]) / 1024,
                        peak(lambda x: x["shown"]["distinct"]), peak(lambda x: x["shown"]["bytes"]) / 1024,
                        start["rss"], peak(lambda x: x["rss"]), start["pixmapCacheLimitBytes"]))
            finally:
                p.stop()
        return out

    def screens(self):
        a = self.a
        log("== the test build: %s; %d rounds" % (a.parts, a.rounds))
        homes = {"empty": self.home("c-empty", 0, 0, close_to_tray=True),
                 "devices": self.home("c-devices", a.devices, 0, close_to_tray=True),
                 "screenful": self.home("c-screenful", 0, SCREENFUL, close_to_tray=True),
                 "history": self.home("c-history", 0, a.history, close_to_tray=True)}
        out = {"power": [], "power_bare": [], "history": [], "history_bare": [],
               "hist_mem": {"empty": [], "screenful": [], "history": []},
               "idle": {}, "pitch": {}}
        for r in range(a.rounds if "frames" in a.parts else 0):
            # Power tab, 200 paired devices.
            p = self.control(homes["devices"])
            try:
                p.command("TEST-CONTROL", "ui-wait powerTile_Desk-001 visible 20000")
                time.sleep(1)
                h, s = self.row_pitch(p, ["powerTile_Desk-%03d" % i for i in (1, 2, 3)])
                out["pitch"]["power"] = (h, s)
                out["power"].append(self.app_frames(p, "powerList"))
            finally:
                p.stop()
            out["power_bare"].append(self.bare_frames(a.devices, h, s))
            log("  round %d power tab: %s\n           bare list: %s" % (r, out["power"][-1], out["power_bare"][-1]))

            # History, 1,000 entries; memory of the history tab against the empty store's.
            # A store of a few screenfuls tells the fixed cost of the rows shown from what each
            # entry adds.
            for k in ("empty", "screenful", "history"):
                p = self.control(homes[k])
                try:
                    p.command("TEST-CONTROL", "ui-click tab_history")
                    p.command("TEST-CONTROL", "ui-wait %s visible 20000" % ("historyEmpty" if k == "empty" else
                                                                             "historyRow_1"))
                    time.sleep(a.settle)
                    out["hist_mem"][k].append(self.memory(p, k))
                    if k == "history":
                        h, s = self.row_pitch(p, ["historyRow_%d" % i for i in (0, 1, 2)])
                        out["pitch"]["history"] = (h, s)
                        out["history"].append(self.app_frames(p, "historyList"))
                finally:
                    p.stop()
            out["history_bare"].append(self.bare_frames(a.history, h, s))
            log("  round %d history: %s\n           bare list: %s" % (r, out["history"][-1], out["history_bare"][-1]))

        # Idle: shown, then hidden to the tray (once: the figures barely move between rounds).
        for k in (a.idle_stores if "idle" in a.parts else []):
            p = self.control(homes[k])
            try:
                # Past the post-frame start-up and its first scans.
                time.sleep(a.idle_settle)
                shown = idle_window(self.app_pid(p), a.idle_window)
                hidden = None
                if self.tray:
                    p.wait_line(r"Tray icon shown", 10)
                    p.send("close-window")
                    time.sleep(1.0 + a.settle)
                    if p.p.poll() is None:
                        hidden = idle_window(self.app_pid(p), a.idle_window)
                out["idle"][k] = {"shown": shown, "hidden": hidden}
                log("  idle %s: shown %s; hidden %s" % (k, shown, hidden))
            finally:
                p.stop()
        return out


def result(name, figure, reference, command):
    print("RESULT|%s|%s|%s|%s" % (name, figure, reference or "", command), flush=True)


def frame_text(runs):
    runs = [r for r in runs if r]
    if not runs:
        return "n/a"
    m = med([r["median"] for r in runs])
    return "median %.1f ms, p90 %.1f ms, %.0f frames/s, CPU %.1f ms/frame" % (
        m, med([r["p90"] for r in runs]), med([r["fps"] for r in runs]), med([r["cpu_ms_per_frame"] for r in runs]))


def cpu_rounds(app, bare):
    """Each round's CPU per frame against the bare list of the same round."""
    return ", ".join("%.2fx" % (x["cpu_ms_per_frame"] / y["cpu_ms_per_frame"]) if x and y and y["cpu_ms_per_frame"]
                     else "-" for x, y in zip(app, bare))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--netns", required=True)
    ap.add_argument("--devices", type=int, default=200)
    ap.add_argument("--history", type=int, default=1000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--settle", type=float, default=3.0)
    ap.add_argument("--idle-window", type=float, default=30.0)
    ap.add_argument("--idle-settle", type=float, default=15.0)
    ap.add_argument("--no-warm-up", action="store_true")
    ap.add_argument("--idle-stores", default="empty,devices")
    ap.add_argument("--scroll-seconds", type=float, default=8.0)
    ap.add_argument("--input", choices=("drag", "wheel"), default="drag")
    ap.add_argument("--gap-ms", type=float, default=250.0)
    ap.add_argument("--parts", default="startup,instructions,frames,idle",
                    help="comma-separated; also images (what holds the images while both lists scroll)")
    # The instruction counts of a first start ever: Mesa's pipelines compiled, none kept from before.
    ap.add_argument("--cold-instructions", action="store_true")
    # Keeps the instructions part's callgrind files (a folder per subject) for callgrind_annotate.
    ap.add_argument("--keep-callgrind", metavar="DIR")
    ap.add_argument("--image-max-drags", type=int, default=400)
    ap.add_argument("--command", default="bench/screens.sh")
    a = ap.parse_args()
    a.idle_stores = [s for s in a.idle_stores.split(",") if s]
    b = Bench(a)
    try:
        b.start_display()
        cmd = a.command
        if "startup" in a.parts:
            log("== start-up and memory (shipped app), %d rounds" % a.rounds)
            s = b.startup_and_memory()
            ms = {k: med(v["ms"]) for k, v in s.items()}
            rss = {k: med([m["rss"] for m in v["mem"]]) for k, v in s.items()}
            pss = {k: med([m["pss"] for m in v["mem"]]) for k, v in s.items()}
            rounds = lambda xs: ", ".join("%.0f" % x if x is not None else "-" for x in xs)
            ratios = [e / b for e, b in zip(s["empty"]["ms"], s["bare"]["ms"])]
            result("Screens: start-up to first frame, empty store (shipped app, Xvfb + OpenGL, median of %d)" %
                   a.rounds,
                   "%.0f ms (%.2fx the bare window's; rounds %s)" % (
                       ms["empty"], ms["empty"] / ms["bare"], ", ".join("%.2fx" % x for x in ratios)),
                   "bare Material window %.0f ms (rounds %s ms)" % (ms["bare"], rounds(s["bare"]["ms"])), cmd)
            server = s["empty"].get("server", [])
            result("Screens: the peer's server up after the start, empty store (spawn to \"Server started\", "
                   "shipped app, median of %d)" % a.rounds,
                   "%s ms (rounds %s ms)" % ("%.0f" % med(server) if med(server) is not None else "n/a",
                                            rounds(server)),
                   "the same runs' first frame %.0f ms; bare Material window's first frame %.0f ms" % (
                       ms["empty"], ms["bare"]), cmd)
            result("Screens: start-up to first frame, %d paired devices + %d history entries (shipped app, Xvfb + "
                   "OpenGL, median of %d)" % (a.devices, a.history, a.rounds),
                   "%.0f ms (%.2fx the empty store's)" % (ms["full"], ms["full"] / ms["empty"]),
                   "empty store %.0f ms; bare Material window %.0f ms" % (ms["empty"], ms["bare"]), cmd)
            # Each round's app against the bare window of the same round: the goal holds for every one.
            over = [(e["rss"] - b["rss"]) / 1024 for e, b in zip(s["empty"]["mem"], s["bare"]["mem"])]
            result("Screens: idle memory %.0f s after the first frame, empty store, window shown" % a.settle,
                   "RSS %.1f MiB, PSS %.1f MiB; over the bare window of the same round: median +%.1f MiB, "
                   "most +%.1f MiB (rounds %s MiB)" % (
                       rss["empty"] / 1024, pss["empty"] / 1024, med(over), max(over),
                       ", ".join("%+.1f" % x for x in over)),
                   "bare Material window RSS %.1f MiB, PSS %.1f MiB" % (rss["bare"] / 1024, pss["bare"] / 1024), cmd)
            if a.devices:
                result("Screens: memory per paired device at %d (power tab shown)" % a.devices,
                       "%.1f KiB RSS, %.1f KiB PSS" % ((rss["devices"] - rss["empty"]) / a.devices,
                                                      (pss["devices"] - pss["empty"]) / a.devices),
                       "empty store RSS %.1f MiB" % (rss["empty"] / 1024), cmd)
        if "instructions" in a.parts and not shutil.which("valgrind"):
            log("== instructions to the first frame: skipped (no valgrind)")
        elif "instructions" in a.parts:
            log("== instructions to the first frame (callgrind), the shipped app's empty store and the bare window")
            ia, ib = b.instructions("app", a.cold_instructions), b.instructions("bare", a.cold_instructions)
            state = ("no pipelines kept from an earlier start" if a.cold_instructions else
                     "Mesa's pipelines kept from a start before")
            g = lambda x: "%.2f G" % (x / 1e9)
            result("Screens: instructions from the spawn to the first frame, empty store, every thread (shipped app "
                   "under callgrind, %s)" % state, "%s (%.2fx the bare window's; main thread %s, busiest other thread %s)" % (
                       g(ia["frame"]), ia["frame"] / ib["frame"], g(ia["frame_main"]), g(ia["frame_top"])),
                   "bare Material window %s (main thread %s, busiest other thread %s)" % (
                       g(ib["frame"]), g(ib["frame_main"]), g(ib["frame_top"])), cmd)
            if "server" in ia:
                result("Screens: instructions from the spawn to \"Server started\", empty store (shipped app under "
                       "callgrind, %s)" % state, "%s (%.2fx the bare window's first frame)" % (g(ia["server"]),
                                                                              ia["server"] / ib["frame"]),
                       "bare Material window's first frame %s" % g(ib["frame"]), cmd)
        if "images" in a.parts:
            im = b.images()
            limit = 128 * 1024 * 1024
            for k, what in (("power", "the power tab, %d paired devices" % a.devices),
                            ("history", "the history, %d entries" % a.history)):
                r = im[k]
                samples = r["samples"]
                top = lambda f: max(f(x) for x in samples)
                provided = top(lambda x: x["provided"]["bytes"])
                shown = top(lambda x: x["shown"]["bytes"])
                growth = top(lambda x: x["rss"]) - r["start"]["rss"]
                result("Screens: images held while scrolling %s from its top to its end and back (test build, "
                       "most of %d samples)" % (what, len(samples)),
                       "provided images alive %.2f MiB (%d images, %.2f %% of the limit); distinct pictures shown "
                       "%.2f MiB (%d), textures about as much again; RSS growth %+.1f MiB (%.1f %% of the "
                       "limit)%s" % (provided / 2**20, top(lambda x: x["provided"]["count"]), 100.0 * provided / limit,
                                     shown / 2**20, top(lambda x: x["shown"]["distinct"]), growth / 1024,
                                     100.0 * growth * 1024 / limit, "" if r["ends"] else "; an end NOT reached"),
                       "limit 128 MiB (the toolkit's pixmap cache set to %d bytes)" % r["start"]["pixmapCacheLimitBytes"],
                       cmd)
        s = b.screens() if "frames" in a.parts or "idle" in a.parts else None
        if s and "frames" in a.parts:
            ph, ps = s["pitch"].get("power", (0, 0))
            hh, hs = s["pitch"].get("history", (0, 0))
            ratio = lambda x, y, key="median": med([r[key] for r in x if r]) / med([r[key] for r in y if r])
            result("Screens: frames while dragging the power tab's list, %d paired devices" % a.devices,
                   "%s (interval %.2fx the bare list's, CPU per frame %.2fx; rounds %s)" % (
                       frame_text(s["power"]), ratio(s["power"], s["power_bare"]),
                       ratio(s["power"], s["power_bare"], "cpu_ms_per_frame"),
                       cpu_rounds(s["power"], s["power_bare"])),
                   "bare ListView of %d rows %.0f px high, %.0f px apart: %s" % (a.devices, ph, ps,
                                                                                  frame_text(s["power_bare"])), cmd)
            result("Screens: frames while dragging the history, %d entries" % a.history,
                   "%s (interval %.2fx the bare list's, CPU per frame %.2fx; rounds %s)" % (
                       frame_text(s["history"]), ratio(s["history"], s["history_bare"]),
                       ratio(s["history"], s["history_bare"], "cpu_ms_per_frame"),
                       cpu_rounds(s["history"], s["history_bare"])),
                   "bare ListView of %d rows %.0f px high, %.0f px apart: %s" % (a.history, hh, hs,
                                                                                  frame_text(s["history_bare"])), cmd)
            he = med([m["rss"] for m in s["hist_mem"]["history"]])
            h0 = med([m["rss"] for m in s["hist_mem"]["empty"]])
            pe = med([m["pss"] for m in s["hist_mem"]["history"]])
            p0 = med([m["pss"] for m in s["hist_mem"]["empty"]])
            result("Screens: memory per history entry at %d (history tab shown, test build)" % a.history,
                   "%.2f KiB RSS, %.2f KiB PSS" % ((he - h0) / a.history, (pe - p0) / a.history),
                   "empty store with the history tab shown: RSS %.1f MiB" % (h0 / 1024), cmd)
            hs = med([m["rss"] for m in s["hist_mem"]["screenful"]])
            ps = med([m["pss"] for m in s["hist_mem"]["screenful"]])
            result("Screens: memory an entry adds, %d against %d entries (history tab shown, test build)" % (
                a.history, SCREENFUL),
                "%.2f KiB RSS, %.2f KiB PSS" % ((he - hs) / max(1, a.history - SCREENFUL),
                                                (pe - ps) / max(1, a.history - SCREENFUL)),
                "%d entries (the rows shown and a few screenfuls more): RSS %.1f MiB, %.1f MiB over the empty "
                "store's" % (SCREENFUL, hs / 1024, (hs - h0) / 1024), cmd)
        if s and "idle" in a.parts:
            for k, v in s["idle"].items():
                what = "empty store" if k == "empty" else "%d paired devices" % a.devices
                for state in ("shown", "hidden"):
                    f = v[state]
                    result("Screens: idle wake-ups, %s, window %s (context switches/s over %.0f s, test build)" % (
                        what, state, a.idle_window),
                        ("%.2f/s (voluntary %.2f/s; CPU %.3f %%; by thread: %s)" % (
                            f["per_s"], f["voluntary_per_s"], f["cpu_pct"], f["threads"])) if f else
                        "n/a (no notification area: closing the window would end the app)", "", cmd)
    finally:
        b.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
