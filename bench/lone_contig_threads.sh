#!/usr/bin/env bash
# Times one contig of many reads, analysed on one core and on CORES cores
# (taskset), "-update OFF" so that the project is left as it is and every
# run reads the same files. One amplicon of 5,000 reads of 600 bases and
# one contig tiled by 5,000 reads (a read every 10 bases), generated into
# WORK_DIR once. Prints the median wall time of ROUNDS runs on each and
# their ratio.
# Usage: bench/lone_contig_threads.sh BIN_DIR WORK_DIR [CORES] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "$1" && pwd)"
work="$2"
cores="${3:-8}"
rounds="${4:-5}"
mkdir -p "$work"

generate() {  # name, generator arguments...
  local dir="$work/$1"
  shift
  [ -d "$dir/edit_dir" ] || python3 "$here/make_contig_project.py" "$dir" "$@"
}
generate amplicons_1_5000_600 amplicons 1 5000 600
generate tiled_5000_600_10 tiled 5000 600 10

# The median wall seconds of ROUNDS runs of duskmar on CPUs $2 over project $1.
median_wall() {
  local project="$1" cpus="$2" i
  for ((i = 0; i < rounds; ++i)); do
    /usr/bin/time -f "%e" taskset -c "$cpus" "$bin/duskmar" -dir "$project" -update OFF \
      -o /dev/null 2>&1 >/dev/null | tail -1
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

printf '%-22s %10s %10s %7s\n' project "1 core" "$cores cores" ratio
for name in amplicons_1_5000_600 tiled_5000_600_10; do
  one=$(median_wall "$work/$name" 0)
  many=$(median_wall "$work/$name" "0-$((cores - 1))")
  printf '%-22s %9ss %9ss %6.2fx\n' "$name" "$one" "$many" "$(echo "$one / $many" | bc -l)"
done
