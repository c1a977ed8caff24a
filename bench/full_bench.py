#!/usr/bin/env python3
"""The speed and memory figures of duskmar and vornel, each against its goal.

    full_bench.py [--duskmar PATH] [--vornel PATH] [--work DIR] [--quick] [--rounds N]

Every time is compared with the time `cat` takes to read the same input
files (xargs -0 -a LIST cat > /dev/null, warm cache), measured in the same
run just before each run of the program. The runs are interleaved: each of
the three rounds (by default) reads and analyses every project once, and a
figure is the median over the rounds of its per-round ratio, so a stretch of
load on this shared machine touches all figures of one round alike. All programs run
single-threaded; the per-run table shows CPU seconds next to wall seconds.

Figures (sizes of the full run; --quick divides the read counts by ten):

- 20 amplicons of 500 reads (10^4 reads, 600 bases each), analysed with
  "-source 1 4 -update OFF" and the report outside the project: time / cat,
  without and with "-indel";
- one contig tiled by 5,000 reads against one tiled by 1,000 (600 bases, a
  read every 10 bases): the time ratio, and the ratio of peak memory (max
  RSS of the child, windowed analysis, the default);
- 2,000 contigs of one read against 20 contigs of 100 reads: time ratio;
- bytes held per base at depth: one amplicon covered end to end by 5,000
  reads against one of 1,000, (RSS(5000) - RSS(1000)) / (4000 * 600);
- vornel converting 200 ABIF traces (copies of tests/data/vornel's two)
  against cat of those traces.

The projects are generated once into the work folder (under names made of
their generator's arguments, so full and quick projects live side by side)
and reused by later runs; the analysis never writes into them ("-update
OFF"). Not part of the test suite.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import vornel_bench  # noqa: E402

ROUNDS = 3
READ_LENGTH = 600
TILE_STEP = 10
DUSKMAR_FLAGS = ["-source", "1", "4", "-update", "OFF"]
PROJECT_INPUTS = ["*.ace", "*.phd.1", "*.poly"]

# Read counts of the full run and of --quick.
SIZES = {
    False: dict(amplicons=20, amplicon_reads=500, tiled=(5000, 1000), singles=2000,
                grouped=(20, 100), deep=(5000, 1000), traces=200),
    True: dict(amplicons=20, amplicon_reads=50, tiled=(500, 100), singles=200,
               grouped=(2, 100), deep=(500, 100), traces=20),
}


def median(values):
    return statistics.median(values)


def generate(work, *args):
    """A project of make_contig_project.py, made unless it exists. It is
    written under a temporary name and renamed when complete, so an
    interrupted generation is not taken for a project."""
    name = "_".join(str(a) for a in args)
    path = os.path.join(work, name)
    if not os.path.isdir(path):
        partial = path + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        started = time.perf_counter()
        subprocess.run([sys.executable, os.path.join(HERE, "make_contig_project.py"), partial]
                       + [str(a) for a in args], check=True)
        os.rename(partial, path)
        print("  generated %s in %.1f s" % (name, time.perf_counter() - started), flush=True)
    return path


def trace_project(work, count):
    """count plain ABIF traces, the two real ones in turn, in chromat_dir."""
    path = os.path.join(work, "traces_%d" % count)
    if not os.path.isdir(path):
        partial = path + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        vornel_bench.project(os.path.dirname(partial), os.path.basename(partial))
        vornel_bench.fill(partial, vornel_bench.ABIF, count // len(vornel_bench.ABIF), False)
        os.rename(partial, path)
    return path


def input_files(directory, patterns):
    """The files under directory whose names match one of patterns, in find's
    order (the order duskmar's own reading does not follow either)."""
    names = []
    for p in patterns:
        names += (["-o"] if names else []) + ["-name", p]
    listing = subprocess.run(["find", directory, "-type", "f", "("] + names + [")", "-print0"],
                             check=True, stdout=subprocess.PIPE).stdout.split(b"\0")
    return [p for p in listing if p]


GNU_TIME = "/usr/bin/time"


def measure(argv, log, cwd=None):
    """Runs argv; returns (wall seconds, CPU seconds, peak resident KiB).

    Peak memory and CPU time come from GNU time, which reports its own child:
    the kernel keeps a process's high-water mark across exec, so a child
    forked from this interpreter would carry the interpreter's size into it.
    CPU time above wall time shows a program that is not single-threaded."""
    report = log + ".time"
    timed = [GNU_TIME, "-f", "%M %U %S", "-o", report] + argv
    with open(log, "wb") as err:
        start = time.perf_counter()
        child = subprocess.run(timed, cwd=cwd, stdout=subprocess.DEVNULL, stderr=err)
        seconds = time.perf_counter() - start
    if child.returncode != 0:
        with open(log, "r", errors="replace") as err:
            tail = err.read()[-2000:]
        raise SystemExit("failed (exit %d): %s\n%s" % (child.returncode, " ".join(argv), tail))
    with open(report) as r:
        kib, user, system = r.read().split()[-3:]
    return seconds, float(user) + float(system), int(kib)


class Project:
    """A set of input files, the cat that reads them and the runs on them.

    cat gets the list of files from a file of its own (xargs -0 -a), so its
    time holds neither a directory walk nor a shell: reading alone."""

    def __init__(self, label, path, patterns, out, inputs=None):
        self.label = label
        self.path = path
        self.runs = []  # (key, argv, cwd, preparation or None)
        files = input_files(inputs or path, patterns)
        self.files, self.bytes = len(files), sum(os.path.getsize(f) for f in files)
        self.listing = os.path.join(out, os.path.basename(path) + ".files")
        with open(self.listing, "wb") as listing:
            listing.write(b"".join(f + b"\0" for f in files))

    def cat_argv(self):
        return ["xargs", "-0", "-a", self.listing, "cat"]


def build_plan(args, work, out):
    s = SIZES[args.quick]
    L = READ_LENGTH
    projects = []

    def duskmar_project(label, *gen_args):
        p = Project(label, generate(work, *gen_args), PROJECT_INPUTS, out)
        projects.append(p)
        return p

    def add_duskmar(p, key, extra=()):
        report = os.path.join(out, key + ".out")
        p.runs.append((key, [args.duskmar, "-dir", p.path] + DUSKMAR_FLAGS + ["-o", report]
                       + list(extra), None, None))

    amp = duskmar_project("%d amplicons x %d reads" % (s["amplicons"], s["amplicon_reads"]),
                          "amplicons", s["amplicons"], s["amplicon_reads"], L)
    add_duskmar(amp, "amplicons")
    add_duskmar(amp, "amplicons_indel", ["-indel"])
    for n in s["tiled"]:
        add_duskmar(duskmar_project("tiled, %d reads" % n, "tiled", n, L, TILE_STEP), "tiled%d" % n)
    add_duskmar(duskmar_project("%d contigs x 1 read" % s["singles"],
                                "amplicons", s["singles"], 1, L), "singles")
    count, reads = s["grouped"]
    add_duskmar(duskmar_project("%d contigs x %d reads" % (count, reads),
                                "amplicons", count, reads, L), "grouped")
    for n in s["deep"]:
        add_duskmar(duskmar_project("deep, 1 amplicon x %d reads" % n, "amplicons", 1, n, L),
                    "deep%d" % n)

    path = trace_project(work, s["traces"])
    traces = Project("%d ABIF traces" % s["traces"], path, ["*"], out,
                     os.path.join(path, "chromat_dir"))

    def clear():
        vornel_bench.clear_outputs(traces.path)

    traces.runs.append(("vornel", [args.vornel, "-overwrite"], traces.path, clear))
    projects.append(traces)
    return projects


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--duskmar", default=os.path.join(ROOT, "build", "bin", "duskmar"))
    ap.add_argument("--vornel", default=None,
                    help="default: vornel next to the duskmar given")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "duskmar-full-bench"))
    ap.add_argument("--quick", action="store_true", help="read counts divided by ten")
    ap.add_argument("--rounds", type=int, default=ROUNDS,
                    help="interleaved rounds (default %d)" % ROUNDS)
    args = ap.parse_args()
    args.duskmar = os.path.abspath(args.duskmar)
    if args.vornel is None:
        args.vornel = os.path.join(os.path.dirname(args.duskmar), "vornel")
    args.vornel = os.path.abspath(args.vornel)
    for exe in (args.duskmar, args.vornel, GNU_TIME):
        if not os.access(exe, os.X_OK):
            raise SystemExit("no program at %s" % exe)
    work = os.path.abspath(args.work)
    out = os.path.join(work, "runs")
    os.makedirs(out, exist_ok=True)
    began = time.perf_counter()

    print("projects in %s%s" % (work, " (quick)" if args.quick else ""), flush=True)
    projects = build_plan(args, work, out)
    for p in projects:
        for key, argv, cwd, _ in p.runs:
            print("  %-15s %s%s" % (key, "(in %s) " % cwd if cwd else "", " ".join(argv)))
    times = {}  # seconds per round, per run
    cpu = {}
    rss = {}
    cat = {}  # seconds of the cat just before each run
    for p in projects:  # warm the page cache
        subprocess.run(p.cat_argv(), check=True, stdout=subprocess.DEVNULL)
    for r in range(args.rounds):
        print("round %d of %d" % (r + 1, args.rounds), flush=True)
        for p in projects:
            for key, argv, cwd, prepare in p.runs:
                log = os.path.join(out, key + ".stderr")
                cat.setdefault(key, []).append(measure(p.cat_argv(), log)[0])
                if prepare:
                    prepare()
                seconds, cpu_seconds, kib = measure(argv, log, cwd)
                times.setdefault(key, []).append(seconds)
                cpu.setdefault(key, []).append(cpu_seconds)
                rss.setdefault(key, []).append(kib)

    def over_cat(key):
        return [t / c for t, c in zip(times[key], cat[key])]

    def over(key, base):
        return [a / b for a, b in zip(times[key], times[base])]

    def peak(key):
        return median(rss[key])

    print()
    print("%-30s %-15s %6s %7s %7s %8s %7s %7s %8s" % (
        "project", "run", "files", "MB", "cat s", "run s", "cpu s", "/ cat", "peak MiB"))
    for p in projects:
        for key, *_ in p.runs:
            print("%-30s %-15s %6d %7.1f %7.3f %8.3f %7.2f %7.2f %8.1f" % (
                p.label, key, p.files, p.bytes / 1e6, median(cat[key]), median(times[key]),
                median(cpu[key]), median(over_cat(key)), peak(key) / 1024))

    s = SIZES[args.quick]
    big, small = s["tiled"]
    deep_big, deep_small = s["deep"]
    bytes_per_base = [(a - b) * 1024 / ((deep_big - deep_small) * READ_LENGTH)
                      for a, b in zip(rss["deep%d" % deep_big], rss["deep%d" % deep_small])]
    rss_ratio = [a / b for a, b in zip(rss["tiled%d" % big], rss["tiled%d" % small])]
    rows = [
        ("%d reads in %d amplicons: time / cat" % (s["amplicons"] * s["amplicon_reads"],
                                                   s["amplicons"]),
         over_cat("amplicons"), 3),
        ("the same with -indel: time / cat", over_cat("amplicons_indel"), 15),
        ("tiled contig, %d vs %d reads: time ratio" % (big, small),
         over("tiled%d" % big, "tiled%d" % small), 5.5),
        ("%d contigs x 1 read vs %d x %d: time ratio" % (s["singles"], *s["grouped"]),
         over("singles", "grouped"), 1.3),
        ("tiled contig, %d vs %d reads: peak RSS ratio" % (big, small), rss_ratio, 1.3),
        ("deep amplicon, %d vs %d reads: bytes / base" % (deep_big, deep_small),
         bytes_per_base, 40),
        ("vornel, %d traces: time / cat" % s["traces"], over_cat("vornel"), 3),
    ]
    print()
    print("%-50s %9s %17s %8s  %s" % ("figure", "median", "rounds' range", "goal", "met"))
    for label, values, goal in rows:
        value = median(values)
        print("%-50s %9.2f %8.2f-%-8.2f <= %-4g %s" % (
            label, value, min(values), max(values), goal, "yes" if value <= goal else "NO"))
    print()
    print("median of %d interleaved rounds; whole run %.0f s" % (
        args.rounds, time.perf_counter() - began))


if __name__ == "__main__":
    main()
