#!/usr/bin/env python3
"""Writes seed corpora for the persistence fuzz targets into a folder (never into the source tree):
names/ for record_name_fuzz (a record name, a tab, a value) and files/ for settings_file_fuzz.
The seeds are the cases of the persistence tests.

    make_seeds.py <output folder>
"""
import os
import sys

NAMES = [
    'Gain', '', 'Gain[Mode:Fast]', 'Gain[Mode:Fast][Line:2]', 'Gain[Line:2][Mode:Slow]', '[A:1]',
    'Gain[A:1:2:]', 'Gain[A]', 'Gain[:v]', 'Gain[]A:1]', 'Gain[[A:1]', 'Gain[A:1]]', 'Gain x[A:1] y[B:2]',
    'Gain[A:1', 'Gain[A:1][B:2', 'Gain[Mode:Fast]x', 'Nope[Mode:Fast]', 'Device', 'Gain[Device:1]',
    'Gain[Nope:1]', 'ReadOnly', 'Gain[Mode:Medium]', 'Gain' + '[' * 64, 'Gain[Line:1]' + ']' * 64,
]
VALUES = ['1', '2.5', '-1e300', 'ten', 'Fast', '', 'x' * 80, 'nan', '0x10']

FILES = [
    b'A\t1\nB\t2\n', b'', b'A\t1\r\nB\t2\r\n', b'\xef\xbb\xbfA\t1\nB\t2\n', b'\nA\t1\n\n\r\nB\t2',
    b'A\t1\tmore\n', b'N\\tame\\\\\tv\n', b'A\t1\nno tab here\nB\t2\n', b'A\t1\nB\t2\x00x\nB\t2\n',
    b'A\t1\nB\t2\nC\tvalue\\', b'A\t\\x4\nB\t2\n', b'A\t1\nB\t\\xZZ\n', b'A\t\\q\nB\t2\nC\t\\\x01\n',
    b'Tab\ta\\tb\nBreaks\tone\\ntwo\\r\\n\nNul\ta\\x00b\nUtf8\tgr\xc3\xbc\xc3\x9fe \xe2\x9c\x93\n',
    b'NotUtf8\t\\xFF\\xC3\nOverlong\t\\xC0\\xAF\n', b'Huge\t' + b'7' * 200 + b'\nB\t2\n',
    b'Gain[GainSelector:Red][LineSelector:0]\t100\nGainSelector\tBlue\n',
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    names = os.path.join(sys.argv[1], 'names')
    files = os.path.join(sys.argv[1], 'files')
    os.makedirs(names, exist_ok=True)
    os.makedirs(files, exist_ok=True)
    for i, name in enumerate(NAMES):
        with open(os.path.join(names, 'seed%03d' % i), 'w') as out:
            out.write(name + '\t' + VALUES[i % len(VALUES)])
    for i, text in enumerate(FILES):
        with open(os.path.join(files, 'seed%03d' % i), 'wb') as out:
            out.write(text)


if __name__ == '__main__':
    main()
