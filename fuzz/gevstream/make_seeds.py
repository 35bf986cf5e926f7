#!/usr/bin/env python3
"""Writes a seed corpus for gvsp_receiver_fuzz into a folder (never into the source tree).

Each seed is the receiver's settings and a run of datagrams as a camera sends them: whole frames
with standard and extended ids, packets lost, out of order, twice and resent, a trailer with fewer
lines, an interleaved next frame, block ids going round, packets from elsewhere, cut datagrams
and error statuses; some of them as IPv4 packets from a packet socket's ring, with fragments and
datagrams to other ports among them.

    make_seeds.py <output folder>
"""
import os
import struct
import sys

LEADER, TRAILER, PAYLOAD = 1, 2, 3
MONO8 = 0x01080001


CAMERA, SOURCE_PORT, STREAM_PORT = 0x7F000001, 20202, 50000


def settings(extended=False, resend=True, source_port=True, packet_size=576, buffer_size=4096,
             buffers=4, frame_timeout=50, ring=False):
    flags = extended | resend << 1 | source_port << 2 | ring << 3
    return struct.pack('>BH', flags, packet_size - 64) + struct.pack('>I', buffer_size - 1)[1:] + \
        bytes([(buffers - 2) | 0x10, frame_timeout - 1])


def header(block, packet, fmt, extended=False, status=0, resent=False):
    if extended:
        return struct.pack('>HHB3xQI', status, 1 if resent else 0, 0x80 | fmt, block, packet)
    return struct.pack('>HHI', status, block, fmt << 24 | packet)


def leader(width, height, timestamp=0x123456789):
    return struct.pack('>HHQIIIIIHH', 0, 1, timestamp, MONO8, width, height, 0, 0, 0, 0)


def trailer(lines):
    return struct.pack('>HHI', 0, 1, lines)


def record(datagram, elapsed=0, elsewhere=False, last=False):
    control = min(elapsed, 63) | (0x40 if elsewhere else 0) | (0x80 if last else 0)
    return struct.pack('>BH', control, len(datagram)) + datagram


def frame(block, width=64, height=32, extended=False, payload=512, drop=(), order=None,
          resend=(), lines=None):
    """The records of one frame; data packets carry payload bytes each but the last."""
    size = width * height
    count = (size + payload - 1) // payload
    packets = [(0, header(block, 0, LEADER, extended) + leader(width, height))]
    for number in range(1, count + 1):
        chunk = bytes((block + number + i) % 251 for i in range(min(payload, size - (number - 1) * payload)))
        packets.append((number, header(block, number, PAYLOAD, extended) + chunk))
    packets.append((count + 1, header(block, count + 1, TRAILER, extended) +
                    trailer(height if lines is None else lines)))
    if order:
        packets = [packets[i] for i in order]
    records = [record(datagram, elapsed=1) for number, datagram in packets if number not in drop]
    for number in resend:
        datagram = dict(packets)[number]
        records.append(record(header(block, number, PAYLOAD, extended, resent=True) +
                              datagram[20 if extended else 8:], elapsed=5, last=True))
    return b''.join(records)


def ip_udp(datagram, source=CAMERA, destination_port=STREAM_PORT, fragment=0x4000, options=b''):
    """A datagram from the camera's stream port in its UDP and IPv4 headers."""
    ip = 20 + len(options)
    udp = struct.pack('>HHHH', SOURCE_PORT, destination_port, 8 + len(datagram), 0)
    return struct.pack('>BBHHHBBHII', 0x40 | ip // 4, 0, ip + len(udp) + len(datagram), 0, fragment, 64, 17, 0,
                       source, CAMERA) + options + udp + datagram


def ring(seed):
    """The same seed with its datagrams as the packet ring hands them over."""
    out = bytearray(seed[:8])
    out[0] |= 8
    at = 8
    while at + 3 <= len(seed):
        control, length = seed[at], struct.unpack('>H', seed[at + 1:at + 3])[0]
        datagram = seed[at + 3:at + 3 + length]
        at += 3 + length
        out += record(ip_udp(datagram, source=CAMERA + 1 if control & 0x40 else CAMERA), control & 0x3F,
                      last=bool(control & 0x80))
    return bytes(out)


def payload_of(extended, packet_size=576):
    return packet_size - 28 - (20 if extended else 8)


def seeds():
    standard = payload_of(False)
    yield settings() + frame(1, payload=standard) + frame(2, payload=standard)
    yield settings(extended=True) + frame(7, extended=True, payload=payload_of(True)) + \
        frame(8, extended=True, payload=payload_of(True))
    yield settings() + frame(1, payload=standard, drop=(2,)) + record(b'', elapsed=63, last=True) + \
        frame(2, payload=standard)
    yield settings() + frame(3, payload=standard, drop=(2,), resend=(2,))
    yield settings() + frame(4, payload=standard, order=[0, 2, 1, 3, 1, 4, 5])
    yield settings() + frame(5, payload=standard, lines=10)
    yield settings() + frame(65535, payload=standard) + frame(1, payload=standard)
    yield settings(source_port=False) + record(header(9, 1, PAYLOAD) + bytes(64), elsewhere=True) + \
        frame(9, payload=standard)
    yield settings(resend=False, buffers=2) + frame(10, payload=standard, drop=(0,)) + \
        frame(11, payload=standard, drop=(4,))
    yield settings() + record(header(12, 0, LEADER)[:6]) + record(header(12, 1, PAYLOAD) + bytes(2000)) + \
        record(header(12, 1, PAYLOAD, status=0x800C)) + frame(12, payload=standard)
    # Two frames interleaved, and the next one starting before the first ends.
    yield settings(buffers=8) + frame(20, payload=standard, drop=(3, 4)) + frame(21, payload=standard) + \
        frame(20, payload=standard, order=[3, 4])
    yield settings(packet_size=9000, buffer_size=65536) + frame(30, width=256, height=256, payload=payload_of(False, 9000))
    yield settings(extended=True) + frame(40, payload=standard)
    first = settings() + frame(1, payload=standard, drop=(2,), resend=(2,))
    yield ring(first)
    yield ring(settings(extended=True) + frame(7, extended=True, payload=payload_of(True)))
    # A fragment, a datagram to another port and one with IP options among a frame's packets.
    data = header(50, 1, PAYLOAD) + bytes(standard)
    yield settings(ring=True) + record(ip_udp(data, fragment=0x2000)) + record(ip_udp(data, destination_port=9)) + \
        record(ip_udp(data, options=bytes(8))) + ring(settings() + frame(50, payload=standard))[8:]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for number, data in enumerate(seeds()):
        with open(os.path.join(folder, 'seed%02d' % number), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
