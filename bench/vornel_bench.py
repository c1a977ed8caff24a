#!/usr/bin/env python3
"""Throughput and peak memory of vornel against a peer doing comparable work.

Copies the real traces of tests/data/vornel (ABIF and SCF, plain and
gzip-compressed) many times into a temporary project and, in one run:

- converts the plain ABIF copies with vornel (one process for all),
- converts the same files to SCF with convert_trace (Debian's
  staden-io-lib-utils; one process per trace, as that tool works),
- reads the same files with cat (the floor: reading alone),
- converts the compressed copies and the whole set with vornel.

It prints traces per second and peak memory for each, the ratio of
vornel's throughput to the peer's on plain traces (goal: at least 3) and
the ratio of vornel's time to cat's on the same files (goal: at most 3).
Each timing is the best of --repeat runs. With --baseline, another build's
vornel is timed on the plain ABIF copies too, in rounds that run cat, the
other build and this one in turn; each is shown as the median over the
rounds of its time over cat's in the same round.

vornel converts the traces of a run on all the processors it may use. In
rounds of cat, vornel on all of them and vornel on one (taskset -c 0), the
same plain ABIF copies give the median of each vornel's time over cat's in
the same round (goal on 8 cores: at most 1 on all of them). With --cores
only these rounds are run; --traces DIR takes the traces of a directory
instead of the copies. Not part of the test suite.

Usage: bench/vornel_bench.py [--build DIR] [--baseline DIR] [--copies N] [--repeat R]
                             [--cores] [--traces DIR]
"""
import statistics
import argparse
import gzip
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(ROOT, "tests", "data", "vornel")
ABIF = ["3100.ab1.gz", "3730.ab1.gz"]
SCF = ["3100.v2.scf", "3100.v3.scf.gz", "3730.v3.scf"]


def run_measured(argv, cwd):
    """Runs argv and returns (wall seconds, peak RSS in MiB).

    The peak memory comes from GNU time (the process tree of argv alone);
    without it, from this script's children, which includes the short-lived
    fork of this interpreter."""
    gnu_time = shutil.which("time") if os.path.exists("/usr/bin/time") else None
    with tempfile.NamedTemporaryFile("r") as report:
        cmd = argv
        if gnu_time:
            cmd = ["/usr/bin/time", "-f", "%M", "-o", report.name] + argv
        start = time.perf_counter()
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if r.returncode != 0:
            raise SystemExit("failed: %s" % " ".join(argv[:3]))
        if gnu_time:
            kib = int(report.read().split()[-1])
        else:
            kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return seconds, kib / 1024.0


def best(fn, repeat):
    results = [fn() for _ in range(repeat)]
    return min(results, key=lambda r: r[0])


def project(root, name):
    p = os.path.join(root, name)
    for d in ("chromat_dir", "phd_dir", "poly_dir"):
        os.makedirs(os.path.join(p, d))
    return p


def clear_outputs(p):
    for d in ("phd_dir", "poly_dir"):
        for f in os.listdir(os.path.join(p, d)):
            os.unlink(os.path.join(p, d, f))


def fill(p, sources, copies, compressed):
    names = []
    for src in sources:
        raw = open(os.path.join(DATA, src), "rb").read()
        if src.endswith(".gz"):
            raw = gzip.decompress(raw)
        stem = src[:-3] if src.endswith(".gz") else src
        for k in range(copies):
            name = "c%04d_%s" % (k, stem) + (".gz" if compressed else "")
            data = gzip.compress(raw, 6) if compressed else raw
            with open(os.path.join(p, "chromat_dir", name), "wb") as f:
                f.write(data)
            names.append(name)
    return names


def vornel_run(vornel, p, repeat):
    def once():
        clear_outputs(p)
        return run_measured([vornel, "-overwrite"], p)
    return best(once, repeat)


def compare_builds(baseline, vornel, plain, files, rounds):
    """Per round: cat, the baseline's vornel, this vornel; the medians of
    each vornel's time over cat's time of the same round."""
    ratios = {"baseline": [], "this build": []}
    for _ in range(rounds):
        cat_seconds = run_measured(["cat"] + files, plain)[0]
        for key, exe in (("baseline", baseline), ("this build", vornel)):
            clear_outputs(plain)
            ratios[key].append(run_measured([exe, "-overwrite"], plain)[0] / cat_seconds)
    print()
    print("time / cat on plain ABIF, median of %d rounds (range):" % rounds)
    for key, values in ratios.items():
        print("  %-11s %5.2f (%.2f-%.2f)" % (key, statistics.median(values), min(values), max(values)))


def compare_cores(vornel, plain, files, rounds):
    """Per round: cat, vornel on every processor it may use, vornel on one;
    the medians of each vornel's time over cat's time of the same round."""
    if not shutil.which("taskset"):
        raise SystemExit("taskset (util-linux) is needed for the run on one processor")
    runs = (("all cores", [vornel, "-overwrite"]),
            ("one core", ["taskset", "-c", "0", vornel, "-overwrite"]))
    ratios = {label: [] for label, _ in runs}
    for _ in range(rounds):
        cat_seconds = run_measured(["cat"] + files, plain)[0]
        for label, argv in runs:
            clear_outputs(plain)
            ratios[label].append(run_measured(argv, plain)[0] / cat_seconds)
    print()
    print("vornel time / cat on %d plain traces, median of %d rounds (range); "
          "%d processors usable, nproc %d:" % (len(files), rounds, len(os.sched_getaffinity(0)),
                                              os.cpu_count()))
    for label, values in ratios.items():
        print("  %-10s %5.2f (%.2f-%.2f)" % (label, statistics.median(values), min(values), max(values)))
    print("  goal on 8 cores: all cores <= 1")


def given_traces(root, source):
    """A project whose chromat directory holds the trace files of source."""
    p = project(root, "given")
    names = sorted(n for n in os.listdir(source) if os.path.isfile(os.path.join(source, n)))
    for n in names:
        shutil.copy(os.path.join(source, n), os.path.join(p, "chromat_dir", n))
    return p, names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--baseline", default=None, help="another build directory to compare with")
    ap.add_argument("--copies", type=int, default=100)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--cores", action="store_true",
                    help="only the rounds on all processors and on one")
    ap.add_argument("--traces", default=None,
                    help="a directory of traces for those rounds instead of the copies")
    args = ap.parse_args()
    vornel = os.path.join(os.path.abspath(args.build), "bin", "vornel")
    if not os.access(vornel, os.X_OK):
        raise SystemExit("no vornel at %s (build it first)" % vornel)
    peer = shutil.which("convert_trace")

    root = tempfile.mkdtemp(prefix="vornel-bench-")
    try:
        if args.cores:
            if args.traces:
                p, names = given_traces(root, args.traces)
            else:
                p = project(root, "plain_abif")
                names = fill(p, ABIF, args.copies, False)
            files = [os.path.join(p, "chromat_dir", n) for n in names]
            compare_cores(vornel, p, files, max(args.repeat, 5))
            return
        plain = project(root, "plain_abif")
        abif_names = fill(plain, ABIF, args.copies, False)
        packed = project(root, "gz")
        gz_names = fill(packed, ABIF + SCF, args.copies // 2 or 1, True)
        mixed = project(root, "all")
        all_names = fill(mixed, ABIF + SCF, args.copies // 2 or 1, False)
        all_names += fill(mixed, ABIF + SCF, args.copies // 2 or 1, True)

        rows = []
        v_plain = vornel_run(vornel, plain, args.repeat)
        rows.append(("vornel, plain ABIF", len(abif_names), v_plain))
        v_gz = vornel_run(vornel, packed, args.repeat)
        rows.append(("vornel, .gz ABIF+SCF", len(gz_names), v_gz))
        v_all = vornel_run(vornel, mixed, args.repeat)
        rows.append(("vornel, plain+.gz mix", len(all_names), v_all))

        files = [os.path.join(plain, "chromat_dir", n) for n in abif_names]
        c = best(lambda: run_measured(["cat"] + files, plain), args.repeat)
        rows.append(("cat, plain ABIF", len(files), c))

        p = None
        if peer:
            out = os.path.join(root, "peer_out")
            os.makedirs(out)
            script = "for f in \"$@\"; do convert_trace -out_format scf < \"$f\" > %s/\"${f##*/}\".scf || exit 1; done" % out
            p = best(lambda: run_measured(["sh", "-c", script, "sh"] + files, plain), args.repeat)
            rows.append(("convert_trace -> SCF, plain ABIF", len(files), p))

        print("%-34s %7s %9s %12s %10s" % ("run", "traces", "seconds", "traces/s", "peak MiB"))
        for label, n, (sec, mib) in rows:
            print("%-34s %7d %9.3f %12.1f %10.1f" % (label, n, sec, n / sec, mib))
        print()
        if p:
            ratio = (len(files) / v_plain[0]) / (len(files) / p[0])
            print("throughput vornel / convert_trace on plain ABIF: %.1f (goal >= 3)" % ratio)
        else:
            print("convert_trace not installed (staden-io-lib-utils): no peer ratio")
        print("time vornel / cat on plain ABIF: %.2f (goal <= 3)" % (v_plain[0] / c[0]))
        if args.baseline:
            baseline = os.path.join(os.path.abspath(args.baseline), "bin", "vornel")
            compare_builds(baseline, vornel, plain, files, max(args.repeat, 3))
        compare_cores(vornel, plain, files, max(args.repeat, 3))
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
