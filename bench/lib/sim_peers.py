#!/usr/bin/env python3
"""N simulated peers in one light process, for the scale benchmark: each peer has its own address
(already on an interface of the namespace this runs in), its own self-signed certificate and a TLS
server on that address that answers the info probe and the hello with its own description, as an
installation does; each sends the multicast announcements an installation sends when it starts
("P10|<fingerprint>|<port>", three passes 120 ms apart) and again every --announce-every seconds.
mDNS is not simulated (the benchmark runs the observer with mDNS off).

Counts, per peer, the connections whose TLS handshake completed, the requests answered and the
bytes of HTTP read and written (TLS records not included); prints "SIM totals <JSON>" on SIGUSR1 and when it ends (SIGTERM, SIGINT or --seconds).
Every wait is bounded; nothing is sent anywhere but the given group and the peers' own sockets.
Each peer also answers the announcements of installations outside the simulation with a hello
(presenting its own certificate), after a random moment up to --answer-spread ms, and once more --retry ms later when that hello failed.
Usage: sim_peers.py --addresses A1,A2,... [--port 41285] [--group 224.0.0.192] [--seconds 600]
                    [--answer-spread 500]"""
import argparse, asyncio, datetime, hashlib, json, os, random, signal, socket, ssl, sys, tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def make_identity(directory, index):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Tavrimex sim %d" % index)])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=365)).sign(key, hashes.SHA256()))
    der = cert.public_bytes(serialization.Encoding.DER)
    cert_path = os.path.join(directory, "cert%d.pem" % index)
    key_path = os.path.join(directory, "key%d.pem" % index)
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    # Installations present their certificate when they say hello: the receiver checks that it
    # holds the fingerprint the hello names. Self-signed on both sides, so nothing is verified.
    client = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    client.check_hostname = False
    client.verify_mode = ssl.CERT_NONE
    client.load_cert_chain(cert_path, key_path)
    return context, client, hashlib.sha1(der).hexdigest()


class Peer:
    def __init__(self, index, address, port, context, client, fingerprint):
        self.index, self.address, self.port = index, address, port
        self.context, self.client, self.fingerprint = context, client, fingerprint
        self.hellos = {}
        self.in_flight = set()
        self.last_ok = {}
        self.connections = self.answered = self.bytes_in = self.bytes_out = 0
        self.requests = {}
        self.description = json.dumps({
            "alias": "Sim %d" % index, "deviceModel": None, "deviceType": "desktop",
            "fingerprint": fingerprint, "port": port, "version": "P10", "macAddresses": None,
            "allowedPowerActions": 0, "allowWakeOnLan": False}).encode()

    async def serve(self, reader, writer):
        # asyncio hands a TLS connection over once its handshake is done.
        self.connections += 1
        try:
            await asyncio.wait_for(self._answer(reader, writer), 15)
        except (asyncio.TimeoutError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError,
                IndexError, ConnectionError, ssl.SSLError, OSError):
            pass  # a connection that said nothing usable is only counted
        finally:
            writer.close()

    async def _answer(self, reader, writer):
        head = await reader.readuntil(b"\r\n\r\n")
        self.answered += 1
        self.bytes_in += len(head)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        if length:
            self.bytes_in += len((await reader.readexactly(min(length, 65536))))
        target = head.split(b" ", 2)[1].split(b"?")[0].decode("latin-1")
        self.requests[target] = self.requests.get(target, 0) + 1
        if target in ("/kestro/remote/info", "/kestro/remote/hello"):
            status, body = b"200 OK", self.description
        else:
            status, body = b"404 Not Found", b'{"message":"Not found"}'
        answer = (b"HTTP/1.1 " + status + b"\r\nContent-Type: application/json\r\nContent-Length: " +
                  str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)
        writer.write(answer)
        self.bytes_out += len(answer)
        await writer.drain()

    async def answer(self, ip, port, delay, retry):
        """Answers another installation's announcement as an installation does: after the
        delay a hello with this peer's description, from this peer's address; one hello per
        endpoint at a time, none within 5 s of one that worked, and (retry >= 0) once more
        `retry` s (plus a delay) after one that failed."""
        await asyncio.sleep(delay)
        if await self.hello(ip, port) != "ok" and retry >= 0:
            await asyncio.sleep(retry + delay)
            await self.hello(ip, port)

    async def hello(self, ip, port):
        key = (ip, port)
        loop = asyncio.get_running_loop()
        if key in self.in_flight or loop.time() - self.last_ok.get(key, -1e9) < 5:
            return "ok"
        self.in_flight.add(key)
        outcome = "ok"
        try:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(
                ip, port, ssl=self.client, local_addr=(self.address, 0)), 10)
            try:
                writer.write(b"POST /kestro/remote/hello HTTP/1.1\r\nHost: " + ip.encode() +
                             b"\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                             str(len(self.description)).encode() + b"\r\n\r\n" + self.description)
                answer = await asyncio.wait_for(reader.read(65536), 10)
                if not answer:
                    outcome = "closed without an answer"
                elif not answer.startswith(b"HTTP/1.1 200"):
                    outcome = "status " + answer[9:12].decode("latin-1", "replace")
            finally:
                writer.close()
        except asyncio.TimeoutError:
            outcome = "time-out"
        except ConnectionRefusedError:
            outcome = "refused"
        except (ConnectionError, ssl.SSLError, OSError) as e:
            outcome = type(e).__name__
        self.in_flight.discard(key)
        if outcome == "ok":
            self.last_ok[key] = loop.time()
        self.hellos[outcome] = self.hellos.get(outcome, 0) + 1
        return outcome

    def announce(self, group, port):
        payload = ("P10|%s|%d" % (self.fingerprint, self.port)).encode()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((self.address, 0))  # the announcement's source is this peer's address
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(self.address))
            s.sendto(payload, (group, port))


async def announce_burst(peer, args):
    for i in range(3):
        peer.announce(args.group, args.port)
        if i < 2:
            await asyncio.sleep(0.12)


def listen_for_announcements(peers, args):
    """One socket on the group for all peers (installations share the port the same way); an
    announcement from outside the simulation makes every peer say hello after a random moment
    up to --answer-spread ms (0: all at once, as before the spread)."""
    own = {p.address for p in peers}
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", args.port))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(args.group) + socket.inet_aton(peers[0].address))
    sock.setblocking(False)
    loop = asyncio.get_running_loop()

    def readable():
        while True:
            try:
                data, (ip, _) = sock.recvfrom(2048)
            except BlockingIOError:
                return
            fields = data.decode("utf-8", "replace").split("|")
            if ip in own or len(fields) < 3 or not fields[0].startswith("P") or not fields[2].isdigit():
                continue
            spread = args.answer_spread / 1000.0
            retry = args.retry / 1000.0 if args.retry >= 0 else -1
            for p in peers:
                asyncio.ensure_future(p.answer(ip, int(fields[2]), random.uniform(0, spread), retry))

    loop.add_reader(sock.fileno(), readable)


async def run(args):
    addresses = [a for a in args.addresses.split(",") if a]
    directory = tempfile.mkdtemp(prefix="tvxbench-sim.")
    peers = []
    for i, address in enumerate(addresses):
        context, client, fingerprint = make_identity(directory, i)
        peers.append(Peer(i, address, args.port, context, client, fingerprint))
    servers = []
    for peer in peers:
        servers.append(await asyncio.start_server(peer.serve, peer.address, peer.port, ssl=peer.context,
                                                  backlog=256, ssl_handshake_timeout=10))
    if args.answer_spread >= 0:
        listen_for_announcements(peers, args)
    print("SIM ready %d" % len(peers), flush=True)
    print("SIM announcing", flush=True)
    # All peers start within a moment, as installations switched on together would.
    await asyncio.gather(*(announce_burst(p, args) for p in peers))
    print("SIM announced", flush=True)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    # A snapshot of the counters on demand: the driver takes the steady window's difference.
    loop.add_signal_handler(signal.SIGUSR1, print_totals, peers)
    end = loop.time() + args.seconds
    next_round = loop.time() + args.announce_every if args.announce_every > 0 else None
    while not stop.is_set() and loop.time() < end:
        wait = end - loop.time()
        if next_round is not None:
            wait = min(wait, max(0.0, next_round - loop.time()))
        try:
            await asyncio.wait_for(stop.wait(), max(wait, 0.01))
        except asyncio.TimeoutError:
            pass
        if next_round is not None and loop.time() >= next_round:
            for p in peers:
                p.announce(args.group, args.port)
            next_round += args.announce_every
    for s in servers:
        s.close()
    print_totals(peers)


def print_totals(peers):
    requests, hellos = {}, {}
    for p in peers:
        for k, v in p.requests.items():
            requests[k] = requests.get(k, 0) + v
        for k, v in p.hellos.items():
            hellos[k] = hellos.get(k, 0) + v
    print("SIM totals " + json.dumps({
        "peers": len(peers), "connections": sum(p.connections for p in peers),
        "answered": sum(p.answered for p in peers), "bytes_in": sum(p.bytes_in for p in peers),
        "bytes_out": sum(p.bytes_out for p in peers), "requests": requests, "hellos": hellos}), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--addresses", required=True)
    ap.add_argument("--port", type=int, default=41285)
    ap.add_argument("--group", default="224.0.0.192")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--announce-every", type=float, default=0)
    ap.add_argument("--answer-spread", type=float, default=500, help="ms; -1: never answer announcements")
    ap.add_argument("--retry", type=float, default=3000, help="ms before the one retry of a failed hello; -1: none")
    args = ap.parse_args()
    random.seed()
    asyncio.run(run(args))


if __name__ == "__main__":
    sys.exit(main())
