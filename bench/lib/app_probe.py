#!/usr/bin/env python3
"""Starts the real tavrimex once and measures it: time from the spawn to the first log line that
matches --marker, resident memory after --settle seconds, then context switches, timeslices and
CPU time summed over all its threads during --window seconds. Ends it with SIGTERM (SIGKILL after
10 s). Prints one JSON object. Run it inside the namespace the app may use."""
import argparse, json, os, re, selectors, signal, subprocess, sys, time


def threads(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def counters(pid):
    """Context switches, timeslices and on-CPU nanoseconds summed over the live threads."""
    voluntary = involuntary = slices = cpu_ns = 0
    for tid in threads(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        involuntary += int(line.split()[1])
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                run_ns, _wait_ns, timeslices = (int(x) for x in f.read().split())
                cpu_ns += run_ns
                slices += timeslices
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass
    return {"voluntary": voluntary, "involuntary": involuntary, "timeslices": slices, "cpu_ns": cpu_ns}


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--marker", required=True, help="regular expression of the start-up line")
    ap.add_argument("--settle", type=float, default=3.0)
    ap.add_argument("--window", type=float, default=0.0)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()

    marker = re.compile(args.marker)
    log = open(args.log, "ab")
    start = time.monotonic()
    proc = subprocess.Popen([args.binary], cwd=os.path.dirname(args.binary), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    result = {"pid": proc.pid}
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    buffered = b""
    os.set_blocking(proc.stdout.fileno(), False)

    def pump(until):
        """Reads output until `until` (monotonic); returns the time the marker was seen, if it was."""
        nonlocal buffered
        seen = None
        while time.monotonic() < until and proc.poll() is None:
            for _key, _ in sel.select(timeout=max(0.0, min(0.05, until - time.monotonic()))):
                chunk = proc.stdout.read()
                if not chunk:
                    continue
                now = time.monotonic()
                log.write(chunk)
                buffered += chunk
                *lines, buffered = buffered.split(b"\n")
                for line in lines:
                    if seen is None and "startup_ms" not in result and marker.search(line.decode("utf-8", "replace")):
                        seen = now
                        result["marker_line"] = line.decode("utf-8", "replace")[-160:]
            if seen is not None:
                return seen
        return seen

    seen = pump(start + args.timeout)
    if seen is None:
        result["error"] = "no start-up line within %.0f s (exit code %s)" % (args.timeout, proc.poll())
    else:
        result["startup_ms"] = round((seen - start) * 1000.0, 1)
        pump(time.monotonic() + args.settle)
        if proc.poll() is None:
            result["rss_kb"] = status_kb(proc.pid, "VmRSS")
            result["threads"] = len(threads(proc.pid))
        if args.window > 0 and proc.poll() is None:
            before = counters(proc.pid)
            t0 = time.monotonic()
            pump(t0 + args.window)
            after = counters(proc.pid)
            elapsed = time.monotonic() - t0
            switches = (after["voluntary"] + after["involuntary"]) - (before["voluntary"] + before["involuntary"])
            result["window_s"] = round(elapsed, 2)
            result["ctx_switches_per_s"] = round(switches / elapsed, 2)
            result["timeslices_per_s"] = round((after["timeslices"] - before["timeslices"]) / elapsed, 2)
            result["cpu_percent"] = round((after["cpu_ns"] - before["cpu_ns"]) / (elapsed * 1e9) * 100.0, 3)
            result["rss_kb_after_window"] = status_kb(proc.pid, "VmRSS") if proc.poll() is None else None
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        stop = time.monotonic()
        try:
            proc.wait(timeout=10)
            result["exit_ms"] = round((time.monotonic() - stop) * 1000.0, 1)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            result["exit_ms"] = None
    result["exit_code"] = proc.returncode
    try:
        rest = proc.stdout.read()
        if rest:
            log.write(rest)
    except (ValueError, OSError):
        pass
    print(json.dumps(result))
    return 0 if "startup_ms" in result else 1


if __name__ == "__main__":
    sys.exit(main())
