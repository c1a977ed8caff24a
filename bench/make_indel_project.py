#!/usr/bin/env python3
"""Writes heterozygous-indel projects made from real ABIF traces.

    make_indel_project.py [options] DIR

Every read of a project is one real capillary trace (tests/data/vornel/
3100.ab1.gz or 3730.ab1.gz), so the contig's consensus is that trace's own
call sequence. A sample that carries an indel is a mixture of two alleles:
the trace itself and the same trace with k bases (1 to 10) deleted or
duplicated after consensus position X, which is the trace's four analysed
channels shifted by the sample distance of those k calls from X on. The
second allele's share is drawn from 0.3 to 0.7 per sample. Calls, qualities
and peak positions stay the trace's own, as a base-caller would call the
major allele. Every read gets its own scale and a little noise.

Each sample has a forward and a reverse read. The reverse read is the same
template read from the other end: the channels run backwards and each
channel carries the complementary base's signal, the calls are reverse
complemented and the peak positions mirrored; the indel is planted in that
trace at the same place of the template, so the two alleles run in step up
to the indel in the reverse read's own direction, as they do in a real
reverse read. The ACE file places it complemented.

The mixtures are written as ABIF files into chromat_dir/ (the trace file
with its analysed channels and, for reverse reads, its calls replaced in
place), `vornel` converts them into phd_dir/ and poly_dir/, and the ACE file
in edit_dir/ aligns every read to the consensus end to end (no assembler is
needed: every read has the trace's own calls). The truth goes to truth.tsv:

    indel   <X> <del|ins> <k> <first base behind the indel, X + 1> <samples>
    read    <name> <sample> <X of the carried indel, or ->  <share or ->

Options:
    --trace 3100|3730     the trace (default 3100)
    --seed N              the project's seed (default 1)
    --samples N           samples, two reads each (default 12)
    --indels N            planted indels, each with its own carriers (default 2)
    --carriers N          carrier samples per indel (default 3)
    --vornel PATH         the converter (default: build/bin/vornel of the repo)
    --drop-traces         remove the ABIF mixtures once converted

With --indels 0 the project has no indel at all.
"""

import argparse
import gzip
import os
import random
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TRACES = os.path.join(REPO, "tests", "data", "vornel")

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}
RUN_TIME = "Thu Dec 31 01:00:00 2026"
# Indels lie in the trace's high-quality part, this far apart and from its
# ends, so that every read has room for the fit before and behind them.
QUALITY_FLOOR = 30
EDGE_MARGIN = 60
INDEL_SPACING = 90
SHARE_RANGE = (0.3, 0.7)
# The trace ends with the last 20 calls of mean quality 20 or more.
TAIL_WINDOW = 20
TAIL_QUALITY = 20
SCALE_RANGE = (0.6, 1.4)
# Noise of a read: a normal deviate of this share of the channel's typical
# peak height, drawn per read.
NOISE_RANGE = (0.0005, 0.003)


class Abif:
    """An ABIF file held as bytes, with the entries that vornel reads."""

    def __init__(self, data):
        self.data = bytearray(data)
        size, count = struct.unpack(">HI", self.data[16:22])
        (offset,) = struct.unpack(">I", self.data[26:30])
        self.entries = {}
        self.places = {}
        for i in range(count):
            at = offset + i * size
            e = self.data[at : at + size]
            name = e[0:4].decode("latin-1")
            (number,) = struct.unpack(">I", e[4:8])
            elements, length, where = struct.unpack(">III", e[12:24])
            self.entries[(name, number)] = (elements, length, where, bytes(e[20:24]))
            self.places[(name, number)] = at
        self.order = self.entries[("FWO_", 1)][3].decode("latin-1")

    def shorts(self, name, number):
        elements, _, where, _ = self.entries[(name, number)]
        return list(struct.unpack(">%dH" % elements, self.data[where : where + 2 * elements]))

    def text(self, name, number):
        elements, _, where, _ = self.entries[(name, number)]
        return bytes(self.data[where : where + elements])

    def put_shorts(self, name, number, values):
        elements, _, where, _ = self.entries[(name, number)]
        assert len(values) == elements
        self.data[where : where + 2 * elements] = struct.pack(">%dH" % elements, *values)

    def put_text(self, name, number, text):
        elements, _, where, _ = self.entries[(name, number)]
        assert len(text) == elements
        self.data[where : where + elements] = text

    def shorten(self, name, number, elements):
        """Keeps only the first elements of an entry (its data stays where
        it is; the directory entry's counts shrink)."""
        old, length, where, inline = self.entries[(name, number)]
        width = length // old
        at = self.places[(name, number)]
        self.data[at + 12 : at + 20] = struct.pack(">II", elements, elements * width)
        self.entries[(name, number)] = (elements, elements * width, where, inline)

    def crop(self, bases, points):
        """The trace up to its first bases calls and points samples."""
        for i in range(4):
            self.shorten("DATA", 9 + i, points)
        for name in ("PBAS", "PCON", "PLOC"):
            for number in (1, 2):
                if (name, number) in self.entries:
                    self.shorten(name, number, bases)

    def channels(self):
        """The analysed channels by base letter."""
        return {self.order[i]: self.shorts("DATA", 9 + i) for i in range(4)}

    def put_channels(self, channels):
        for i in range(4):
            self.put_shorts("DATA", 9 + i, channels[self.order[i]])

    def calls(self):
        return (
            self.text("PBAS", 1).decode("latin-1"),
            list(self.text("PCON", 1)),
            self.shorts("PLOC", 1),
        )

    def put_calls(self, bases, qualities, peaks):
        for number in (1, 2):
            if ("PBAS", number) in self.entries:
                self.put_text("PBAS", number, bases.encode("latin-1"))
            if ("PCON", number) in self.entries:
                self.put_text("PCON", number, bytes(qualities))
            if ("PLOC", number) in self.entries:
                self.put_shorts("PLOC", number, peaks)


def load_trace(name):
    """The trace up to the end of its good part: the far end of a long run
    holds only poor calls, and the reverse read, which begins there, would
    fail the converter's quality test."""
    with gzip.open(os.path.join(TRACES, name + ".ab1.gz")) as f:
        abif = Abif(f.read())
    _, qualities, peaks = abif.calls()
    last = max(i for i in range(TAIL_WINDOW, len(qualities) + 1)
               if sum(qualities[i - TAIL_WINDOW : i]) >= TAIL_QUALITY * TAIL_WINDOW)
    if last < len(qualities):
        abif.crop(last, (peaks[last - 1] + peaks[last]) // 2)
    return abif


def reverse_strand(channels, bases, qualities, peaks):
    """The same template read from the other end."""
    points = len(channels["A"])
    turned = {c: list(reversed(channels[COMPLEMENT[c]])) for c in "ACGT"}
    calls = "".join(COMPLEMENT.get(b.upper(), "N" if b.upper() == "N" else b) for b in reversed(bases))
    return turned, calls, list(reversed(qualities)), [points - 1 - p for p in reversed(peaks)]


def shifted_allele(channel, peaks, x, k, kind):
    """One channel of the allele with k bases deleted or duplicated after
    base x (1-based): the samples from between bases x and x + 1 on move by
    the sample distance of the k calls behind x."""
    points = len(channel)
    cut = (peaks[x - 1] + peaks[x]) // 2
    distance = peaks[x - 1 + k] - peaks[x - 1]
    if kind == "del":
        return channel[:cut] + [channel[s + distance] if s + distance < points else 0 for s in range(cut, points)]
    return channel[: cut + distance] + [channel[s - distance] for s in range(cut + distance, points)]


def typical_height(channel):
    ordered = sorted(channel)
    return max(1.0, float(ordered[int(0.99 * (len(ordered) - 1))]))


def finish_read(rng, channels):
    """Scale and noise of one read, clipped to the 16-bit range."""
    scale = rng.uniform(*SCALE_RANGE)
    level = rng.uniform(*NOISE_RANGE)
    out = {}
    for c in "ACGT":
        sigma = level * typical_height(channels[c])
        out[c] = [min(65535, max(0, int(round(v * scale + rng.gauss(0.0, sigma))))) for v in channels[c]]
    return out


def mixture(first, second, share):
    return {c: [(1.0 - share) * a + share * b for a, b in zip(first[c], second[c])] for c in "ACGT"}


def quality_window(qualities):
    """1-based first and last base of the run of good bases."""
    good = [i for i, q in enumerate(qualities) if q >= 20]
    return (good[0] + 1, good[-1] + 1) if good else (1, len(qualities))


def choose_indels(rng, qualities, count):
    """Places X (1-based) of count indels in the high-quality part."""
    n = len(qualities)
    allowed = [x for x in range(EDGE_MARGIN, n - EDGE_MARGIN) if min(qualities[x - 20 : x + 20]) >= QUALITY_FLOOR]
    chosen = []
    for _ in range(1000):
        if len(chosen) == count or not allowed:
            break
        x = rng.choice(allowed)
        if all(abs(x - y) >= INDEL_SPACING for y, _, _ in chosen):
            chosen.append((x, rng.choice(("del", "ins")), rng.randint(1, 10)))
    if len(chosen) < count:
        sys.exit("cannot place %d indels in this trace" % count)
    return sorted(chosen)


def wrap(text, width):
    return [text[i : i + width] for i in range(0, len(text), width)]


def write_ace(path, consensus, reads, qualities):
    """One contig; every read runs over the whole consensus."""
    n = len(consensus)
    lines = ["AS 1 %d" % len(reads), "", "CO Contig1 %d %d 1 U" % (n, len(reads))]
    lines += wrap(consensus, 50) + ["", "BQ"]
    lines += [" ".join(str(min(q, 90)) for q in qualities[i : i + 50]) for i in range(0, n, 50)]
    lines.append("")
    for name, reverse in reads:
        lines.append("AF %s %s 1" % (name, "C" if reverse else "U"))
    lines.append("BS 1 %d %s" % (n, reads[0][0]))
    lines.append("")
    start, end = quality_window(qualities)
    for name, reverse in reads:
        lines.append("RD %s %d 0 0" % (name, n))
        lines += wrap(consensus, 50) + [""]
        if reverse:
            lines.append("QA %d %d 1 %d" % (n + 1 - end, n + 1 - start, n))
        else:
            lines.append("QA %d %d 1 %d" % (start, end, n))
        lines.append(
            "DS CHROMAT_FILE: %s PHD_FILE: %s.phd.1 TIME: %s CHEM: term DYE: big" % (name, name, RUN_TIME)
        )
        lines.append("")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def default_vornel():
    return os.path.join(REPO, "build", "bin", "vornel")


def make_project(root, trace, seed, samples, indels, carriers, vornel, drop_traces):
    rng = random.Random("%s/%d" % (trace, seed))
    abif = load_trace(trace)
    channels = abif.channels()
    bases, qualities, peaks = abif.calls()
    if len(peaks) != len(bases) or any(len(channels[c]) <= peaks[-1] for c in "ACGT"):
        sys.exit("trace %s: calls and peaks differ in number" % trace)
    planted = choose_indels(rng, qualities, indels)
    if carriers * len(planted) > samples:
        sys.exit("more carriers than samples")
    order = list(range(1, samples + 1))
    rng.shuffle(order)
    carried = {}
    for j, indel in enumerate(planted):
        for s in order[j * carriers : (j + 1) * carriers]:
            carried[s] = (indel, rng.uniform(*SHARE_RANGE))

    for sub in ("chromat_dir", "edit_dir", "phd_dir", "poly_dir"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    n = len(bases)
    rev_channels, rev_bases, rev_qualities, rev_peaks = reverse_strand(channels, bases, qualities, peaks)
    reads = []
    truth_reads = []
    for s in range(1, samples + 1):
        sample = "S%02d" % s
        for reverse in (False, True):
            name = "%s-%s" % (sample, "rev" if reverse else "fwd")
            own = (rev_channels, rev_bases, rev_qualities, rev_peaks) if reverse else (channels, bases, qualities, peaks)
            signal = own[0]
            if s in carried:
                (x, kind, k), share = carried[s]
                # The same template place in the reverse read's own order.
                at = n - x - k if reverse else x
                second = {c: shifted_allele(signal[c], own[3], at, k, kind) for c in "ACGT"}
                signal = mixture(signal, second, share)
            out = Abif(abif.data)
            out.put_channels(finish_read(rng, signal))
            if reverse:
                out.put_calls(own[1], own[2], own[3])
            with open(os.path.join(root, "chromat_dir", name + ".ab1"), "wb") as f:
                f.write(out.data)
            reads.append((name, reverse))
            if s in carried:
                (x, _, _), share = carried[s]
                truth_reads.append("read\t%s\t%s\t%d\t%.3f" % (name, sample, x, share))
            else:
                truth_reads.append("read\t%s\t%s\t-\t-" % (name, sample))

    write_ace(os.path.join(root, "edit_dir", "indel.ace.1"), bases, reads, qualities)
    subprocess.run(
        [vornel, "-dir", root], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    )
    if drop_traces:
        for name, _ in reads:
            os.unlink(os.path.join(root, "chromat_dir", name + ".ab1"))
    with open(os.path.join(root, "truth.tsv"), "w") as f:
        f.write("# trace %s seed %d\n" % (trace, seed))
        for x, kind, k in planted:
            names = sorted("S%02d" % s for s, ((y, _, _), _) in carried.items() if y == x)
            f.write("indel\t%d\t%s\t%d\t%d\t%s\n" % (x, kind, k, x + 1, ",".join(names)))
        f.write("\n".join(truth_reads) + "\n")


def main():
    parser = argparse.ArgumentParser(description="heterozygous-indel project from a real trace")
    parser.add_argument("dir")
    parser.add_argument("--trace", default="3100", choices=("3100", "3730"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--samples", type=int, default=12)
    parser.add_argument("--indels", type=int, default=2)
    parser.add_argument("--carriers", type=int, default=3)
    parser.add_argument("--vornel", default=default_vornel())
    parser.add_argument("--drop-traces", action="store_true")
    a = parser.parse_args()
    make_project(a.dir, a.trace, a.seed, a.samples, a.indels, a.carriers, a.vornel, a.drop_traces)


if __name__ == "__main__":
    main()
