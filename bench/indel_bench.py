#!/usr/bin/env python3
"""Heterozygous-indel benchmark on projects made from real traces.

    indel_bench.py [--work DIR] [--vornel PATH] [--projects N] [--clean N]
                   LABEL=DUSKMAR...

Makes N projects with 2 to 4 planted indels each and a number of projects
without any indel (make_indel_project.py, both traces in turn), runs every
given duskmar with "-indel" and with "-indel 15" on a fresh copy of each
project, and prints per duskmar and option:

- sensitivity: planted indels with a reported locus within 10 bases of the
  first base behind the indel (of any of its equivalent placements: a
  deletion or duplication can slide along a stretch that repeats with its
  length, and a duplicated segment can be taken as either copy);
- false loci: reported loci with no planted indel within 10 bases, on the
  projects with indels and on those without;
- the distance of each found locus from the truth (how many within 3);
- per-read calls: the share of carrier reads called "+-" at their indel
  (also by the second allele's share), and the number of "+-" calls of
  non-carrier reads.

The projects are kept in the work folder and reused when they exist.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_indel_project  # noqa: E402

MATCH_DISTANCE = 10
# A false locus this close to a planted indel is counted as misplaced too.
MISPLACED_DISTANCE = 30
# Bands of the second allele's share for the carriers' calls: 0.3-0.4, ...
SHARE_BANDS = (0.3, 0.4, 0.5, 0.6)
CLOSE_DISTANCE = 3
MODES = [("-indel", ["-indel"]), ("-indel 15", ["-indel", "15"])]


def project_plan(with_indels, without):
    plan = []
    for i in range(with_indels):
        trace = "3100" if i % 2 == 0 else "3730"
        plan.append(("indel%02d" % (i + 1), trace, 100 + i, 2 + i % 3))
    for i in range(without):
        trace = "3100" if i % 2 == 0 else "3730"
        plan.append(("clean%02d" % (i + 1), trace, 500 + i, 0))
    return plan


def make_projects(work, vornel, plan):
    for name, trace, seed, indels in plan:
        root = os.path.join(work, "projects", name)
        if os.path.exists(os.path.join(root, "truth.tsv")):
            continue
        shutil.rmtree(root, ignore_errors=True)
        samples = 16 if indels > 2 else 12
        make_indel_project.make_project(root, trace, seed, samples, indels, 3, vornel, True)


def equivalent_range(consensus, x, kind, k):
    """The first bases behind the indel over all its equivalent placements:
    a deletion of x+1..x+k or a duplication of them gives the same allele
    when moved along a stretch where the sequence repeats with period k."""
    n = len(consensus)

    def base(p):
        return consensus[p - 1] if 1 <= p <= n else None

    lo = hi = x
    # A deleted or duplicated segment x+1..x+k moves one base to the right
    # when base x+1 equals base x+k+1, to the left when base x equals x+k.
    while base(hi + 1) is not None and base(hi + 1) == base(hi + k + 1):
        hi += 1
    while lo > 1 and base(lo) == base(lo + k):
        lo -= 1
    if kind == "ins":
        hi += k  # the copy may be taken as the first or the second one
    return lo + 1, hi + 1


def read_consensus(root):
    lines = []
    with open(os.path.join(root, "edit_dir", "indel.ace.1")) as f:
        inside = False
        for line in f:
            if line.startswith("CO "):
                inside = True
            elif inside:
                if not line.strip():
                    break
                lines.append(line.strip())
    return "".join(lines)


def read_truth(root):
    indels = []
    carriers = {}
    shares = {}
    reads = []
    consensus = read_consensus(root)
    with open(os.path.join(root, "truth.tsv")) as f:
        for line in f:
            w = line.rstrip("\n").split("\t")
            if w[0] == "indel":
                indels.append((int(w[1]), equivalent_range(consensus, int(w[1]), w[2], int(w[3]))))
            elif w[0] == "read":
                reads.append(w[1])
                if w[3] != "-":
                    carriers[w[1]] = int(w[3])
                    shares[w[1]] = float(w[4])
    return indels, carriers, shares, reads


def block(lines, name):
    out = []
    inside = False
    for line in lines:
        if line.startswith("BEGIN_" + name):
            inside = True
        elif line.startswith("END_" + name):
            inside = False
        elif inside and line.strip():
            out.append(line.split())
    return out


def run_duskmar(duskmar, source, scratch, args):
    shutil.rmtree(scratch, ignore_errors=True)
    for sub in ("edit_dir", "phd_dir", "poly_dir"):
        shutil.copytree(os.path.join(source, sub), os.path.join(scratch, sub))
    os.makedirs(os.path.join(scratch, "chromat_dir"))
    result = subprocess.run(
        [duskmar, "-dir", scratch] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    if result.returncode != 0:
        sys.exit("duskmar failed on %s: %s" % (source, result.stderr[-400:]))
    lines = result.stdout.splitlines()
    loci = [(int(w[0]), int(w[3])) for w in block(lines, "INDELPOLY")]
    calls = [(int(w[0]), w[3], w[5]) for w in block(lines, "INDELGENOTYPE")]
    return loci, calls


def distance(p, behind):
    """How far a reported position lies outside the truth's range."""
    lo, hi = behind
    return p - lo if p < lo else p - hi if p > hi else 0


def evaluate(duskmar, work, plan, args):
    planted = found = false_with = false_without = close = misplaced = 0
    by_share = [[0, 0] for _ in SHARE_BANDS]
    distances = []
    carrier_reads = carrier_het = 0
    noncarrier_het = noncarrier_calls = 0
    for name, _, _, _ in plan:
        root = os.path.join(work, "projects", name)
        indels, carriers, shares, reads = read_truth(root)
        loci, calls = run_duskmar(duskmar, root, os.path.join(work, "scratch"), args)
        planted += len(indels)
        ranges = dict(indels)
        for _, behind in indels:
            near = [p for p, _ in loci if abs(distance(p, behind)) <= MATCH_DISTANCE]
            if near:
                found += 1
                d = min((distance(p, behind) for p in near), key=abs)
                distances.append(d)
                close += abs(d) <= CLOSE_DISTANCE
        for p, _ in loci:
            if not any(abs(distance(p, behind)) <= MATCH_DISTANCE for _, behind in indels):
                if indels:
                    false_with += 1
                    misplaced += any(abs(distance(p, behind)) <= MISPLACED_DISTANCE for _, behind in indels)
                else:
                    false_without += 1
        het = {}
        for p, read, genotype in calls:
            het.setdefault(read, []).append((p, genotype))
        for read in reads:
            own = het.get(read, [])
            if read in carriers:
                carrier_reads += 1
                behind = ranges[carriers[read]]
                called = any(g == "+-" and abs(distance(p, behind)) <= MATCH_DISTANCE for p, g in own)
                carrier_het += called
                band = min(int((shares[read] - SHARE_BANDS[0]) * 10), len(SHARE_BANDS) - 1)
                by_share[band][0] += 1
                by_share[band][1] += called
            else:
                noncarrier_calls += len(own)
                noncarrier_het += sum(g == "+-" for _, g in own)
    with_indels = sum(1 for p in plan if p[3] > 0)
    return {
        "planted": planted,
        "found": found,
        "false_with": false_with,
        "misplaced": misplaced,
        "by_share": by_share,
        "projects_with": with_indels,
        "false_without": false_without,
        "projects_without": len(plan) - with_indels,
        "distances": distances,
        "close": close,
        "carrier_reads": carrier_reads,
        "carrier_het": carrier_het,
        "noncarrier_het": noncarrier_het,
        "noncarrier_calls": noncarrier_calls,
    }


def percent(a, b):
    return 100.0 * a / b if b else 0.0


def show(label, mode, r):
    print("%s, %s:" % (label, mode))
    print("  sensitivity          %d of %d planted indels (%.1f %%)" % (r["found"], r["planted"], percent(r["found"], r["planted"])))
    print("  false loci           %d on %d projects with indels, %d on %d without" % (
        r["false_with"], r["projects_with"], r["false_without"], r["projects_without"]))
    print("  of them misplaced    %d within %d bases of a planted indel" % (r["misplaced"], MISPLACED_DISTANCE))
    print("  within +-%d bases     %d of %d found (%.1f %%)" % (CLOSE_DISTANCE, r["close"], r["found"], percent(r["close"], r["found"])))
    print("  distances            %s" % (" ".join("%+d" % d for d in r["distances"]) or "-"))
    print("  carriers' reads +-   %d of %d (%.1f %%)" % (r["carrier_het"], r["carrier_reads"], percent(r["carrier_het"], r["carrier_reads"])))
    print("  by second allele's share %s" % "  ".join(
        "%.1f-%.1f: %d/%d" % (b, b + 0.1, h, n) for b, (n, h) in zip(SHARE_BANDS, r["by_share"])))
    print("  non-carriers' +-     %d of %d calls of non-carrier reads" % (r["noncarrier_het"], r["noncarrier_calls"]))


def main():
    parser = argparse.ArgumentParser(description="heterozygous-indel benchmark")
    parser.add_argument("--work", default="indel_bench_work")
    parser.add_argument("--vornel", default=make_indel_project.default_vornel())
    parser.add_argument("--projects", type=int, default=20)
    parser.add_argument("--clean", type=int, default=5)
    parser.add_argument("programs", nargs="+", metavar="LABEL=DUSKMAR")
    a = parser.parse_args()
    plan = project_plan(a.projects, a.clean)
    make_projects(a.work, a.vornel, plan)
    for program in a.programs:
        label, _, path = program.partition("=")
        for mode, args in MODES:
            show(label, mode, evaluate(path or label, a.work, plan, args))


if __name__ == "__main__":
    main()
