#!/usr/bin/env python3
"""natpmp_stub.py ADDRESS OUTSIDE: a NAT-PMP router on ADDRESS:5351 that grants every mapping asked
for and reports OUTSIDE as its outside address (a provider's NAT: 100.64.0.0/10); it prints each
request it answers. Ends when killed (the test ends it) or after 300 s."""
import select, socket, struct, sys, time

address, outside = sys.argv[1], sys.argv[2]
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind((address, 5351))
print("listening", flush=True)
start = time.monotonic()
while time.monotonic() - start < 300:
    ready, _, _ = select.select([sock], [], [], 1)
    if not ready:
        continue
    data, peer = sock.recvfrom(64)
    if len(data) < 2 or data[0] != 0:
        continue
    epoch = int(time.monotonic() - start)
    if data[1] == 0:
        sock.sendto(struct.pack("!BBHI4s", 0, 128, 0, epoch, socket.inet_aton(outside)), peer)
        print("address", flush=True)
    elif data[1] in (1, 2) and len(data) >= 12:
        internal, external, lifetime = struct.unpack("!HHI", data[4:12])
        sock.sendto(struct.pack("!BBHIHHI", 0, 128 + data[1], 0, epoch, internal, external or internal, lifetime), peer)
        print(f"map {internal} {external} {lifetime}", flush=True)
