#!/usr/bin/env python3
"""Long-alias storm: one real installation (the observer: the test build with its test control,
window shown offscreen, multicast discovery on, mDNS and the address scan off) in namespace
--ns-observer, and in namespace --ns-peers --storm hostile peers, each on its own address with its
own certificate, that
  - announce themselves by multicast every --announce-every seconds, so the observer says hello,
  - answer that hello and every info probe with a description whose alias is --alias-length
    characters long and different in every answer (a new text each time),
  - say hello to the observer every --hello-every seconds with an alias just short of the body
    limit (60,000 characters),
while one legitimate peer on another address asks the observer for its description (GET info)
every --interval seconds with a 2 s time-out, as the app's own clients do.

Prints one JSON object: the legitimate peer's answered share and latencies over the storm, the
observer's VmRSS idle (before the storm) and at its highest and at the end of the storm, its
longest console line, and how many long answers and hellos the storm got through.
Every wait is bounded; both processes are ended on exit."""
import argparse, asyncio, json, os, random, signal, ssl, string, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installations import Installation  # noqa: E402

STORM_PEER = r'''
import asyncio, json, os, random, signal, socket, ssl, string, sys
sys.path.insert(0, sys.argv[1])
from sim_peers import make_identity

args = json.loads(sys.argv[2])
served = {"long_answers": 0, "hellos_ok": 0, "hellos_failed": 0}
FILL = "W" * args["alias_length"]


def description(index, fingerprint, alias):
    return json.dumps({"alias": alias, "deviceModel": "Storm", "deviceType": "windows",
                       "fingerprint": fingerprint, "port": 41285, "version": "P10", "macAddresses": None,
                       "allowedPowerActions": 1022, "allowWakeOnLan": False}).encode()


def fresh_alias(index, length):
    # A different text in every answer, from its first character on.
    head = "".join(random.choice(string.ascii_letters) for _ in range(12))
    return (head + " storm %d " % index + FILL)[:length]


async def serve(reader, writer, index, fingerprint):
    try:
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 15)
        for line in head.split(b"\r\n")[1:]:
            if line.lower().startswith(b"content-length:"):
                await asyncio.wait_for(reader.readexactly(min(int(line.split(b":", 1)[1]), 65536)), 15)
        body = description(index, fingerprint, fresh_alias(index, args["alias_length"]))
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)
        await asyncio.wait_for(writer.drain(), 15)
        served["long_answers"] += 1
    except (asyncio.TimeoutError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError,
            ConnectionError, ssl.SSLError, OSError):
        pass
    finally:
        writer.close()


async def announce(address, fingerprint, stop_at):
    payload = ("P10|%s|41285" % fingerprint).encode()
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((address, 0))
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
        while asyncio.get_running_loop().time() < stop_at:
            s.sendto(payload, ("224.0.0.192", 41285))
            await asyncio.sleep(args["announce_every"] * random.uniform(0.8, 1.2))


async def hello(address, client, index, fingerprint, stop_at):
    loop = asyncio.get_running_loop()
    await asyncio.sleep(random.uniform(0, args["hello_every"]))
    while loop.time() < stop_at:
        body = description(index, fingerprint, fresh_alias(index, 60000))
        try:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(
                args["observer"], 41285, ssl=client, local_addr=(address, 0)), 5)
            try:
                writer.write(b"POST /kestro/remote/hello HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             b"Connection: close\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
                answer = await asyncio.wait_for(reader.read(4096), 5)
                served["hellos_ok" if answer.startswith(b"HTTP/1.1 200") else "hellos_failed"] += 1
            finally:
                writer.close()
        except (asyncio.TimeoutError, ConnectionError, ssl.SSLError, OSError):
            served["hellos_failed"] += 1
        await asyncio.sleep(args["hello_every"] * random.uniform(0.8, 1.2))


async def main():
    directory = args["directory"]
    loop = asyncio.get_running_loop()
    stop_at = loop.time() + args["seconds"]
    servers, tasks = [], []
    for index, address in enumerate(args["addresses"]):
        context, client, fingerprint = make_identity(directory, 1000 + index)
        servers.append(await asyncio.start_server(
            lambda r, w, i=index, f=fingerprint: serve(r, w, i, f), address, 41285, ssl=context,
            ssl_handshake_timeout=10))
        tasks.append(asyncio.ensure_future(announce(address, fingerprint, stop_at)))
        if args["hello_every"] > 0:
            tasks.append(asyncio.ensure_future(hello(address, client, index, fingerprint, stop_at)))
    print("STORM ready", flush=True)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    try:
        await asyncio.wait_for(stop.wait(), args["seconds"])
    except asyncio.TimeoutError:
        pass
    for t in tasks:
        t.cancel()
    for s in servers:
        s.close()
    print("STORM totals " + json.dumps(served), flush=True)

asyncio.run(main())
'''


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def legit_peer(ns, observer, address, seconds, interval, py):
    """The legitimate peer's requests, run in the peers' namespace; its JSON line."""
    code = r'''
import asyncio, json, ssl, sys, time
observer, address, seconds, interval = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE

async def once():
    reader, writer = await asyncio.open_connection(observer, 41285, ssl=context, local_addr=(address, 0))
    try:
        writer.write(b"GET /kestro/remote/info?deviceId=legitimate-peer HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        answer = b""
        while b"\r\n\r\n" not in answer:
            more = await reader.read(65536)
            if not more:
                raise ConnectionError("closed before an answer")
            answer += more
        return answer[9:12].decode("latin-1")
    finally:
        writer.transport.abort()

async def main():
    answered, attempted, latencies, statuses = 0, 0, [], {}
    stop_at = time.monotonic() + seconds
    while time.monotonic() < stop_at:
        started = time.monotonic()
        attempted += 1
        try:
            status = await asyncio.wait_for(once(), 2.0)
            answered += 1
            latencies.append((time.monotonic() - started) * 1000)
            statuses[status] = statuses.get(status, 0) + 1
        except (OSError, asyncio.TimeoutError, ssl.SSLError, ConnectionError):
            pass
        await asyncio.sleep(max(0.0, interval - (time.monotonic() - started)))
    latencies.sort()
    print(json.dumps({"answered": answered, "attempted": attempted, "statuses": statuses,
                      "p50_ms": round(latencies[len(latencies) // 2], 1) if latencies else None,
                      "max_ms": round(latencies[-1], 1) if latencies else None}), flush=True)

asyncio.run(main())
'''
    out = subprocess.run(["ip", "netns", "exec", ns, py, "-c", code, observer, address, str(seconds), str(interval)],
                         capture_output=True, text=True, timeout=seconds + 60)
    lines = [l for l in out.stdout.splitlines() if l.startswith("{")]
    if not lines:
        raise RuntimeError("the legitimate peer printed nothing: " + out.stderr[-500:])
    return json.loads(lines[-1])


def run(args):
    result = {}
    observer = Installation(args.exe, args.ns_observer, "Observer",
                            {"multicast_scan": True, "mdns_scan": False, "full_net_scan": False})
    storm = None
    try:
        observer.wait_started(60)
        pid = observer.pid()
        time.sleep(args.settle)
        samples = []
        for _ in range(6):
            samples.append(rss_kib(pid))
            time.sleep(0.5)
        result["rss_kib_idle"] = sorted(samples)[len(samples) // 2]
        lines_before = observer.count()

        directory = os.path.join(observer.home, "storm")
        os.makedirs(directory, exist_ok=True)
        storm_args = {"addresses": args.storm_addresses.split(","), "observer": args.observer_ip,
                      "alias_length": args.alias_length, "announce_every": args.announce_every,
                      "hello_every": args.hello_every, "seconds": args.seconds + 30, "directory": directory}
        storm = subprocess.Popen(["ip", "netns", "exec", args.ns_peers, args.py, "-c", STORM_PEER,
                                  os.path.dirname(os.path.abspath(__file__)), json.dumps(storm_args)],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        ready = storm.stdout.readline()
        if "STORM ready" not in ready:
            raise RuntimeError("the storm peers did not start: " + ready + storm.stdout.read()[-1000:])
        # The storm takes hold before the legitimate peer starts asking.
        time.sleep(args.ramp)
        peak = [0]
        sampling = [True]

        def sample():
            while sampling[0]:
                peak[0] = max(peak[0], rss_kib(pid))
                time.sleep(0.25)
        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        peer = legit_peer(args.ns_peers, args.observer_ip, args.peer_ip, args.seconds, args.interval, args.py)
        sampling[0] = False
        sampler.join(2)
        result["rss_kib_peak"] = peak[0]
        result["rss_kib_end"] = rss_kib(pid)
        storm.send_signal(signal.SIGTERM)
        tail, _ = storm.communicate(timeout=30)
        totals = [l for l in tail.splitlines() if l.startswith("STORM totals ")]
        result["storm"] = json.loads(totals[-1][len("STORM totals "):]) if totals else None
        storm = None
        result.update(peer)
        result["share"] = round(100.0 * peer["answered"] / peer["attempted"], 1) if peer["attempted"] else 0
        with observer.cond:
            during = [l for _, l in observer.lines[lines_before:]]
        result["longest_console_line"] = max((len(l) for l in during), default=0)
        result["console_lines"] = len(during)
        result["alive"] = observer.proc.poll() is None
    finally:
        if storm is not None:
            storm.kill()
        observer.stop()
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--ns-observer", required=True)
    ap.add_argument("--ns-peers", required=True)
    ap.add_argument("--observer-ip", required=True)
    ap.add_argument("--storm-addresses", required=True)
    ap.add_argument("--peer-ip", required=True)
    ap.add_argument("--alias-length", type=int, default=1000000)
    ap.add_argument("--announce-every", type=float, default=1.0)
    ap.add_argument("--hello-every", type=float, default=2.0)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--interval", type=float, default=0.5)
    ap.add_argument("--settle", type=float, default=5)
    ap.add_argument("--ramp", type=float, default=5)
    ap.add_argument("--py", default=sys.executable)
    args = ap.parse_args()
    try:
        print(json.dumps(run(args)))
    except Exception as e:  # the calling script reports it as the row's figure
        print(json.dumps({"error": str(e)[-800:]}))


if __name__ == "__main__":
    main()
