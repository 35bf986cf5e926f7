#!/usr/bin/env python3
"""Writes a seed corpus for params_fuzz into a folder (never into the source tree).

Seeds are the engine's seeds (fuzz/engine/make_seeds.py) with a category tree over their nodes,
and small category graphs of the shapes the parameter array walks: diamonds, chains (one of them
too deep), loops, features listed twice, factory features and TLParamsLocked outside the tree.

    make_seeds.py <output folder> [<folder of real descriptions>]
"""
import importlib.util
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('engine_seeds', os.path.join(HERE, '..', 'engine', 'make_seeds.py'))
engine = importlib.util.module_from_spec(spec)
spec.loader.exec_module(engine)

NAME = re.compile(r'<(\w+) Name="([^"]+)"')


def with_tree(body, rng):
    """Root lists the body's features, some through a sub-category and some twice."""
    names = [n for kind, n in NAME.findall(body) if kind not in ('EnumEntry', 'StructEntry', 'Port', 'Category')]
    if not names or '<Category Name="Root"' in body:
        return body
    rng.shuffle(names)
    half = len(names) // 2
    root = ''.join('<pFeature>%s</pFeature>' % n for n in names[:half]) + '<pFeature>Sub</pFeature>'
    sub = ''.join('<pFeature>%s</pFeature>' % n for n in names[half:] + names[:1])
    return body + '<Category Name="Root">%s</Category><Category Name="Sub">%s</Category>' % (root, sub)


def category(name, features):
    return '<Category Name="%s">%s</Category>' % (name, ''.join('<pFeature>%s</pFeature>' % f for f in features))


def integer(name):
    return '<Integer Name="%s"><Value>1</Value></Integer>' % name


def graphs():
    out = []
    # Diamond: every level doubles the paths to the bottom.
    levels = 6
    parts = [category('Root', ['A1', 'B1'])]
    for i in range(1, levels + 1):
        below = ['A%d' % (i + 1), 'B%d' % (i + 1)] if i < levels else ['Leaf']
        parts += [category('A%d' % i, ['F%d' % i] + below), category('B%d' % i, below + ['F%d' % i]), integer('F%d' % i)]
    out.append(''.join(parts) + integer('Leaf'))
    # Chain that lists Root again at its end, and a category that lists itself.
    parts = [category('Root', ['C1'])] + [category('C%d' % i, ['C%d' % (i + 1), 'G%d' % i]) for i in range(1, 8)]
    parts += [category('C8', ['Root', 'C8', 'G1'])] + [integer('G%d' % i) for i in range(1, 8)]
    out.append(''.join(parts))
    # A chain just deeper than the walk accepts (256 levels).
    out.append(category('Root', ['D1']) + ''.join(category('D%d' % i, ['D%d' % (i + 1)]) for i in range(1, 260))
               + category('D260', ['G1']) + integer('G1'))
    # Factory mode's vendor, factory features outside the tree, TLParamsLocked outside the tree,
    # a feature that is not implemented and an enumeration with an entry that is not.
    out.append(category('Root', ['Width', 'Mode', 'Hidden']) + integer('Width') + integer('TLParamsLocked')
               + '<String Name="DeviceVendorName"><Value>QEL Imaging</Value></String>'
               + '<Command Name="FactoryReset"><pValue>Width</pValue><CommandValue>1</CommandValue></Command>'
               + '<Integer Name="Hidden"><pIsImplemented>Zero</pIsImplemented><Value>1</Value></Integer>'
               + integer('Zero').replace('>1<', '>0<')
               + '<Enumeration Name="Mode"><EnumEntry Name="EnumEntry_Mode_Off"><Value>0</Value></EnumEntry>'
               '<EnumEntry Name="EnumEntry_Mode_On"><pIsImplemented>Zero</pIsImplemented><Value>1</Value></EnumEntry>'
               '<pValue>Width</pValue></Enumeration>')
    # Selector and the feature it selects, a string and a register through the port.
    out.append(category('Root', ['GainSelector', 'Gain', 'UserName', 'Lut'])
               + '<Enumeration Name="GainSelector"><pSelected>Gain</pSelected><EnumEntry Name="EnumEntry_GainSelector_All">'
               '<Value>0</Value></EnumEntry><pValue>Sel</pValue></Enumeration>'
               + '<IntReg Name="Sel">' + engine.REG.format(a=0, l=4) + '</IntReg>'
               + '<IntReg Name="Gain">' + engine.REG.format(a=4, l=4) + '<pIndex Offset="4">Sel</pIndex></IntReg>'
               + '<StringReg Name="UserName">' + engine.REG.format(a=16, l=8) + '</StringReg>'
               + '<Register Name="Lut">' + engine.REG.format(a=32, l=8) + '</Register>')
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    rng = random.Random(1)
    bodies = graphs() + [with_tree(b, rng) for b in engine.HAND_WRITTEN]
    for path in engine.corpus_files(sys.argv[2] if len(sys.argv) > 2 else None):
        bodies += [with_tree(b, rng) for b in engine.pieces(path, 25, rng)]
    for i, body in enumerate(bodies):
        with open(os.path.join(target, 'seed%03d.xml' % i), 'w', encoding='utf-8') as f:
            f.write(engine.HEAD + body + '\n' + engine.TAIL)
    print('%d seeds in %s' % (len(bodies), target))


if __name__ == '__main__':
    main()
