#!/usr/bin/env bash
# Runs duskmar over a matrix of options on every project given and keeps,
# per run, the report, both streams, the exit status and every project file
# it wrote, so that two builds can be compared with `diff -r`:
#
#   bench/identity/run_matrix.sh BIN_DIR OUT_DIR PROJECT...
#   diff -r OUT_BEFORE OUT_AFTER
#
# Each run works on a fresh copy of the project. Lines that differ between
# any two runs (dates, the run's thumbprint, the copy's path) are masked.
set -euo pipefail
bin=$(cd "$1" && pwd); out=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"; out=$(cd "$out" && pwd)
shim="$out/.fixed_pid.so"
cc -shared -fPIC -O2 -o "$shim" "$here/fixed_pid.c"

options=(
  ""
  "-lomem OFF"
  "-indel"
  "-lomem OFF -indel"
  "-source 1 4"
  "-source 1 4 -lomem OFF"
  "-source 1 4 -indel -nav -inav"
  "-xml"
  "-xml -indel -source 1 4"
  "-ref on"
  "-refcomp on"
  "-refcomp on -lomem OFF -indel"
  "-update OFF -o on"
  "-clear"
  "-snp het -flanking 10 -rank 3"
)

mask() {
  sed -e "s#$1#PROJECT#g" \
      -e 's/[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]* [0-9]*/DATE/g' \
      -e 's/[0-9]\{2\}\/[0-9]\{2\}\/[0-9]\{2\} [0-9:]\{8\}/DATE/g' \
      -e 's/[0-9]\{6\}:[0-9]\{6\}/DATE/g' \
      -e 's/\(THUMBPRINT\)[^\n]*/\1/' \
      -e 's#<thumbprint>[^<]*</thumbprint>#<thumbprint/>#' \
      -e 's/^\(TIME\|CURRENT_DIRECTORY\)[: ].*/\1/' \
      -e 's#<\(time\|current_directory\)>[^<]*</\1>#<\1/>#'
}

for project in "$@"; do
  name=$(basename "$project")
  for i in "${!options[@]}"; do
    run="$out/$name/$i"
    rm -rf "$run"; mkdir -p "$run"
    work=$(mktemp -d "${TMPDIR:-/tmp}/identity.XXXXXX")
    cp -R "$project/." "$work/"
    # shellcheck disable=SC2086
    set +e
    (cd "$work" && LD_PRELOAD="$shim" "$bin/duskmar" -dir "$work" ${options[$i]} \
        >"$run/stdout" 2>"$run/stderr")
    echo $? >"$run/status"
    set -e
    echo "${options[$i]}" >"$run/options"
    mask "$work" <"$run/stdout" >"$run/stdout.m" && mv "$run/stdout.m" "$run/stdout"
    mask "$work" <"$run/stderr" >"$run/stderr.m" && mv "$run/stderr.m" "$run/stderr"
    (cd "$work" && find . -type f | sort) | while read -r f; do
      mkdir -p "$run/files/$(dirname "$f")"
      mask "$work" <"$work/$f" >"$run/files/$f"
    done
    rm -rf "$work"
  done
done
