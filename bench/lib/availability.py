#!/usr/bin/env python3
"""Availability under attack: while one address (127.0.0.1) runs an attack on the HTTPS server, a
legitimate peer at another address (127.0.0.2) sends one GET every --interval seconds with a 2 s
time-out, as the app's own clients do. Prints one line per attack:
  attack=<name> answered=<n> attempted=<n> share=<percent> p50_ms=<ms> max_ms=<ms>
Everything goes to 127.0.0.x; every loop ends by --seconds (and each wait by a time-out)."""
import argparse
import asyncio
import socket
import ssl
import struct
import time

SERVER = "127.0.0.1"
ATTACKER = "127.0.0.1"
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


def raw_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.bind((ATTACKER, 0))
    return s


async def connect_raw(port):
    s = raw_socket()
    await asyncio.wait_for(asyncio.get_running_loop().sock_connect(s, (SERVER, port)), 2)
    return s


async def resets(port, stop_at, count):
    """Rounds of `count` plain TCP connections, held 0.5 s, then closed with a reset."""
    while time.monotonic() < stop_at:
        sockets = []
        for _ in range(count):
            try:
                sockets.append(await connect_raw(port))
            except (OSError, asyncio.TimeoutError):
                pass
        await asyncio.sleep(0.5)
        for s in sockets:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()


async def holder(port, stop_at, kind):
    """Holds one connection open without finishing a request; opens another when it is closed."""
    loop = asyncio.get_running_loop()
    while time.monotonic() < stop_at:
        writer = None
        s = None
        try:
            if kind == "idle-tcp":
                s = await connect_raw(port)
                while time.monotonic() < stop_at:
                    data = await asyncio.wait_for(loop.sock_recv(s, 1024), max(0.1, stop_at - time.monotonic()))
                    if not data:
                        break
            else:
                reader, writer = await asyncio.wait_for(asyncio.open_connection(
                    SERVER, port, ssl=tls_context(), local_addr=(ATTACKER, 0), server_hostname=None), 2)
                request = b"GET /kestro/remote/info HTTP/1.1\r\nHost: x\r\nX-Pad: " + b"a" * 10000
                sent = 0
                while time.monotonic() < stop_at and not reader.at_eof():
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


async def run(port, path, attack, seconds, interval, connections):
    stop_at = time.monotonic() + seconds
    attackers = []
    if attack == "resets":
        attackers.append(asyncio.create_task(resets(port, stop_at, connections)))
    elif attack != "none":
        attackers = [asyncio.create_task(holder(port, stop_at, attack)) for _ in range(connections)]
        await asyncio.sleep(min(1.0, seconds / 4))  # let the attack take its places first
    answered, attempted, latencies = await peer(port, path, stop_at, interval)
    for task in attackers:
        task.cancel()
    await asyncio.gather(*attackers, return_exceptions=True)
    latencies.sort()
    p50 = latencies[len(latencies) // 2] if latencies else 0
    peak = latencies[-1] if latencies else 0
    share = 100.0 * answered / attempted if attempted else 0
    print(f"attack={attack} answered={answered} attempted={attempted} share={share:.1f} "
          f"p50_ms={p50:.1f} max_ms={peak:.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--path", default="/kestro/remote/info?deviceId=availability-peer")
    parser.add_argument("--attack", choices=["none", "resets", "idle-tcp", "idle-tls", "slowloris"])
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--interval", type=float, default=0.2)
    parser.add_argument("--connections", type=int, default=128)
    args = parser.parse_args()
    asyncio.run(run(args.port, args.path, args.attack, min(args.seconds, 300), args.interval,
                    min(args.connections, 512)))


if __name__ == "__main__":
    main()
