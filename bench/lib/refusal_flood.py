#!/usr/bin/env python3
"""Floods the real tavrimex with refused power requests and counts how often it rewrites its
settings file. Starts --binary with a store that already holds a full history (1,000 entries,
history depth 1,000: the file the size a long-used installation has), waits until its server
answers on 127.0.0.1, then runs --clients senders for --seconds: each sends POST
/kestro/remote/power/lock with a body that is not JSON (refused 400 before any pairing check,
so anyone can send it) over its own TLS connection, one request at a time, from loopback
addresses 127.0.0.1-127.0.0.8 in turn. Every replacement of settings.json is seen through
inotify (the store writes a temporary file and renames it over the old one). Ends the app with
SIGTERM. Prints one JSON object. Run it inside a namespace of its own: the app may announce
itself. Every loop is bounded by --seconds."""
import argparse, ctypes, json, os, signal, socket, ssl, struct, subprocess, sys, threading, time, uuid

IN_MOVED_TO = 0x00000080
IN_CLOSE_WRITE = 0x00000008


def seed_store(folder):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    entries = []
    for i in range(1000):
        entries.append(json.dumps({
            "id": uuid.uuid1().hex, "action": "lock", "direction": "incoming", "result": "performed",
            "timestamp": "2026-01-01T00:00:%02d.000Z" % (i % 60), "fingerprint": "ab" * 20,
            "alias": "Laptop %d" % i, "deviceType": "windows", "ip": "192.0.2.%d" % (i % 250 + 1),
            "seconds": None, "statusCode": None, "reason": None}, separators=(",", ":")))
    store = {"version": 2, "welcome_completed": True, "history_depth": 1000, "history": entries,
             "multicast_scan": False, "mdns_scan": False, "full_net_scan": False}
    path = os.path.join(folder, "settings.json")
    with open(path, "w") as f:
        json.dump(store, f, separators=(",", ":"))
    os.chmod(path, 0o600)


class FileReplacements:
    """Counts settings.json being put in place (renamed over, or written and closed) in a folder."""

    def __init__(self, folder):
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, folder.encode(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self.count = 0

    def drain(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            offset = 0
            while offset < len(data):
                _wd, _mask, _cookie, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
                if name == b"settings.json":
                    self.count += 1
                offset += 16 + length


def read_answer(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        if not chunk:
            return None, False
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = int(lines[0].split()[1])
    length, close = 0, False
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
        if name.strip().lower() == b"connection" and value.strip().lower() == b"close":
            close = True
    while len(body) < length:
        chunk = sock.recv(4096)
        if not chunk:
            break
        body += chunk
    return status, close


def sender(index, port, until, statuses, lock):
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    source = "127.0.0.%d" % (index % 8 + 1)
    body = b"not json"
    request = (b"POST /kestro/remote/power/lock HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
               b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
    sock = None
    while time.monotonic() < until:
        try:
            if sock is None:
                raw = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0))
                sock = context.wrap_socket(raw)
            sock.settimeout(max(0.1, min(5.0, until - time.monotonic() + 2)))
            sock.sendall(request)
            status, close = read_answer(sock)
            key = str(status) if status else "closed"
            if close or status is None:
                sock.close()
                sock = None
        except (OSError, ssl.SSLError, ValueError, IndexError):
            key = "error"
            if sock is not None:
                sock.close()
            sock = None
            time.sleep(0.05)
        with lock:
            statuses[key] = statuses.get(key, 0) + 1
    if sock is not None:
        sock.close()


def wait_for_port(port, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--home", required=True)
    ap.add_argument("--clients", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--port", type=int, default=41285)
    args = ap.parse_args()

    folder = os.path.join(args.home, "data", "Tavrimex")
    seed_store(folder)
    env = dict(os.environ, HOME=args.home, QT_QPA_PLATFORM="offscreen",
               XDG_DATA_HOME=os.path.join(args.home, "data"), XDG_CONFIG_HOME=os.path.join(args.home, "config"),
               XDG_CACHE_HOME=os.path.join(args.home, "cache"), XDG_RUNTIME_DIR=os.path.join(args.home, "runtime"),
               TAVRIMEX_POWER_BACKEND="recording", TAVRIMEX_POWER_RECORD=os.path.join(args.home, "power-calls"))
    for sub in ("config", "cache", "runtime"):
        os.makedirs(os.path.join(args.home, sub), mode=0o700, exist_ok=True)
    log = open(os.path.join(args.home, "app.log"), "wb")
    proc = subprocess.Popen([args.binary], cwd=os.path.dirname(args.binary), env=env, stdout=log,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    result = {"clients": args.clients}
    try:
        if not wait_for_port(args.port, 60):
            result["error"] = "the server did not answer within 60 s (exit code %s)" % proc.poll()
            return result
        time.sleep(2)  # the start-up's own writes are over
        result["file_kb"] = round(os.path.getsize(os.path.join(folder, "settings.json")) / 1024.0, 1)
        watch = FileReplacements(folder)
        statuses, lock = {}, threading.Lock()
        start = time.monotonic()
        until = start + args.seconds
        threads = [threading.Thread(target=sender, args=(i, args.port, until, statuses, lock))
                   for i in range(args.clients)]
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            watch.drain()
            time.sleep(0.01)
        elapsed = time.monotonic() - start
        watch.drain()
        answered = statuses.get("400", 0)
        result.update({"seconds": round(elapsed, 2), "statuses": statuses,
                       "refusals_per_s": round(answered / elapsed, 1),
                       "writes": watch.count, "writes_per_s": round(watch.count / elapsed, 1)})
        # Every answered refusal must be in the file once the writes are over.
        time.sleep(2)
        with open(os.path.join(folder, "settings.json")) as f:
            history = json.load(f).get("history", [])
        result["malformed_entries_in_file"] = sum(1 for text in history if '"reason":"malformed"' in text)
        return result
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    outcome = main()
    print(json.dumps(outcome))
    sys.exit(1 if "error" in outcome else 0)
