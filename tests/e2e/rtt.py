#!/usr/bin/env python3
"""The round trip of a UDP link, for the network tests.

  rtt.py echo ADDRESS PORT SECONDS     -> answers every datagram at ADDRESS:PORT until SECONDS pass in
                                          silence; prints "ready" once it listens
  rtt.py ask ADDRESS PORT COUNT [WAIT] -> once one datagram has come back from an echo there (tried
                                          every 0.2 s for WAIT seconds, 10 unless told: the link may be
                                          starting), the median round trip in ms of COUNT datagrams;
                                          "none" when none came back
"""
import socket, sys, time, statistics
mode, addr, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
if mode == "echo":
    s.bind((addr, port)); s.settimeout(float(sys.argv[4]))
    print("ready", flush=True)
    try:
        while True:
            d, a = s.recvfrom(64); s.sendto(d, a)
    except socket.timeout:
        pass
else:
    wait = float(sys.argv[5]) if len(sys.argv) > 5 else 10.0
    # 1. The link is up: an answer to any of the datagrams "w0", "w1", ... sent meanwhile.
    s.settimeout(0.2); deadline = time.monotonic() + wait; up = False; i = 0
    while not up and time.monotonic() < deadline:
        s.sendto(b"w%d" % i, (addr, port)); i += 1
        try:
            while not s.recv(64).startswith(b"w"): pass
            up = True
        except socket.timeout:
            pass
    if not up:
        print("none")
        sys.exit(0)
    # 2. The round trips, late answers to the datagrams of step 1 left aside.
    s.settimeout(0.5); times = []
    for i in range(int(sys.argv[4])):
        t = time.monotonic(); s.sendto(b"%d" % i, (addr, port))
        try:
            while s.recv(64) != b"%d" % i: pass
            times.append((time.monotonic() - t) * 1000)
        except socket.timeout:
            pass
        time.sleep(0.02)
    print(f"{statistics.median(times):.1f}" if times else "none")
