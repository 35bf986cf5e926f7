"""Compares feature dumps of this engine and of Aravis (name, kind, access, value, range per line).

Usage: compare_dumps.py [--summary] WORK NAME...
For each NAME, WORK holds NAME.ours, NAME.ours.err and NAME.arv. Prints the differences per file;
with --summary, then the differences grouped by what differs, with counts and a few examples.
"""
import collections
import math
import sys


def read(path):
    features = {}
    with open(path, encoding="utf-8", errors="replace") as dump:
        for line in dump:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 4:
                features[fields[0]] = (fields[1:] + [""])[:4]
    return features


def same_number(kind, ours, theirs):
    if ours == theirs:
        return True
    if kind != "float":
        return False
    try:
        a, b = float(ours), float(theirs)
    except ValueError:
        return False
    if math.isnan(a) and math.isnan(b):
        return True
    return math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-12)


def same_range(kind, ours, theirs):
    """Ranges as min..max/inc; a bound that either side could not read ("E") is not compared."""
    if ours == theirs or not ours or not theirs:
        return True
    split = lambda text: text.replace("/", "..").split("..")
    return all(a == "E" or b == "E" or same_number(kind, a, b) for a, b in zip(split(ours), split(theirs)))


def differences(ours, theirs, load_error):
    """Yields (group, line) pairs; the group names what differs without the values."""
    if load_error:
        yield "ours does not load", f"ours does not load: {load_error}"
    if not theirs:
        yield "Aravis does not load", "Aravis lists no features (it did not load the description)"
    for feature in sorted(set(ours) | set(theirs)):
        if feature not in theirs:
            yield "only ours lists it", f"{feature}: only ours lists it ({' '.join(ours[feature][:3])})"
            continue
        if feature not in ours:
            yield "only Aravis lists it", f"{feature}: only Aravis lists it ({' '.join(theirs[feature][:3])})"
            continue
        (okind, oaccess, ovalue, orange), (tkind, taccess, tvalue, trange) = ours[feature], theirs[feature]
        if okind != tkind:
            yield f"kind {okind} / Aravis {tkind}", f"{feature}: kind {okind} / Aravis {tkind}"
        if oaccess != taccess:
            yield f"access {oaccess} / Aravis {taccess}", f"{feature}: access {oaccess} / Aravis {taccess}"
            continue
        if not same_number(okind, ovalue, tvalue):
            error = " (ours error)" if ovalue == "error" else " (Aravis error)" if tvalue == "error" else ""
            yield f"value of {okind}{error}", f"{feature}: value {ovalue!r} / Aravis {tvalue!r}"
        if not same_range(okind, orange, trange):
            yield f"range of {okind}", f"{feature}: range {orange} / Aravis {trange}"


def main():
    args = sys.argv[1:]
    summary = args[:1] == ["--summary"]
    if summary:
        args = args[1:]
    work, names = args[0], args[1:]
    groups = collections.defaultdict(list)
    for name in names:
        ours, theirs = read(f"{work}/{name}.ours"), read(f"{work}/{name}.arv")
        with open(f"{work}/{name}.ours.err", encoding="utf-8", errors="replace") as errors:
            load_error = errors.read().strip()
        found = list(differences(ours, theirs, load_error))
        print(f"{name}: {len(ours)} features, {len(found)} differences")
        for group, line in found:
            print(f"  {line}")
            groups[group].append(f"{name.rsplit('.', 1)[0]}:{line.split(':', 1)[0]}")
    if summary:
        total = sum(len(found) for found in groups.values())
        print(f"\nSummary: {total} differences in {len(names)} files")
        for group, found in sorted(groups.items(), key=lambda item: -len(item[1])):
            print(f"  {len(found):5d}  {group}  (e.g. {', '.join(found[:3])})")


if __name__ == "__main__":
    main()
