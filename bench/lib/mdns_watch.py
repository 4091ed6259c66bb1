#!/usr/bin/env python3
"""Passive mDNS counter for the scale benchmark: joins 224.0.0.251:5353 on the interface that
holds --address (in a namespace of the benchmark's own, on the bridge the installations share)
and counts what goes over the link. It never sends a packet.

Prints "MDNS totals <JSON>" on SIGUSR1 and when it ends (SIGTERM, SIGINT or --seconds):
packets and bytes of queries and responses, questions by type, known answers carried in
queries, records in responses by type and section, goodbyes (TTL 0), truncated queries (more
known answers follow), the TTLs seen per record type, and the queries per sender.
Usage: mdns_watch.py --address A [--seconds 600]"""
import argparse, collections, json, signal, socket, struct, sys, time

TYPES = {1: "A", 12: "PTR", 16: "TXT", 28: "AAAA", 33: "SRV", 47: "NSEC", 255: "ANY"}


def skip_name(data, offset):
    while True:
        length = data[offset]
        if length == 0:
            return offset + 1
        if length & 0xC0 == 0xC0:
            return offset + 2
        offset += 1 + length


def read_name(data, offset, depth=0):
    labels = []
    while depth < 20:
        length = data[offset]
        if length == 0:
            break
        if length & 0xC0 == 0xC0:
            pointer = struct.unpack_from("!H", data, offset)[0] & 0x3FFF
            labels.append(read_name(data, pointer, depth + 1))
            break
        labels.append(data[offset + 1:offset + 1 + length].decode("utf-8", "replace"))
        offset += 1 + length
    return ".".join(labels)


class Counter:
    def __init__(self):
        self.started = time.monotonic()
        self.c = collections.Counter()
        self.questions = collections.Counter()
        self.question_names = collections.Counter()
        self.known = collections.Counter()
        self.answers = collections.Counter()
        self.ttls = collections.defaultdict(collections.Counter)
        self.senders = collections.Counter()
        self.by_sender = collections.defaultdict(collections.Counter)
        self.bad = 0

    def take(self, data, sender):
        try:
            _, flags, qd, an, ns, ar = struct.unpack_from("!6H", data, 0)
        except struct.error:
            self.bad += 1
            return
        response = bool(flags & 0x8000)
        kind = "response" if response else "query"
        self.c[kind + "_packets"] += 1
        self.c[kind + "_bytes"] += len(data)
        if not response:
            self.senders[sender] += 1
            if flags & 0x0200:
                self.c["truncated_queries"] += 1
        try:
            offset = 12
            for _ in range(qd):
                name = read_name(data, offset)
                offset = skip_name(data, offset)
                qtype, _ = struct.unpack_from("!HH", data, offset)
                offset += 4
                self.questions[TYPES.get(qtype, str(qtype))] += 1
                if not response:
                    self.by_sender[TYPES.get(qtype, str(qtype))][sender] += 1
                if qtype == 12:
                    self.question_names[name] += 1
            for section, count in (("an", an), ("ns", ns), ("ar", ar)):
                for _ in range(count):
                    offset = skip_name(data, offset)
                    rtype, _, ttl, rdlength = struct.unpack_from("!HHIH", data, offset)
                    offset += 10 + rdlength
                    name = TYPES.get(rtype, str(rtype))
                    if response:
                        self.answers[section + " " + name] += 1
                        self.ttls[name][ttl] += 1
                        if ttl == 0:
                            self.c["goodbye_records"] += 1
                    elif section == "an":
                        self.known[name] += 1
                    else:
                        self.c["query_%s_records" % section] += 1
        except (IndexError, struct.error):
            self.bad += 1

    def totals(self):
        queriers = sorted(self.senders.values())
        return {"seconds": round(time.monotonic() - self.started, 1), **self.c,
                "questions": dict(self.questions), "ptr_questions": dict(self.question_names.most_common(5)),
                "known_answers": dict(self.known), "response_records": dict(self.answers),
                "ttls": {k: dict(v.most_common(4)) for k, v in self.ttls.items()},
                "queriers": len(queriers),
                "queries_per_querier_median": queriers[len(queriers) // 2] if queriers else 0,
                "queries_per_querier_max": queriers[-1] if queriers else 0,
                # How many hosts asked each type, and the most any one host asked.
                "askers": {k: [len(v), max(v.values())] for k, v in self.by_sender.items()},
                "unparsed": self.bad}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--seconds", type=float, default=600)
    args = ap.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    sock.bind(("224.0.0.251", 5353))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton("224.0.0.251") + socket.inet_aton(args.address))
    sock.settimeout(0.2)
    counter = Counter()
    wanted = {"print": False, "stop": False}
    signal.signal(signal.SIGUSR1, lambda *_: wanted.update(print=True))
    signal.signal(signal.SIGTERM, lambda *_: wanted.update(stop=True))
    signal.signal(signal.SIGINT, lambda *_: wanted.update(stop=True))
    end = time.monotonic() + args.seconds
    print("MDNS ready", flush=True)
    while not wanted["stop"] and time.monotonic() < end:
        try:
            data, sender = sock.recvfrom(9000)
            counter.take(data, sender[0])
        except socket.timeout:
            pass
        except InterruptedError:
            pass
        if wanted["print"]:
            wanted["print"] = False
            print("MDNS totals " + json.dumps(counter.totals()), flush=True)
    print("MDNS totals " + json.dumps(counter.totals()), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
