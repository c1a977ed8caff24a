#!/usr/bin/env python3
"""duskmar's speed on every core it may use and on one core.

    parallel_bench.py [--duskmar PATH] [--work DIR] [--rounds N]

Every time is compared with the time `cat` takes to read the project's input
files (ACE, PHD and POLY files; xargs -0 -a LIST cat > /dev/null, warm
cache), measured just before each run, as full_bench.py does. Each run is
made twice, on every CPU of this process's affinity mask and under
`taskset -c` on the first of them (one CPU: the serial path). The rounds are
interleaved and a figure is the median of its per-round values.

Projects (made by make_contig_project.py into the work folder, shared with
full_bench.py, and analysed with "-source 1 4 -update OFF", the report
outside the project):

- 20 amplicons of 500 reads (10^4 reads of 600 bases), without and with
  "-indel": time / cat on all cores;
- one amplicon covered by 5,000 reads: time on one core / time on all cores.

The goals hold for a machine of 8 cores. Not part of the test suite.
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
import full_bench  # noqa: E402

ROUNDS = 3
READ_LENGTH = 600
GOAL_CORES = 8
TASKSET = shutil.which("taskset") or "/usr/bin/taskset"


def one_cpu_prefix():
    """taskset narrowing a child to the first CPU this process may use."""
    return [TASKSET, "-c", str(min(os.sched_getaffinity(0)))]


def build_plan(args, work, out):
    projects = []

    def project(label, *gen_args):
        p = full_bench.Project(label, full_bench.generate(work, *gen_args),
                               full_bench.PROJECT_INPUTS, out)
        projects.append(p)
        return p

    def add(p, key, extra=()):
        for cores, prefix in (("all", []), ("one", one_cpu_prefix())):
            report = os.path.join(out, "%s_%s.out" % (key, cores))
            p.runs.append(((key, cores), prefix + [args.duskmar, "-dir", p.path]
                           + full_bench.DUSKMAR_FLAGS + ["-o", report] + list(extra)))

    amplicons = project("20 amplicons x 500 reads", "amplicons", 20, 500, READ_LENGTH)
    add(amplicons, "amplicons")
    add(amplicons, "amplicons_indel", ["-indel"])
    add(project("1 amplicon x 5000 reads", "amplicons", 1, 5000, READ_LENGTH), "one_contig")
    return projects


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--duskmar", default=os.path.join(ROOT, "build", "bin", "duskmar"))
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "duskmar-full-bench"))
    ap.add_argument("--rounds", type=int, default=ROUNDS,
                    help="interleaved rounds (default %d)" % ROUNDS)
    args = ap.parse_args()
    args.duskmar = os.path.abspath(args.duskmar)
    for exe in (args.duskmar, full_bench.GNU_TIME, TASKSET):
        if not os.access(exe, os.X_OK):
            raise SystemExit("no program at %s" % exe)
    work = os.path.abspath(args.work)
    out = os.path.join(work, "runs")
    os.makedirs(out, exist_ok=True)
    began = time.perf_counter()

    print("projects in %s" % work, flush=True)
    projects = build_plan(args, work, out)
    for p in projects:
        for (key, cores), argv in p.runs:
            print("  %-15s %-3s %s" % (key, cores, " ".join(argv)))
    times, cpu, cat = {}, {}, {}
    for p in projects:  # warm the page cache
        subprocess.run(p.cat_argv(), check=True, stdout=subprocess.DEVNULL)
    for r in range(args.rounds):
        print("round %d of %d" % (r + 1, args.rounds), flush=True)
        for p in projects:
            for run, argv in p.runs:
                log = os.path.join(out, "%s_%s.stderr" % run)
                cat.setdefault(run, []).append(full_bench.measure(p.cat_argv(), log)[0])
                seconds, cpu_seconds, _ = full_bench.measure(argv, log)
                times.setdefault(run, []).append(seconds)
                cpu.setdefault(run, []).append(cpu_seconds)

    median = statistics.median

    def over_cat(run):
        return [t / c for t, c in zip(times[run], cat[run])]

    def speedup(key):
        return [one / all_ for one, all_ in zip(times[(key, "one")], times[(key, "all")])]

    print()
    print("%-26s %-15s %5s %6s %7s %7s %8s %7s %7s" % (
        "project", "run", "cores", "files", "MB", "cat s", "run s", "cpu s", "/ cat"))
    for p in projects:
        for run, _ in p.runs:
            print("%-26s %-15s %5s %6d %7.1f %7.3f %8.3f %7.2f %7.2f" % (
                p.label, run[0], run[1], p.files, p.bytes / 1e6, median(cat[run]),
                median(times[run]), median(cpu[run]), median(over_cat(run))))

    rows = [
        ("20 amplicons, all cores: time / cat", over_cat(("amplicons", "all")), "<=", 0.6),
        ("the same with -indel: time / cat", over_cat(("amplicons_indel", "all")), "<=", 3),
        ("one contig of 5000 reads: one core / all cores", speedup("one_contig"), ">=", 4),
    ]
    print()
    print("%-50s %9s %17s %8s  %s" % ("figure", "median", "rounds' range", "goal", "met"))
    for label, values, sense, goal in rows:
        value = median(values)
        met = value <= goal if sense == "<=" else value >= goal
        print("%-50s %9.2f %8.2f-%-8.2f %s %-4g %s" % (
            label, value, min(values), max(values), sense, goal, "yes" if met else "NO"))
    print()
    nproc = subprocess.run(["nproc"], stdout=subprocess.PIPE, text=True).stdout.strip()
    print("nproc %s, CPUs of the machine %d, CPUs in the affinity mask %d"
          " (the goals are for %d cores)" % (nproc, os.cpu_count(), len(os.sched_getaffinity(0)),
                                             GOAL_CORES))
    print("median of %d interleaved rounds; whole run %.0f s" % (
        args.rounds, time.perf_counter() - began))


if __name__ == "__main__":
    main()
