#!/usr/bin/env bash
# Runs vornel over a matrix of option sets on the traces given and keeps,
# per run, both streams, the exit status and every file the run left in
# the project, so that two builds can be compared with `diff -r`:
#
#   bench/identity/vornel_matrix.sh BIN_DIR OUT_DIR INPUT...
#   diff -r OUT_BEFORE OUT_AFTER
#
# An INPUT is a trace file (ABIF or SCF, plain or .gz) or a directory of
# them. Every trace is offered plain and gzip-compressed, and beside them a
# few damaged ones (cut short, not a trace at all, behind a MacBinary
# header), so that the skip messages are compared too. Each run works in a
# fresh project; the run's time in the PHD files, the build's date and the
# project's path are masked.
set -euo pipefail
bin=$(cd "$1" && pwd); out=$2; shift 2
mkdir -p "$out"; out=$(cd "$out" && pwd)

traces=$(mktemp -d "${TMPDIR:-/tmp}/vornel-traces.XXXXXX")
trap 'rm -rf "$traces"' EXIT

# Every input trace under its own name, as a plain file and compressed.
add_trace() {
  local file=$1 stem
  stem=$(basename "$file")
  if [[ $stem == *.gz ]]; then
    stem=${stem%.gz}
    gzip -dc "$file" >"$traces/$stem"
  else
    cp "$file" "$traces/$stem"
  fi
  gzip -n -c "$traces/$stem" >"$traces/z_$stem.gz"
}
for input in "$@"; do
  if [[ -d $input ]]; then
    while IFS= read -r -d '' f; do add_trace "$f"; done < <(
      find "$input" -type f \( -name '*.ab1*' -o -name '*.abi*' -o -name '*.scf*' \) -print0 | sort -z)
  else
    add_trace "$input"
  fi
done
first=$(find "$traces" -maxdepth 1 -type f ! -name 'z_*' | sort | head -1)
head -c 3000 "$first" >"$traces/cut_short.ab1"
printf 'not a trace\n' >"$traces/text.scf"
{ head -c 128 /dev/zero; cat "$first"; } >"$traces/macbinary.ab1"
# From an SCF trace of version 1 or 2 (one record per base): a copy whose
# bases 40 to 59 have lost their qualities, which vornel skips with a
# warning, and noisy copies, whose samples are in part cut to 0 or replaced
# by other values, so that the peak and area rules meet many more runs,
# gaps and ties than a clean trace offers.
python3 - "$traces" <<'PY'
import os, random, struct, sys
for name in sorted(os.listdir(sys.argv[1])):
    data = bytearray(open(os.path.join(sys.argv[1], name), "rb").read())
    if data[:4] != b".scf" or data[36:37] not in (b"1", b"2"):
        continue
    points, samples_at = struct.unpack(">II", data[4:12])
    count, bases_at = struct.unpack(">I", data[12:16])[0], struct.unpack(">I", data[24:28])[0]
    size = struct.unpack(">I", data[40:44])[0]
    if count < 60:
        continue
    for seed in range(3):
        noisy = bytearray(data)
        rng = random.Random(seed)
        top = 256 ** size
        for at in range(samples_at, samples_at + 4 * points * size, size):
            roll = rng.randrange(10)
            if roll < 2 + seed:
                value = 0
            elif roll == 9:
                value = rng.randrange(top if seed != 1 else 64)
            else:
                continue
            noisy[at:at + size] = value.to_bytes(size, "big")
        open(os.path.join(sys.argv[1], "noisy%d.scf" % seed), "wb").write(noisy)
    for i in range(40, 60):
        data[bases_at + 12 * i + 4:bases_at + 12 * i + 8] = b"\0\0\0\0"
    open(os.path.join(sys.argv[1], "no_quality.scf"), "wb").write(data)
    break
PY

# name | flags | set-up (a function run in the project before vornel)
runs=(
  "plain||"
  "overwrite|-overwrite|"
  "nostrip|-nostrip|"
  "short_flags|-o -s|"
  "again||setup_done_before"
  "again_overwrite|-overwrite|setup_done_before"
  "list|-list names.txt|setup_list"
  "list_stdin|-list -|setup_list"
  "list_missing|-list absent.txt|"
  "rc_dirs||setup_rc"
  "rc_flags|-nostrip|setup_rc_flags"
  "edit_dir|-dir edit_dir|setup_edit_dir"
  "no_poly_dir||setup_no_poly_dir"
  "bad_flag|-x|"
  "dir_no_argument|-d|"
  "help|-h|"
  "version|-version -h|"
)

setup_done_before() { (cd "$1" && HOME="$1/home" DUSKMAR_PATH= "$bin/vornel" >/dev/null 2>&1 || true); }
setup_list() {
  (cd "$1/chromat_dir" && ls) | awk 'NR % 2 == 1 { print $0 " extra words" } NR % 2 == 0 { print "" ; print $0 }' >"$1/names.txt"
  echo "not_there.ab1" >>"$1/names.txt"
}
setup_rc() {
  mkdir -p "$1/other_phd" "$1/other_poly"
  printf 'phddir other_phd\npolydir other_poly ignored\n' >"$1/.vornelrc"
}
setup_rc_flags() { printf 'flag -o\nflag -l names.txt\n' >"$1/.vornelrc"; setup_list "$1"; }
setup_edit_dir() { mkdir -p "$1/edit_dir"; }
setup_no_poly_dir() { rmdir "$1/poly_dir"; }

mask() {
  sed -e "s#$1#PROJECT#g" \
      -e 's/^\(TIME:\) .*/\1 DATE/' \
      -e 's/^\(Build\) .*/\1 DATE/'
}

for entry in "${runs[@]}"; do
  IFS='|' read -r name flags setup <<<"$entry"
  run="$out/$name"
  rm -rf "$run"; mkdir -p "$run"
  work=$(mktemp -d "${TMPDIR:-/tmp}/vornel-identity.XXXXXX")
  mkdir -p "$work/chromat_dir" "$work/phd_dir" "$work/poly_dir"
  cp "$traces"/* "$work/chromat_dir/"
  [[ -n $setup ]] && "$setup" "$work"
  stdin=/dev/null
  [[ -f $work/names.txt ]] && stdin=$work/names.txt
  set +e
  # shellcheck disable=SC2086
  (cd "$work" && HOME="$work/home" DUSKMAR_PATH= "$bin/vornel" $flags \
      <"$stdin" >"$run/stdout" 2>"$run/stderr")
  echo $? >"$run/status"
  set -e
  echo "$flags" >"$run/options"
  mask "$work" <"$run/stdout" >"$run/stdout.m" && mv "$run/stdout.m" "$run/stdout"
  mask "$work" <"$run/stderr" >"$run/stderr.m" && mv "$run/stderr.m" "$run/stderr"
  (cd "$work" && find . -type f ! -path './chromat_dir/*' | sort) | while read -r f; do
    mkdir -p "$run/files/$(dirname "$f")"
    mask "$work" <"$work/$f" >"$run/files/$f"
  done
  (cd "$work" && find . -type f | sort) >"$run/tree"
  rm -rf "$work"
done
