#!/usr/bin/env python3
"""The round trip of a UDP link, for the network tests.

  rtt.py echo ADDRESS PORT SECONDS -> answers every datagram at ADDRESS:PORT until SECONDS pass in silence
  rtt.py ask ADDRESS PORT COUNT    -> the median round trip in ms of COUNT datagrams to an echo there,
                                      "none" when none came back
"""
import socket, sys, time, statistics
mode, addr, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
if mode == "echo":
    s.bind((addr, port)); s.settimeout(float(sys.argv[4]))
    try:
        while True:
            d, a = s.recvfrom(64); s.sendto(d, a)
    except socket.timeout:
        pass
else:
    s.settimeout(1.0); times = []
    for i in range(int(sys.argv[4])):
        t = time.monotonic(); s.sendto(b"%d" % i, (addr, port))
        try:
            while s.recv(64) != b"%d" % i: pass
            times.append((time.monotonic() - t) * 1000)
        except socket.timeout:
            pass
        time.sleep(0.05)
    print(f"{statistics.median(times):.1f}" if times else "none")
