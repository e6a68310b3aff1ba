#!/usr/bin/env bash
# Times `kestrova-cli verify` against `md5sum` over the same stored copies,
# both with a warm page cache, on the corpora of make_corpus.py. See
# bench/README.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repository=$(dirname "$here")

out="$here/out"
reps=3
cli="$repository/build/bin/kestrova-cli"
corpora="small large"
small_files=100000
small_max_mb=2048
large_files=20
large_file_mb=100

usage() {
    cat <<'USAGE'
usage: bench/verify_benchmark.sh [options]
  --reps N            repetitions of every measurement (default 3; the median is shown)
  --corpora LIST      "small", "large" or "small large" (default both)
  --out DIR           corpora and work folders (default bench/out)
  --cli PATH          the kestrova-cli to measure (default build/bin/kestrova-cli)
  --small-files N     files in the small-file corpus (default 100000)
  --small-max-mb N    size cap of the small-file corpus (default 2048)
  --large-files N     files in the large-file corpus (default 20)
  --large-file-mb N   size of each large file (default 100)
A quick run: bench/verify_benchmark.sh --reps 1 --small-files 5000 --large-files 4 --large-file-mb 25
USAGE
}

while (($#)); do
    case "$1" in
        --reps) reps=$2; shift 2 ;;
        --corpora) corpora=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --small-files) small_files=$2; shift 2 ;;
        --small-max-mb) small_max_mb=$2; shift 2 ;;
        --large-files) large_files=$2; shift 2 ;;
        --large-file-mb) large_file_mb=$2; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        *) echo "verify_benchmark: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

for tool in md5sum python3 find xargs; do
    command -v "$tool" >/dev/null || { echo "verify_benchmark: $tool is missing" >&2; exit 1; }
done
[[ -x "$cli" ]] || { echo "verify_benchmark: no kestrova-cli at $cli (build first)" >&2; exit 1; }
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || { echo "verify_benchmark: --reps needs a positive number" >&2; exit 2; }

# A benchmark never shuts anything down.
export KESTROVA_SHUTDOWN_COMMAND=true

corpus_dir="$out/corpus"
work="$out/work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
report="$out/verify-results-$(date +%Y%m%d-%H%M%S).txt"

which=both
[[ "$corpora" == small || "$corpora" == large ]] && which=$corpora
python3 "$here/make_corpus.py" --out "$corpus_dir" --which "$which" \
    --small-files "$small_files" --small-max-mb "$small_max_mb" \
    --large-files "$large_files" --large-file-mb "$large_file_mb" |
    sed 's/^/  /'

# The stored copies of a backup root: every file below its dated folders but
# the session markers, as NUL-separated paths.
list_copies() {
    find "$1" -mindepth 1 -maxdepth 1 -type d -name '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' \
        -print0 | xargs -0 -I{} find {} -type f ! -name '.kestrova-session-*' -print0
}

# seconds COMMAND...: wall time of one run, its output thrown away.
seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

median() {
    # shellcheck disable=SC2086 # $1 is a list of numbers, split on purpose
    printf '%s\n' $1 | sort -g |
        awk '{ v[NR] = $1 } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.3f\n", m
        }'
}

md5sum_copies() {
    xargs -0 -r md5sum <"$1"
}
export -f md5sum_copies

declare -A verify_times md5_times copy_bytes copy_counts
run_corpus() {
    local corpus=$1 source="$corpus_dir/$1" root="$work/$1-verify-root" list="$work/$1-copies"
    if [[ ! -f "$root/kestrova.db" ]]; then
        rm -rf "$root"
        mkdir -p "$root"
        echo "  backing up the $corpus corpus once"
        "$cli" backup "$source" "$root" --new >/dev/null 2>&1
    fi
    list_copies "$root" >"$list"
    copy_counts[$corpus]=$(tr -cd '\0' <"$list" | wc -c)
    copy_bytes[$corpus]=$(xargs -0 -r stat -c %s <"$list" | awk '{ s += $1 } END { print s + 0 }')
    echo
    echo "== $corpus corpus: ${copy_counts[$corpus]} copies, $((copy_bytes[$corpus] / 1024 / 1024)) MB (warm cache) =="
    # Every copy read once, so that both tools read from memory.
    xargs -0 -r cat <"$list" >/dev/null
    local rep t
    for ((rep = 1; rep <= reps; rep++)); do
        t=$(seconds "$cli" verify "$root")
        verify_times[$corpus]="${verify_times[$corpus]:-} $t"
        printf '    kestrova-cli verify %8.3f s\n' "$t"
        t=$(seconds bash -c 'md5sum_copies "$1"' _ "$list")
        md5_times[$corpus]="${md5_times[$corpus]:-} $t"
        printf '    md5sum              %8.3f s\n' "$t"
    done
}

exec > >(tee "$report") 2>&1
echo "Kestrova verify benchmark, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, $reps repetition(s) each"
echo "warm cache: the page cache cannot be dropped here, so every run reads from memory"
for corpus in $corpora; do
    run_corpus "$corpus"
done

echo
echo "== Summary: median of $reps repetition(s), throughput over the same copies =="
printf '  %-7s %10s %12s %10s %12s %8s\n' corpus verify "MB/s" md5sum "MB/s" ratio
for corpus in $corpora; do
    v=$(median "${verify_times[$corpus]}")
    m=$(median "${md5_times[$corpus]}")
    awk -v c="$corpus" -v v="$v" -v m="$m" -v b="${copy_bytes[$corpus]}" 'BEGIN {
        vt = (v > 0) ? b / v / 1048576 : 0; mt = (m > 0) ? b / m / 1048576 : 0
        ratio = (mt > 0) ? vt / mt : 0
        printf "  %-7s %9.3fs %12.1f %9.3fs %12.1f %8.2f   target >= 0.9 %s\n", c, v, vt, m, mt,
               ratio, (ratio >= 0.9) ? "met" : "MISSED"
    }'
done
echo
echo "Report written to $report"
