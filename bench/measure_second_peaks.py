#!/usr/bin/env python3
"""Measures how many bases keep a second base under candidate rules.

    measure_second_peaks.py PROJECT...

For every read of each project the PHD and POLY files are read as duskmar
loads them (a second base equal to the call, or whose mirror image of the
called peak falls on or beyond a neighbouring call, is none), and the bases
are counted in two groups:

- clean: bases of quality 50 or more of reads that carry no indel (the
  truth.tsv of make_indel_project.py; a project without it counts as clean
  throughout, e.g. the plain conversion of the real traces);
- mixed: bases of carrier reads from 3 to 80 bases behind the indel, where
  two alleles run shifted against each other, counted when the second
  allele's base differs from the call (only there can a second peak show).

For each rule the share of bases left with a second base is printed; for the
mixed group also the share whose second base is the second allele's base.
"""

import os
import sys

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}
CHANNEL = {"A": 0, "C": 1, "G": 2, "T": 3}
CLEAN_QUALITY = 50


def read_phd(path):
    rows = []
    inside = False
    with open(path) as f:
        for line in f:
            if line.startswith("BEGIN_DNA"):
                inside = True
            elif line.startswith("END_DNA"):
                break
            elif inside and line.strip():
                w = line.split()
                rows.append((w[0], int(w[1]), int(w[2])))
    return rows


def read_poly(path):
    rows = {}
    with open(path) as f:
        next(f)
        for line in f:
            w = line.split()
            if len(w) < 12:
                continue
            rows[int(w[1])] = (int(w[2]), w[4].upper(), int(w[5]), int(w[6]), [float(v) for v in w[8:12]])
    return rows


def loaded_bases(phd, poly):
    """Per base in read order: call, quality, second base, heights, area ratio."""
    out = []
    n = len(phd)
    for i, (call, q, peak) in enumerate(phd):
        row = poly.get(peak)
        if row is None:
            out.append((call, q, "N", [0, 0, 0, 0], 0.0))
            continue
        called_area, second, second_pos, second_area, heights = row
        if second == call:
            second = "N"
        elif second != "N":
            before = phd[i - 1][2] if i > 0 else 0
            after = phd[i + 1][2] if i + 1 < n else 1 << 30
            mirrored = 2 * second_pos - peak
            if not (before < mirrored < after):
                second = "N"
        ratio = second_area / called_area if second != "N" and called_area else 0.0
        out.append((call, q, second, heights, ratio))
    return out


def height_ratio(base):
    """Second peak's height over the called peak's (the loaded heights)."""
    call, _, second, heights, _ = base
    if call not in CHANNEL or second not in CHANNEL:
        return 0.0
    return heights[CHANNEL[second]] / heights[CHANNEL[call]] if heights[CHANNEL[call]] else 0.0


RULES = [
    ("any second peak", lambda b: b[2] != "N"),
    ("area ratio > 0.20", lambda b: b[2] != "N" and b[4] > 0.20),
    ("area ratio > 0.25", lambda b: b[2] != "N" and b[4] > 0.25),
]
for t in (0.03, 0.05, 0.07, 0.10, 0.20, 0.30):
    RULES.append(("height ratio >= %.2f" % t, lambda b, t=t: b[2] != "N" and height_ratio(b) >= t))


def read_truth(root):
    truth = {"indels": {}, "reads": {}}
    path = os.path.join(root, "truth.tsv")
    if not os.path.exists(path):
        return truth
    with open(path) as f:
        for line in f:
            w = line.rstrip("\n").split("\t")
            if w[0] == "indel":
                truth["indels"][int(w[1])] = (w[2], int(w[3]))
            elif w[0] == "read" and w[3] != "-":
                truth["reads"][w[1]] = int(w[3])
    return truth


def consensus_of(root):
    """The consensus of the (single-contig) ACE file, or None."""
    edit = os.path.join(root, "edit_dir")
    if not os.path.isdir(edit):
        return None
    for name in sorted(os.listdir(edit)):
        if ".ace" in name:
            text = []
            with open(os.path.join(edit, name)) as f:
                on = False
                for line in f:
                    if line.startswith("CO "):
                        on = True
                        continue
                    if on:
                        if not line.strip():
                            break
                        text.append(line.strip())
            return "".join(text)
    return None


def second_allele_base(consensus, p, kind, k):
    """The second allele's base under consensus position p (1-based),
    behind the indel: k further on for a deletion, k back for a duplication."""
    q = p + k if kind == "del" else p - k
    return consensus[q - 1] if 1 <= q <= len(consensus) else "N"


def measure(roots):
    clean = [0] * len(RULES)
    clean_total = 0
    mixed = [0] * len(RULES)
    mixed_right = [0] * len(RULES)
    mixed_total = 0
    for root in roots:
        truth = read_truth(root)
        consensus = consensus_of(root)
        phd_dir = os.path.join(root, "phd_dir")
        for name in sorted(os.listdir(phd_dir)):
            read = name[: -len(".phd.1")]
            poly_path = os.path.join(root, "poly_dir", read + ".poly")
            if not os.path.exists(poly_path):
                continue
            bases = loaded_bases(read_phd(os.path.join(phd_dir, name)), read_poly(poly_path))
            n = len(bases)
            reverse = read.endswith("-rev")
            x = truth["reads"].get(read)
            if x is None:
                for b in bases:
                    if b[1] >= CLEAN_QUALITY and b[0] in CHANNEL:
                        clean_total += 1
                        for r, (_, rule) in enumerate(RULES):
                            clean[r] += rule(b)
                continue
            kind, k = truth["indels"][x]
            # A duplication shows two alleles only behind its second copy.
            first = x + 3 + (k if kind == "ins" else 0)
            for p in range(first, min(first + 78, len(consensus) + 1)):
                own = n + 1 - p if reverse else p
                b = bases[own - 1]
                expected = second_allele_base(consensus, p, kind, k)
                if reverse:
                    # Behind the indel in the reverse read lies before X.
                    p2 = x - (p - first) - 2
                    if p2 < 1:
                        continue
                    own = n + 1 - p2
                    b = bases[own - 1]
                    q = p2 - k if kind == "del" else p2 + k
                    expected = consensus[q - 1] if 1 <= q <= len(consensus) else "N"
                    expected = COMPLEMENT.get(expected, "N")
                call = b[0]
                if call not in CHANNEL or expected not in CHANNEL or expected == call:
                    continue
                mixed_total += 1
                for r, (_, rule) in enumerate(RULES):
                    if rule(b):
                        mixed[r] += 1
                        mixed_right[r] += b[2] == expected
    print("clean bases (quality >= %d): %d; mixed bases behind an indel: %d" % (CLEAN_QUALITY, clean_total, mixed_total))
    print("%-26s %10s %10s %14s" % ("rule", "clean", "mixed", "mixed, right"))
    for r, (label, _) in enumerate(RULES):
        print(
            "%-26s %9.1f%% %9.1f%% %13.1f%%"
            % (
                label,
                100.0 * clean[r] / max(1, clean_total),
                100.0 * mixed[r] / max(1, mixed_total),
                100.0 * mixed_right[r] / max(1, mixed_total),
            )
        )


if __name__ == "__main__":
    measure(sys.argv[1:])
