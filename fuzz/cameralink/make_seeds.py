#!/usr/bin/env python3
"""Writes a seed corpus for cameralink_ack_fuzz into a folder (never into the source tree).

Each seed is the three control bytes of the fuzz target (largest packet, chunk size, command)
followed by what the simulated camera of the tests answers: acknowledges of the first request
id, a pending acknowledge before one, acknowledges with error status, of another request id,
with a wrong checksum, cut in half, and behind garbage.

    make_seeds.py <output folder>
"""
import os
import sys


def checksum(data):
    total = 0
    for i in range(0, len(data), 2):
        total += data[i] << 8 | (data[i + 1] if i + 1 < len(data) else 0)
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def packet(command, request, scd=b'', status=0, channel=0):
    ccd = channel.to_bytes(2, 'big') + status.to_bytes(2, 'big') + command.to_bytes(2, 'big') + \
        len(scd).to_bytes(2, 'big') + request.to_bytes(2, 'big')
    return b'\x01\x00' + checksum(ccd).to_bytes(2, 'big') + checksum(ccd + scd).to_bytes(2, 'big') + ccd + scd


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    read_ack = packet(0x0801, 1, bytes(range(4)))
    write_ack = packet(0x0803, 1, b'\x00\x00\x00\x08')
    pending = packet(0x0805, 1, b'\x00\x00\x00\x20')
    damaged = bytearray(read_ack)
    damaged[-1] ^= 1
    seeds = {
        'read': b'\x04\xff\x00' + read_ack,
        'read_bytewise': b'\x04\x00\x00' + read_ack,
        'write': b'\x04\xff\x81' + write_ack,
        'pending': b'\x04\xff\x00' + pending + read_ack,
        'status': b'\x04\xff\x00' + packet(0x0801, 1, status=0x8003),
        'other_id': b'\x04\xff\x00' + packet(0x0801, 9, bytes(4)) + read_ack,
        'wrong_checksum': b'\x04\xff\x00' + bytes(damaged) + read_ack,
        'half': b'\x04\xff\x00' + read_ack[:10],
        'garbage': b'\x04\x10\x00' + bytes((i * 37 + 1) & 0xFF for i in range(200)) + read_ack,
        'event': b'\x04\xff\x00' + packet(0x0C00, 1, bytes(8)) + packet(0x0801, 1, bytes(4), channel=1) + read_ack,
        'split': b'\x00\xff\x08' + b''.join(packet(0x0801, r, bytes(4)) for r in range(1, 4)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
