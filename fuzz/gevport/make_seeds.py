#!/usr/bin/env python3
"""Writes a seed corpus for gvcp_reply_fuzz into a folder (never into the source tree).

The seeds are the answers the port's tests send: acknowledges of every command with success and
error statuses, pending acknowledges, stale ids, cut and padded datagrams, discovery records.

    make_seeds.py <output folder>
"""
import os
import struct
import sys


def ack(status, message, ack_id, payload=b''):
    return struct.pack('>HHHH', status, message, len(payload), ack_id) + payload


def seed(request_id, command, units, datagram):
    return struct.pack('>HB', request_id, (units - 1) << 2 | command) + datagram


def discovery_record():
    record = bytearray(248)
    struct.pack_into('>HHI', record, 0, 2, 1, 0x80000001)
    struct.pack_into('>HI', record, 10, 0x000F, 0x31021A7C)
    struct.pack_into('>I', record, 36, 0xC0A80114)
    struct.pack_into('>I', record, 52, 0xFFFFFF00)
    struct.pack_into('>I', record, 68, 0xC0A80101)
    for offset, text in ((72, b'V' * 32), (104, b'Model'), (136, b'1.2.3'), (168, b'info'),
                         (216, b'SN0123456789ABCD'), (232, b'left')):
        record[offset:offset + len(text)] = text
    return bytes(record)


def seeds():
    rid = 0x1234
    yield seed(rid, 0, 1, ack(0, 0x81, rid, b'\xca\xfe\x00\x01'))
    yield seed(rid, 0, 4, ack(0, 0x81, rid, bytes(range(16))))
    yield seed(rid, 0, 4, ack(0x8003, 0x81, rid, bytes(8)))
    yield seed(rid, 0, 1, ack(0, 0x81, rid - 1, b'\xde\xad\x00\x01'))
    yield seed(rid, 0, 1, ack(0, 0x89, rid, struct.pack('>HH', 0, 250)))
    yield seed(rid, 0, 1, ack(0, 0x83, rid, struct.pack('>HH', 0, 1)))
    yield seed(rid, 0, 1, ack(0, 0x81, rid))
    yield seed(rid, 0, 1, ack(0, 0x81, rid, b'\x01\x02\x03\x04')[:10])
    yield seed(rid, 0, 1, b'\x01\x02\x03')
    yield seed(rid, 1, 2, ack(0, 0x83, rid, struct.pack('>HH', 0, 2)))
    yield seed(rid, 1, 4, ack(0x8004, 0x83, rid, struct.pack('>HH', 0, 2)))
    yield seed(rid, 2, 8, ack(0, 0x85, rid, struct.pack('>I', 0x200) + bytes(range(32))))
    yield seed(rid, 2, 8, ack(0x8003, 0x85, rid))
    yield seed(rid, 3, 8, ack(0, 0x87, rid, struct.pack('>HH', 0, 32)))
    padded = ack(0, 0x83, rid, struct.pack('>HH', 0, 1)) + b'\xee' * 10
    yield seed(rid, 1, 1, padded)
    yield seed(5, 0, 1, ack(0, 0x03, 5, discovery_record()))
    yield seed(5, 0, 1, ack(0, 0x03, 5, discovery_record()[:110]))
    yield seed(5, 0, 1, ack(0x8FFF, 0x03, 5, discovery_record()))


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
