"""Compares two feature dumps (name, kind, access, value per line) and prints the differences."""
import math
import sys


def read(path):
    features = {}
    with open(path, encoding="utf-8", errors="replace") as dump:
        for line in dump:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 4:
                features[fields[0]] = fields[1:]
    return features


def same_value(kind, ours, theirs):
    if ours == theirs:
        return True
    if kind == "float":
        try:
            a, b = float(ours), float(theirs)
        except ValueError:
            return False
        if math.isnan(a) and math.isnan(b):
            return True
        return math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-12)
    return False


def main():
    name, ours_path, theirs_path, error_path = sys.argv[1:5]
    ours, theirs = read(ours_path), read(theirs_path)
    with open(error_path, encoding="utf-8", errors="replace") as errors:
        load_error = errors.read().strip()
    differences = []
    if load_error:
        differences.append(f"  ours does not load: {load_error}")
    if not theirs:
        differences.append("  Aravis lists no features (it did not load the description)")
    for feature in sorted(set(ours) | set(theirs)):
        if feature not in theirs:
            differences.append(f"  {feature}: only ours lists it ({' '.join(ours[feature])})")
            continue
        if feature not in ours:
            differences.append(f"  {feature}: only Aravis lists it ({' '.join(theirs[feature])})")
            continue
        (okind, oaccess, ovalue), (tkind, taccess, tvalue) = ours[feature], theirs[feature]
        if okind != tkind:
            differences.append(f"  {feature}: kind {okind} / Aravis {tkind}")
        if oaccess != taccess:
            differences.append(f"  {feature}: access {oaccess} / Aravis {taccess}")
        elif not same_value(okind, ovalue, tvalue):
            differences.append(f"  {feature}: value {ovalue!r} / Aravis {tvalue!r}")
    print(f"{name}: {len(ours)} features, {len(differences)} differences")
    for line in differences:
        print(line)


if __name__ == "__main__":
    main()
