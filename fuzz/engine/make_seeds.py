#!/usr/bin/env python3
"""Writes a seed corpus for engine_fuzz into a folder (never into the source tree).

Seeds are small hand-written descriptions and, when a folder of real descriptions is given,
pieces cut from them: one node with every node it refers to, at most a few dozen nodes each.

    make_seeds.py <output folder> [<folder of real descriptions>]
"""
import os
import random
import re
import sys
import xml.etree.ElementTree as ET

HEAD = ('<?xml version="1.0" encoding="utf-8"?>\n<RegisterDescription ModelName="Seed" VendorName="Lx" '
        'StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" '
        'MajorVersion="1" MinorVersion="0" SubMinorVersion="0" ProductGuid="0" VersionGuid="0" '
        'xmlns="http://www.genicam.org/GenApi/Version_1_1">\n<Port Name="Device"/>\n')
TAIL = '</RegisterDescription>\n'
REG = '<Address>{a}</Address><Length>{l}</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>'

HAND_WRITTEN = [
    '<IntReg Name="R">' + REG.format(a=0, l=4) + '<Sign>Signed</Sign><Endianess>BigEndian</Endianess></IntReg>',
    '<MaskedIntReg Name="M">' + REG.format(a=4, l=4) + '<LSB>3</LSB><MSB>9</MSB></MaskedIntReg>',
    '<StructReg Comment="S">' + REG.format(a=8, l=4) + '<StructEntry Name="A"><Bit>1</Bit></StructEntry>'
    '<StructEntry Name="B"><LSB>8</LSB><MSB>15</MSB></StructEntry></StructReg>',
    '<FloatReg Name="F">' + REG.format(a=16, l=8) + '<DisplayNotation>Fixed</DisplayNotation></FloatReg>',
    '<StringReg Name="T">' + REG.format(a=32, l=16) + '</StringReg>',
    '<Integer Name="Sel"><Value>1</Value></Integer><IntReg Name="X"><Address>0x100</Address>'
    '<pIndex Offset="4">Sel</pIndex><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>',
    '<Integer Name="W"><pValue>R</pValue><Min>0</Min><Max>100</Max><Inc>2</Inc></Integer>'
    '<IntReg Name="R">' + REG.format(a=0, l=2) + '</IntReg>',
    '<Integer Name="A"><Value>3</Value></Integer><IntSwissKnife Name="K"><pVariable Name="A">A</pVariable>'
    '<Constant Name="C">2</Constant><Expression Name="E">A*C</Expression><Formula>E + A.Max</Formula></IntSwissKnife>',
    '<IntReg Name="Raw">' + REG.format(a=0, l=2) + '</IntReg><Converter Name="C"><FormulaTo>FROM*10</FormulaTo>'
    '<FormulaFrom>TO/10</FormulaFrom><pValue>Raw</pValue><Slope>Increasing</Slope></Converter>',
    '<Enumeration Name="E"><EnumEntry Name="Off"><Value>0</Value></EnumEntry><EnumEntry Name="On"><Value>1</Value>'
    '<pIsAvailable>Av</pIsAvailable></EnumEntry><pValue>R</pValue></Enumeration><Integer Name="Av"><Value>1</Value>'
    '</Integer><IntReg Name="R">' + REG.format(a=0, l=4) + '</IntReg>',
    '<Boolean Name="B"><pValue>R</pValue><OnValue>5</OnValue><OffValue>2</OffValue></Boolean>'
    '<Command Name="Go"><pValue>R</pValue><CommandValue>1</CommandValue></Command>'
    '<IntReg Name="R">' + REG.format(a=0, l=4) + '<Cachable>NoCache</Cachable><PollingTime>10</PollingTime></IntReg>',
    '<Integer Name="L"><Value>4</Value></Integer><Register Name="G"><Address>0</Address><pLength>L</pLength>'
    '<AccessMode>RW</AccessMode><pPort>Device</pPort></Register><String Name="S"><Value>x</Value></String>',
    '<Group Comment="g"><Category Name="Root"><pFeature>I</pFeature></Category><Integer Name="I"><Value>1</Value>'
    '<pIsLocked>I</pIsLocked><ImposedAccessMode>RO</ImposedAccessMode></Integer></Group>',
]


KINDS = {'Node', 'Category', 'Integer', 'IntReg', 'MaskedIntReg', 'Float', 'FloatReg', 'Converter',
         'IntConverter', 'SwissKnife', 'IntSwissKnife', 'Enumeration', 'Boolean', 'Command', 'String',
         'StringReg', 'Register', 'Port', 'ConfRom', 'TextDesc', 'IntKey', 'AdvFeatureLock', 'SmartFeature'}


def local(tag):
    return tag.rsplit('}', 1)[-1]


def strip(element):
    element.tag = local(element.tag)
    for child in element:
        strip(child)


def references(element, names):
    found = set()
    for inner in element.iter():
        tag = local(inner.tag)
        text = (inner.text or '').strip()
        if tag.startswith('p') and text in names:
            found.add(text)
        for key, value in inner.attrib.items():
            if key.startswith('p') and value in names:
                found.add(value)
    return found


def pieces(path, count, rng):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return []
    strip(root)
    nodes = {}
    for element in root.iter():
        name = element.attrib.get('Name')
        if name and element.tag in KINDS:
            nodes.setdefault(name, element)
        if element.tag == 'StructReg':
            for entry in element.findall('StructEntry'):
                nodes.setdefault(entry.attrib.get('Name', ''), element)
    names = set(nodes)
    out = []
    candidates = [n for n, e in nodes.items() if e.tag != 'Category' and e.tag != 'Port']
    rng.shuffle(candidates)
    for start in candidates:
        chosen, todo = [], [start]
        while todo and len(chosen) <= 40:
            name = todo.pop()
            if name in chosen:
                continue
            chosen.append(name)
            todo.extend(references(nodes[name], names) - set(chosen))
        if todo or len(chosen) > 40:
            continue
        elements = []
        for n in chosen:
            if nodes[n] not in elements and (nodes[n].tag != 'Port' or n != 'Device'):
                elements.append(nodes[n])
        body = ''.join(ET.tostring(e, encoding='unicode') for e in elements)
        body = re.sub(r'\s+xmlns(:\w+)?="[^"]*"', '', body)
        out.append(body)
        if len(out) >= count:
            break
    return out


def corpus_files(folder):
    """The descriptions in folder, sorted; none (with a note) when the folder is absent, as on a
    clone without the real descriptions beside it."""
    if folder is None:
        return []
    if not os.path.isdir(folder):
        print('no corpus at %s: seeds without real descriptions' % folder, file=sys.stderr)
        return []
    return [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.endswith('.xml')]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    bodies = list(HAND_WRITTEN)
    rng = random.Random(1)
    for path in corpus_files(sys.argv[2] if len(sys.argv) > 2 else None):
        bodies += pieces(path, 25, rng)
    for i, body in enumerate(bodies):
        with open(os.path.join(target, 'seed%03d.xml' % i), 'w', encoding='utf-8') as f:
            f.write(HEAD + body + '\n' + TAIL)
    print('%d seeds in %s' % (len(bodies), target))


if __name__ == '__main__':
    main()
