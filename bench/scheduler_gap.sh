#!/usr/bin/env bash
# The scheduler's own time per command: N trivial compiles (the compiler is `true`) with
# ZRVBUILD_JOBS=2 and a trace, for N = 1,000 and 10,000. From the trace, the gap between one
# command's end and the start of the next one in the same job slot; its median should not grow
# with N (every start and end costs the same, whatever the number of jobs).
#
# Usage: bench/scheduler_gap.sh [ZRVBUILD] [OUTPUT.md]
#   ZRVBUILD   the program to measure (default: build/bench/zrvbuild)
#   OUTPUT.md  where the table goes (default: standard output)
set -euo pipefail

zrvbuild=$(realpath "${1:-build/bench/zrvbuild}")
source "$(dirname "$0")/common.sh"
tables_to "${2:-}"
command -v jq >/dev/null || {
  echo "scheduler_gap.sh: please install jq" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The median and 90th percentile, in microseconds, of the gaps in one trace.
gaps() {
  jq -r '[.traceEvents[] | select(.ph == "X" and .pid == 1)] | group_by(.tid)
    | map(sort_by(.ts) | [range(1; length) as $i | .[$i].ts - (.[$i - 1].ts + .[$i - 1].dur)])
    | add | sort | "\(.[length / 2 | floor]) \(.[length * 9 / 10 | floor]) \(length)"' "$1"
}

echo "| commands | median gap (µs) | 90th percentile (µs) | gaps | wall (s) |" >&3
echo "|---:|---:|---:|---:|---:|" >&3
for count in 1000 10000; do
  rm -rf "n$count"
  mkdir "n$count"
  (
    cd "n$count"
    sources=()
    for ((i = 0; i < count; i++)); do
      sources+=("s$i.c")
    done
    touch "${sources[@]}"
    start=$(date +%s%N)
    CC=true ZRVBUILD_JOBS=2 ZRVBUILD_TRACE=trace.json "$zrvbuild" -c "${sources[@]}"
    end=$(date +%s%N)
    read -r median p90 number < <(gaps trace.json)
    printf '| %d | %s | %s | %s | %.1f |\n' "$count" "$median" "$p90" "$number" \
      "$(echo "($end - $start) / 1000000000" | bc -l)" >&3
  )
done
