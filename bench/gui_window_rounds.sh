#!/bin/bash
# Rounds of bench/gui_window_bench.cpp, each in a process of its own, the
# builds given interleaved within each round, and the median and range of
# each figure per build. See bench/README.md.
#
#     bench/gui_window_rounds.sh [--rounds N] CATALOGUE_DIR BENCH_BINARY...
set -euo pipefail
rounds=5
if [[ ${1:-} == --rounds ]]; then
    rounds=$2
    shift 2
fi
catalogue=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((round = 1; round <= rounds; round++)); do
    n=0
    for binary in "$@"; do
        n=$((n + 1))
        "$binary" "$catalogue" 2>/dev/null | grep '^RESULT' >>"$out/$n"
    done
done
n=0
for binary in "$@"; do
    n=$((n + 1))
    echo "$binary ($rounds rounds): median [min - max]"
    python3 - "$out/$n" <<'PY'
import statistics, sys
rows = [dict(field.split("=") for field in line.split()[1:]) for line in open(sys.argv[1])]
for key in rows[0]:
    values = sorted(float(row[key]) for row in rows)
    print(f"  {key:20} {statistics.median(values):9.1f}  [{values[0]:.1f} - {values[-1]:.1f}]")
PY
done
