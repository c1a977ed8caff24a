#!/usr/bin/env python3
"""Writes a large project for the contig-analysis benchmark.

    make_contig_project.py DIR amplicons CONTIGS READS LENGTH
        CONTIGS amplicons of LENGTH bases, each covered end to end by READS reads
    make_contig_project.py DIR tiled READS LENGTH STEP
        one contig tiled by READS reads of LENGTH bases, each starting STEP
        bases after the one before it

The project gets edit_dir/bench.ace and, per read, a PHD and a POLY file as the
trace converter writes them. Reads alternate between the strands; every read
name begins with its sample's number in four digits (0000a00f, 0000a00r,
0001a00f, ...), two reads per sample (at most 20,000 reads per contig), so
duskmar groups the reads by sample with "-source 1 4": characters 1 to 4 of the
name (the first and the last position; a last position below the first, as in
"-source 4 0", is rejected). Every 40th position of a contig is a planted site:
one sample in five is heterozygous there (a halved called peak with a second
peak under it), one in seven homozygous for another base.
"""

import os
import random
import sys

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A", "N": "N"}
CHANNEL = {"A": 0, "C": 1, "G": 2, "T": 3}


def consensus_text(rng, length):
    text = []
    while len(text) < length:
        c = rng.choice("ACGT")
        if len(text) >= 2 and text[-1] == c and text[-2] == c:
            continue
        text.append(c)
    return "".join(text)


def other_base(c):
    return "A" if c != "A" else "C"


def read_bases(rng, consensus, start, length, sample):
    """Called base, second base ('N' for none) and the four channels, per base."""
    bases = []
    for p in range(start, start + length):
        called = consensus[p]
        second = "N"
        channel = [30, 30, 30, 30]
        if p % 40 == 20 and sample % 5 == 1:
            second = other_base(called)
            channel[CHANNEL[called]] = 560
            channel[CHANNEL[second]] = 520
        else:
            if p % 40 == 20 and sample % 7 == 3:
                called = other_base(called)
            channel[CHANNEL[called]] = 800 + rng.randrange(400)
        bases.append((called, second, channel))
    return bases


def write_trace_files(root, name, bases, complemented):
    n = len(bases)
    phd = [
        "BEGIN_SEQUENCE %s\n\nBEGIN_COMMENT\nCHROMAT_FILE: %s\nABI_THUMBPRINT: 0\n"
        "PHRED_VERSION: 0.0\nCALL_METHOD: bench\nQUALITY_LEVELS: 99\n"
        "TIME: Thu Jan  1 00:00:00 2026\nTRACE_ARRAY_MIN_INDEX: 0\n"
        "TRACE_ARRAY_MAX_INDEX: %d\nCHEM: term\nDYE: big\nEND_COMMENT\n\nBEGIN_DNA\n"
        % (name, name, 12 * n + 19)
    ]
    poly = ["%s 1 1 1 1 1\n" % name]
    for i in range(n):
        called, second, channel = bases[n - 1 - i] if complemented else bases[i]
        peak = 10 + 12 * i
        if complemented:
            called, second = COMPLEMENT[called], COMPLEMENT[second]
            channel = channel[::-1]
        phd.append("%s 40 %d\n" % (called, peak))
        area = max(channel)
        if second == "N":
            tail = "N -1 -1 0"
        else:
            tail = "%s %d %d 0" % (second, peak, sorted(channel)[-2])
        poly.append("%s %d %d 0 %s %d %d %d %d\n" % (called, peak, area, tail, *channel))
    phd.append("END_DNA\nEND_SEQUENCE\n")
    with open(os.path.join(root, "phd_dir", name + ".phd.1"), "w") as out:
        out.write("".join(phd))
    with open(os.path.join(root, "poly_dir", name + ".poly"), "w") as out:
        out.write("".join(poly))


def contig_record(rng, root, contig, consensus, placements):
    """The ACE text of one contig; writes the reads' PHD and POLY files."""
    lines = ["CO %s %d %d 0 U\n%s\n\n" % (contig, len(consensus), len(placements), consensus)]
    records = []
    for index, (start, length) in enumerate(placements):
        name = "%04d%s%s" % (index // 2, contig, "r" if index % 2 else "f")
        complemented = index % 2 == 1
        bases = read_bases(rng, consensus, start, length, index // 2)
        write_trace_files(root, name, bases, complemented)
        text = "".join(b[0] for b in bases)
        lines.append("AF %s %s %d\n" % (name, "C" if complemented else "U", start + 1))
        records.append(
            "RD %s %d 0 0\n%s\n\nQA 1 %d 1 %d\nDS CHROMAT_FILE: %s PHD_FILE: %s.phd.1 "
            "TIME: Thu Jan  1 00:00:00 2026\n\n" % (name, length, text, length, length, name, name)
        )
    return "".join(lines) + "\n" + "".join(records)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    root, kind = argv[1], argv[2]
    rng = random.Random(20260101)
    for sub in ("edit_dir", "phd_dir", "poly_dir"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    contigs = []
    if kind == "amplicons":
        count, reads, length = (int(v) for v in argv[3:6])
        for c in range(count):
            consensus = consensus_text(rng, length)
            contigs.append(("a%02d" % c, consensus, [(0, length)] * reads))
    elif kind == "tiled":
        reads, length, step = (int(v) for v in argv[3:6])
        consensus = consensus_text(rng, length + step * (reads - 1))
        contigs.append(("t00", consensus, [(i * step, length) for i in range(reads)]))
    else:
        sys.exit(__doc__)
    total = sum(len(p) for _, _, p in contigs)
    with open(os.path.join(root, "edit_dir", "bench.ace"), "w") as ace:
        ace.write("AS %d %d\n\n" % (len(contigs), total))
        for name, consensus, placements in contigs:
            ace.write(contig_record(rng, root, name, consensus, placements))


if __name__ == "__main__":
    main(sys.argv)
