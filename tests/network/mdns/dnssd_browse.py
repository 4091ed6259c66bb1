"""Browses for one DNS-SD service type with python-zeroconf (an mDNS stack of its own, no
daemon) and prints the first service found as JSON: name, port, addresses, TXT as a map and
the TXT strings in the order of the record's bytes."""
import json
import sys
import time

from zeroconf import IPVersion, ServiceBrowser, Zeroconf

service_type = sys.argv[1]
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 8.0

zc = Zeroconf(ip_version=IPVersion.V4Only)
found = []


class Listener:
    def add_service(self, zc, type_, name):
        found.append(name)

    def update_service(self, zc, type_, name):
        pass

    def remove_service(self, zc, type_, name):
        pass


browser = ServiceBrowser(zc, service_type, Listener())
result = {}


def wire_strings(text):
    """The TXT record's character strings as they stand in the packet, each a length byte and
    that many bytes."""
    strings = []
    at = 0
    while at < len(text):
        length = text[at]
        strings.append(text[at + 1 : at + 1 + length].decode())
        at += 1 + length
    return strings


deadline = time.monotonic() + limit
while not found and time.monotonic() < deadline:
    time.sleep(0.05)
if found:
    info = zc.get_service_info(service_type, found[0], timeout=3000)
    if info is not None:
        result = {
            "name": found[0],
            "port": info.port,
            "server": info.server,
            "addresses": info.parsed_addresses(),
            "txt": {k.decode(): (None if v is None else v.decode()) for k, v in info.properties.items()},
            "txtWire": wire_strings(info.text),
        }
browser.cancel()
zc.close()
print(json.dumps(result))
