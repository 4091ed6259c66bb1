#!/usr/bin/env python3
"""Availability under attack: while attackers run an attack on the HTTPS server, a legitimate peer
at another address (127.0.0.2) sends one GET every --interval seconds with a 2 s time-out, as the
app's own clients do. The attack comes from one address (127.0.0.1, --connections in all) or from
--attackers addresses 127.0.1.1, 127.0.1.2, ... (--per-address connections each; one each for
"begun": a request begun and never finished, renewed every 14 s, before the server's 15 s request
time-out would end it), and runs in a process of its own so that the peer's timing is its own.
Prints one line per attack:
  attack=<name> attackers=<n> answered=<n> attempted=<n> share=<percent> p50_ms=<ms> max_ms=<ms>
Everything goes to 127.x addresses; every loop ends by --seconds (and each wait by a time-out)."""
import argparse
import asyncio
import multiprocessing
import socket
import ssl
import struct
import time

SERVER = "127.0.0.1"
PEER = "127.0.0.2"
PEER_TIMEOUT = 2.0


def tls_context():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


async def one_request(port, path):
    reader, writer = await asyncio.open_connection(
        SERVER, port, ssl=tls_context(), local_addr=(PEER, 0), server_hostname=None)
    try:
        writer.write(f"GET {path} HTTP/1.1\r\nHost: {SERVER}\r\nConnection: close\r\n\r\n".encode())
        answer = await reader.read(65536)
        while not answer.startswith(b"HTTP/1.1 ") or b"\r\n\r\n" not in answer:
            more = await reader.read(65536)
            if not more:
                raise ConnectionError("closed before an answer")
            answer += more
    finally:
        writer.transport.abort()


async def peer(port, path, stop_at, interval):
    answered, attempted, latencies = 0, 0, []
    while time.monotonic() < stop_at:
        started = time.monotonic()
        attempted += 1
        try:
            await asyncio.wait_for(one_request(port, path), PEER_TIMEOUT)
            answered += 1
            latencies.append((time.monotonic() - started) * 1000)
        except (OSError, asyncio.TimeoutError, ssl.SSLError, ConnectionError):
            pass
        await asyncio.sleep(max(0.0, interval - (time.monotonic() - started)))
    return answered, attempted, latencies


def attacker_addresses(count):
    return ["127.0.0.1"] if count <= 1 else [f"127.0.1.{i}" for i in range(1, count + 1)]


def raw_socket(source):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.bind((source, 0))
    return s


async def connect_raw(port, source):
    s = raw_socket(source)
    await asyncio.wait_for(asyncio.get_running_loop().sock_connect(s, (SERVER, port)), 2)
    return s


async def resets(port, stop_at, count, source):
    """Rounds of `count` plain TCP connections, held 0.5 s, then closed with a reset."""
    while time.monotonic() < stop_at:
        sockets = []
        for _ in range(count):
            try:
                sockets.append(await connect_raw(port, source))
            except (OSError, asyncio.TimeoutError):
                pass
        await asyncio.sleep(0.5)
        for s in sockets:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()


async def holder(port, stop_at, kind, source):
    """Holds one connection open without finishing a request; opens another when it is closed."""
    loop = asyncio.get_running_loop()
    while time.monotonic() < stop_at:
        writer = None
        s = None
        try:
            if kind == "idle-tcp":
                s = await connect_raw(port, source)
                while time.monotonic() < stop_at:
                    data = await asyncio.wait_for(loop.sock_recv(s, 1024), max(0.1, stop_at - time.monotonic()))
                    if not data:
                        break
            else:
                reader, writer = await asyncio.wait_for(asyncio.open_connection(
                    SERVER, port, ssl=tls_context(), local_addr=(source, 0), server_hostname=None), 2)
                request = b"GET /kestro/remote/info HTTP/1.1\r\nHost: x\r\nX-Pad: " + b"a" * 10000
                sent = 0
                renew_at = time.monotonic() + 14
                if kind == "begun":
                    writer.write(request[:60])
                while time.monotonic() < stop_at and not reader.at_eof():
                    if kind == "begun" and time.monotonic() >= renew_at:
                        break
                    if kind == "slowloris":
                        writer.write(request[sent:sent + 1])
                        sent = (sent + 1) % len(request)
                    try:
                        if await asyncio.wait_for(reader.read(1024), 1.0) == b"":
                            break
                    except asyncio.TimeoutError:
                        pass
        except (OSError, asyncio.TimeoutError, ssl.SSLError, ConnectionError):
            pass
        finally:
            if writer is not None:
                writer.transport.abort()
            if s is not None:
                s.close()
        await asyncio.sleep(0.05)


async def attack_all(port, attack, stop_at, sources, per_source):
    if attack == "resets":
        tasks = [asyncio.create_task(resets(port, stop_at, per_source, source)) for source in sources]
    else:
        tasks = [asyncio.create_task(holder(port, stop_at, attack, source))
                 for source in sources for _ in range(per_source)]
    await asyncio.gather(*tasks, return_exceptions=True)


def attacker_process(port, attack, seconds, sources, per_source):
    stop_at = time.monotonic() + seconds
    asyncio.run(attack_all(port, attack, stop_at, sources, per_source))


async def run(port, path, attack, seconds, interval, attackers, per_source):
    sources = attacker_addresses(attackers)
    process = None
    if attack != "none":
        # The attack outlasts the peer's window a little, so the peer never sees it end.
        process = multiprocessing.Process(target=attacker_process,
                                          args=(port, attack, seconds + 1.5, sources, per_source))
        process.start()
        await asyncio.sleep(1.0 if attack == "resets" else min(1.5, seconds / 2))  # the attack takes its places
    stop_at = time.monotonic() + seconds
    answered, attempted, latencies = await peer(port, path, stop_at, interval)
    if process is not None:
        process.join(10)
        if process.is_alive():
            process.terminate()
            process.join(5)
    latencies.sort()
    p50 = latencies[len(latencies) // 2] if latencies else 0
    peak = latencies[-1] if latencies else 0
    share = 100.0 * answered / attempted if attempted else 0
    print(f"attack={attack} attackers={len(sources)} answered={answered} attempted={attempted} "
          f"share={share:.1f} p50_ms={p50:.1f} max_ms={peak:.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--path", default="/kestro/remote/info?deviceId=availability-peer")
    parser.add_argument("--attack", choices=["none", "resets", "idle-tcp", "idle-tls", "slowloris", "begun"])
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--interval", type=float, default=0.2)
    parser.add_argument("--attackers", type=int, default=1,
                        help="attacking addresses: 1 is 127.0.0.1, more are 127.0.1.1 and on")
    parser.add_argument("--connections", type=int, default=128,
                        help="connections of a single attacking address")
    parser.add_argument("--per-address", type=int, default=16,
                        help="connections of each address when there are several")
    args = parser.parse_args()
    attackers = max(1, min(args.attackers, 128))
    per_source = min(args.connections, 512) if attackers == 1 else min(args.per_address, 64)
    if args.attack == "begun":
        per_source = 1
    asyncio.run(run(args.port, args.path, args.attack, min(args.seconds, 300), args.interval,
                    attackers, per_source))


if __name__ == "__main__":
    main()
