#!/usr/bin/env bash
# The contig-analysis benchmark: generates large projects (20 amplicons of
# 500 reads; one contig tiled by 10,000 reads; the same with 2,500 reads),
# then times the analysis of each in the windowed default and in memory,
# with and without "-indel" and with and without grouping the reads into
# samples ("-source"), against the time it takes merely to read the same
# files (`cat`) and the time the read loader alone takes ("loadonly").
# Prints wall time and peak resident memory per run.
# Usage: bench/contig_analysis_bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
work="${2:-}"
cmake --build "$build" -j 8 --target duskmar_detect duskmar_model duskmar_project duskmar_foundation >/dev/null
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
g++ -std=c++17 -O2 -I"$root" "$here/contig_analysis_bench.cpp" -o "$work/contig_analysis_bench" \
  -Wl,--start-group "$build"/analysis/libduskmar_detect.a "$build"/analysis/libduskmar_model.a \
  "$build"/analysis/libduskmar_project.a "$build"/lib/libduskmar_foundation.a -Wl,--end-group

generate() {  # name, generator arguments...
  local dir="$work/$1"
  shift
  [ -d "$dir/edit_dir" ] || python3 "$here/make_contig_project.py" "$dir" "$@"
}
generate amplicons amplicons 20 500 600
generate tiled tiled 10000 600 10
generate tiled_quarter tiled 2500 600 10

for project in amplicons tiled tiled_quarter; do
  dir="$work/$project"
  files=$(find "$dir" -type f \( -name '*.ace' -o -name '*.phd.1' -o -name '*.poly' \) | wc -l)
  bytes=$(find "$dir" -type f \( -name '*.ace' -o -name '*.phd.1' -o -name '*.poly' \) -print0 | du -cb --files0-from=- | tail -1 | cut -f1)
  find "$dir" -type f -print0 | xargs -0 cat >/dev/null  # warm the page cache
  start=$(date +%s.%N)
  find "$dir" -type f \( -name '*.ace' -o -name '*.phd.1' -o -name '*.poly' \) -print0 | xargs -0 cat >/dev/null
  floor=$(echo "$(date +%s.%N) - $start" | bc)
  echo "$project: $files files, $bytes bytes; cat floor ${floor}s"
  for run in "loadonly" "lomem" "lomem nogroup" "lomem indel" \
             "inmemory" "inmemory nogroup" "inmemory indel"; do
    printf '  %-17s ' "$run"
    # shellcheck disable=SC2086
    "$work/contig_analysis_bench" "$dir" $run 2>/dev/null
  done
  # The whole program, report included, when it has been built.
  if [ -x "$build/bin/duskmar" ]; then
    for flags in "" "-lomem OFF"; do
      printf '  %-17s ' "duskmar ${flags:--lomem ON}"
      # shellcheck disable=SC2086
      /usr/bin/time -f 'wall-s %e peak-rss-mib %M' "$build/bin/duskmar" -dir "$dir" -source 1 4 -update OFF \
        -o "$work/report.txt" $flags 2>&1 >/dev/null | tail -1 | awk '{ printf "%s %s %s %.1f\n", $1, $2, $3, $4 / 1024 }'
    done
  fi
done
