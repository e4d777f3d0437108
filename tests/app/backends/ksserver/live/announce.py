#!/usr/bin/python3
"""Announces one KS Server by DNS-SD on the given interface address with python3-zeroconf, until
the stop file appears; then says goodbye and ends."""
import os
import socket
import sys
import time

from zeroconf import IPVersion, ServiceInfo, Zeroconf

address, stop_file = sys.argv[1], sys.argv[2]
key = "0123456789ABCDEF" * 4  # in capitals: the browser lower-cases it
info = ServiceInfo(
    "_ksserver._tcp.local.",
    "Den Server._ksserver._tcp.local.",
    addresses=[socket.inet_aton(address)],
    port=3650,
    properties={"id": key, "name": "Den"},
    server="den-host.local.",
)
zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
zc.register_service(info)
print("announced", flush=True)
try:
    while not os.path.exists(stop_file):
        time.sleep(0.1)
finally:
    zc.unregister_service(info)
    zc.close()
