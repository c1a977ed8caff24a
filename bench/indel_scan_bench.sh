#!/usr/bin/env bash
# Builds bench/indel_scan_bench.cpp against the libraries of a build
# directory (optimised, as the default RelWithDebInfo build is) and runs it.
# Usage: bench/indel_scan_bench.sh [BUILD_DIR] [READS] [LENGTH]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
cmake --build "$build" -j 8 --target duskmar_detect duskmar_model duskmar_project duskmar_foundation >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -O2 -I"$root" "$here/indel_scan_bench.cpp" -o "$out/indel_scan_bench" \
  -Wl,--start-group "$build"/analysis/libduskmar_detect.a "$build"/analysis/libduskmar_model.a \
  "$build"/analysis/libduskmar_project.a "$build"/lib/libduskmar_foundation.a -Wl,--end-group
"$out/indel_scan_bench" "${2:-10000}" "${3:-800}"
