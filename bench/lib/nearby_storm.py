#!/usr/bin/env python3
"""An announcing storm: --count peers on as many addresses (10.218.1.1, 10.218.1.2, ... 250 to a
/24, already on an interface of the namespace the "peers" mode runs in), each with its own self-signed certificate, announce
themselves ("P10|<fingerprint>|<port>") every --every seconds from their own address and answer
the hello and the info probe with their own description, as installations do. One listening
socket on the wildcard address serves them all: a connection gets the certificate of the address
it reached. The driver ("run" mode) starts the real installation (the test build, multicast
discovery on, mDNS and the address scan off) in --ns-app, then the storm and a peer that asks
for the app's info every 1.25 s (2 s time-out) in --ns-peers, and samples the size of the app's
nearby list (its test control reports it) while the storm lasts. Prints one JSON object.

Every wait is bounded; every process started here is ended on exit."""
import argparse, asyncio, datetime, hashlib, json, os, random, re, resource, signal, socket, ssl, struct
import shutil, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402
from cryptography.x509.oid import NameOID  # noqa: E402

PREFIX = "TEST-CONTROL "
# Linux's number for it; Python's socket module does not name it.
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
EVENT = PREFIX + "nearby event "


# -- the storm (run inside the peers' namespace) -------------------------------------------------

def addresses(count):
    """The peers' addresses, as bench/nearby_storm.sh puts them on the link (too many for a command
    line)."""
    return ["10.218.%d.%d" % (1 + i // 250, 1 + i % 250) for i in range(count)]


def identities(directory, count):
    """One key (shared: making keys is the slow part, and a peer is told apart by its certificate's
    fingerprint) and one certificate per peer, each written with the key into a file of its own."""
    key = ec.generate_private_key(ec.SECP256R1())
    key_pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                serialization.NoEncryption())
    now = datetime.datetime.now(datetime.timezone.utc)
    out = []
    for i in range(count):
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Tavrimex storm %d" % i)])
        cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
                .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
                .not_valid_after(now + datetime.timedelta(days=365)).sign(key, hashes.SHA256()))
        path = os.path.join(directory, "peer%d.pem" % i)
        with open(path, "wb") as f:
            f.write(key_pem + cert.public_bytes(serialization.Encoding.PEM))
        out.append((path, hashlib.sha1(cert.public_bytes(serialization.Encoding.DER)).hexdigest()))
    return out


class Storm:
    def __init__(self, args):
        self.args = args
        self.addresses = addresses(args.count)
        self.directory = tempfile.mkdtemp(prefix="tvxbench-storm.")
        self.ids = identities(self.directory, len(self.addresses))
        self.index = {a: i for i, a in enumerate(self.addresses)}
        self.contexts = {}
        self.answered = self.connections = self.announcements = 0

    def context(self, i):
        context = self.contexts.get(i)
        if context is None:
            if len(self.contexts) >= 1024:
                self.contexts.pop(next(iter(self.contexts)))
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(self.ids[i][0])
            self.contexts[i] = context
        return context

    def description(self, i):
        return json.dumps({"alias": "Storm %d" % i, "deviceModel": None, "deviceType": "desktop",
                           "fingerprint": self.ids[i][1], "port": self.args.port, "version": "P10",
                           "macAddresses": None, "allowedPowerActions": 0, "allowWakeOnLan": False}).encode()

    async def serve(self, reader, writer):
        self.connections += 1
        try:
            local = writer.get_extra_info("sockname")[0]
            i = self.index.get(local)
            if i is None:
                return
            await asyncio.wait_for(writer.start_tls(self.context(i)), 10)
            head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
            length = 0
            for line in head.split(b"\r\n")[1:]:
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            if length:
                await asyncio.wait_for(reader.readexactly(min(length, 65536)), 10)
            body = self.description(i)
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)
            await writer.drain()
            self.answered += 1
        except (asyncio.TimeoutError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError,
                ConnectionError, ssl.SSLError, OSError):
            pass
        finally:
            writer.close()

    def announcer(self):
        """One socket for every peer: each datagram names its source address (IP_PKTINFO)."""
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(self.addresses[0]))
        s.setblocking(False)
        return s

    def announce(self, s, i):
        payload = ("P10|%s|%d" % (self.ids[i][1], self.args.port)).encode()
        info = struct.pack("i4s4s", 0, socket.inet_aton(self.addresses[i]), b"\0\0\0\0")
        try:
            s.sendmsg([payload], [(socket.IPPROTO_IP, IP_PKTINFO, info)], 0,
                      (self.args.group, self.args.port))
            self.announcements += 1
        except (BlockingIOError, OSError):
            pass

    async def run(self):
        loop = asyncio.get_running_loop()
        server = await asyncio.start_server(self.serve, "0.0.0.0", self.args.port, backlog=1024)
        stop = asyncio.Event()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, stop.set)
        loop.add_signal_handler(signal.SIGUSR1, self.totals)
        print("STORM ready %d" % len(self.addresses), flush=True)
        s = self.announcer()
        order = list(range(len(self.addresses)))
        random.shuffle(order)
        # Every peer once per --every seconds, spread evenly, checked every 10 ms.
        start = loop.time()
        end = start + self.args.seconds
        rate = len(order) / self.args.every
        k = 0
        while not stop.is_set() and loop.time() < end:
            while k < (loop.time() - start) * rate:
                self.announce(s, order[k % len(order)])
                k += 1
            try:
                await asyncio.wait_for(stop.wait(), 0.01)
            except asyncio.TimeoutError:
                pass
        server.close()
        self.totals()

    def totals(self):
        print("STORM totals " + json.dumps({"announcements": self.announcements, "connections": self.connections,
                                            "answered": self.answered}), flush=True)


# -- the driver ------------------------------------------------------------------------------------

class Proc:
    """A child whose output is read by a thread; `on_line` sees every line, `keep` picks those kept."""

    def __init__(self, argv, env=None, cwd=None, keep=lambda line: True, on_line=None):
        self.p = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
        self.keep, self.on_line = keep, on_line
        self.lines, self.cond = [], threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.p.stdout:
            text = raw.decode("utf-8", "replace").rstrip("\n")
            if self.on_line:
                self.on_line(text)
            with self.cond:
                if self.keep(text):
                    self.lines.append(text)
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
                    if rx.search(self.lines[i]):
                        return self.lines[i], i
                    i += 1
                left = end - time.monotonic()
                if left <= 0 or self.p.poll() is not None:
                    return None
                self.cond.wait(min(left, 0.2))

    def signal_for(self, prefix, timeout=10):
        with self.cond:
            mark = len(self.lines)
        self.p.send_signal(signal.SIGUSR1)
        hit = self.wait_line("^" + re.escape(prefix), timeout, mark)
        if not hit:
            raise RuntimeError("no %r; last lines:\n%s" % (prefix, self.tail(8)))
        return json.loads(hit[0][len(prefix):])

    def tail(self, n=30):
        with self.cond:
            return "\n".join(self.lines[-n:])

    def stop(self, first=None):
        if self.p.poll() is None and first:
            try:
                self.p.stdin.write((first + "\n").encode())
                self.p.stdin.flush()
                self.p.wait(timeout=15)
            except (OSError, subprocess.TimeoutExpired):
                pass
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def run(args):
    here = os.path.dirname(os.path.abspath(__file__))
    home = tempfile.mkdtemp(prefix="tvxbench-home.")
    for sub in ("data/Tavrimex", "config", "cache", "runtime"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    with open(os.path.join(home, "data/Tavrimex/settings.json"), "w") as f:
        json.dump({"version": 2, "alias": "Observer", "welcome_completed": True, "mdns_scan": False,
                   "multicast_scan": True, "full_net_scan": False}, f)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_DATA_HOME": home + "/data",
           "XDG_CONFIG_HOME": home + "/config", "XDG_CACHE_HOME": home + "/cache",
           "XDG_RUNTIME_DIR": home + "/runtime", "QT_QPA_PLATFORM": "offscreen",
           "TAVRIMEX_POWER_BACKEND": "recording", "TAVRIMEX_TEST_CONTROL": "1"}
    listed = {"now": 0, "max": 0}

    def on_line(text):
        if text.startswith(EVENT):
            # Only the count is kept: at thousands of peers each report is tens of kilobytes.
            try:
                n = len(json.loads(text[len(EVENT):]).get("ips", []))
            except ValueError:
                return
            listed["now"] = n
            listed["max"] = max(listed["max"], n)

    app = storm = probe = None
    try:
        app = Proc(["ip", "netns", "exec", args.ns_app, "env", "-i"] + ["%s=%s" % kv for kv in env.items()] +
                   [args.exe], cwd=home, keep=lambda l: l.startswith(PREFIX) and not l.startswith(EVENT)
                   or "Server started" in l, on_line=on_line)
        if not app.wait_line(r"Server started", 60):
            raise RuntimeError("the app did not start:\n" + app.tail())
        pid = app.p.pid
        time.sleep(3)
        rss0 = rss_kib(pid)
        probe = Proc(["ip", "netns", "exec", args.ns_peers, sys.executable, os.path.join(here, "netlog_stream.py"),
                      "probe", "--server", args.server, "--probe-address", args.probe_address,
                      "--seconds", str(args.seconds + 600)], keep=lambda l: l.startswith("PROBE "))
        if not probe.wait_line(r"^PROBE ready", 30):
            raise RuntimeError("the probing peer did not start:\n" + probe.tail())
        time.sleep(5)
        quiet = probe.signal_for("PROBE ")
        storm = Proc(["ip", "netns", "exec", args.ns_peers, sys.executable, os.path.abspath(__file__), "peers",
                      "--count", str(args.count), "--every", str(args.every), "--seconds", str(args.seconds + 60)],
                     keep=lambda l: True)
        if not storm.wait_line(r"^STORM ready", 600):
            raise RuntimeError("the storm did not start:\n" + storm.tail())
        probe.signal_for("PROBE ")  # the figures from before the storm began are dropped
        t0 = time.monotonic()
        samples = []
        while time.monotonic() - t0 < args.seconds:
            time.sleep(min(10.0, max(0.0, args.seconds - (time.monotonic() - t0))))
            samples.append([round(time.monotonic() - t0), listed["now"]])
            if app.p.poll() is not None:
                raise RuntimeError("the app ended:\n" + app.tail())
        during = probe.signal_for("PROBE ")
        totals = storm.signal_for("STORM totals ")
        return {"peers": args.count, "every_s": args.every, "seconds": args.seconds,
                "listed_samples": samples, "listed_max": listed["max"], "listed_end": listed["now"],
                "probe_before": quiet, "probe_during": during, "storm": totals,
                "rss_kib_before_end": [rss0, rss_kib(pid)]}
    finally:
        for proc in (storm, probe):
            if proc:
                proc.stop()
        if app:
            app.stop(first="tray-menu close")
        shutil.rmtree(home, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["run", "peers"])
    ap.add_argument("--exe", default="")
    ap.add_argument("--ns-app", default="")
    ap.add_argument("--ns-peers", default="")
    ap.add_argument("--server", default="10.218.0.1")
    ap.add_argument("--probe-address", default="10.218.250.250")
    ap.add_argument("--count", type=int, required=True, help="peers")
    ap.add_argument("--port", type=int, default=41285)
    ap.add_argument("--group", default="224.0.0.192")
    ap.add_argument("--every", type=float, default=10.0, help="each peer announces every so many s")
    ap.add_argument("--seconds", type=float, default=120.0)
    args = ap.parse_args()
    if args.mode == "peers":
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        storm = Storm(args)
        try:
            asyncio.run(storm.run())
        finally:
            shutil.rmtree(storm.directory, ignore_errors=True)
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
