#!/usr/bin/env bash
# Times kestrova-cli against rsync, cp and md5sum on the corpora of
# make_corpus.py. See bench/README.md.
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
million_files=1000000
touch_percent=1
full_reps=
baseline_cli=
steps="full nochange touched"

usage() {
    cat <<'USAGE'
usage: bench/run_benchmarks.sh [options]
  --reps N            repetitions of every measurement (default 3; the median is shown)
  --corpora LIST      of "small", "large", "usr" (/usr/share/doc, /usr/include and
                      /usr/share/man copied), "million" (1,000,000 generated files)
                      (default "small large")
  --out DIR           corpora and work folders (default bench/out)
  --cli PATH          the kestrova-cli to measure (default build/bin/kestrova-cli)
  --small-files N     files in the small-file corpus (default 100000)
  --small-max-mb N    size cap of the small-file corpus (default 2048)
  --large-files N     files in the large-file corpus (default 20)
  --large-file-mb N   size of each large file (default 100)
  --million-files N   files of the generated corpus (default 1000000; 100 to a folder)
  --touch-percent N   share of files touched before the third run (default 1)
  --full-reps N       repetitions of the first backup (default: --reps); at least one
                      runs, since the later steps need its backup
  --steps LIST        of "full", "nochange", "touched" (default all three); without
                      "full" the first backup runs once untimed, without cp+md5sum,
                      or the backup of an earlier invocation in --out is reused
  --baseline-cli PATH another kestrova-cli (an earlier build) timed in the same rounds
                      of the later steps, right before --cli, on the same backup root
A quick run: bench/run_benchmarks.sh --reps 1 --small-files 5000 --large-files 4 --large-file-mb 25
The no-change rows at scale: bench/run_benchmarks.sh --corpora "usr million" --reps 5 \
    --full-reps 1 --steps "full nochange"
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
        --million-files) million_files=$2; shift 2 ;;
        --touch-percent) touch_percent=$2; shift 2 ;;
        --full-reps) full_reps=$2; shift 2 ;;
        --steps) steps=$2; shift 2 ;;
        --baseline-cli) baseline_cli=$2; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        *) echo "run_benchmarks: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

for tool in rsync md5sum cp python3; do
    command -v "$tool" >/dev/null || { echo "run_benchmarks: $tool is missing" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "run_benchmarks: /usr/bin/time is missing (package time)" >&2; exit 1; }
[[ -x "$cli" ]] || { echo "run_benchmarks: no kestrova-cli at $cli (build first)" >&2; exit 1; }
[[ -z "$baseline_cli" || -x "$baseline_cli" ]] ||
    { echo "run_benchmarks: no kestrova-cli at $baseline_cli" >&2; exit 1; }
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || { echo "run_benchmarks: --reps needs a positive number" >&2; exit 2; }
full_reps=${full_reps:-$reps}
[[ "$full_reps" =~ ^[1-9][0-9]*$ ]] || { echo "run_benchmarks: --full-reps needs a positive number" >&2; exit 2; }
for corpus in $corpora; do
    case $corpus in
        small | large | usr | million) ;;
        *) echo "run_benchmarks: unknown corpus $corpus" >&2; exit 2 ;;
    esac
done
has_step() { [[ " $steps " == *" $1 "* ]]; }

# A benchmark never shuts anything down.
export KESTROVA_SHUTDOWN_COMMAND=true

corpus_dir="$out/corpus"
work="$out/work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
report="$out/results-$(date +%Y%m%d-%H%M%S).txt"

for corpus in $corpora; do
    python3 "$here/make_corpus.py" --out "$corpus_dir" --which "$corpus" \
        --small-files "$small_files" --small-max-mb "$small_max_mb" \
        --large-files "$large_files" --large-file-mb "$large_file_mb" \
        --million-files "$million_files" --million-folders $(((million_files + 99) / 100)) |
        sed 's/^/  /'
done

declare -A times  # "corpus scenario tool" -> space-separated seconds
declare -A peaks  # "corpus scenario tool" -> largest peak resident set, KB

# measure CORPUS SCENARIO TOOL COMMAND...: one timed run; wall time from the
# clock, peak memory from /usr/bin/time -v.
measure() {
    local corpus=$1 scenario=$2 tool=$3
    shift 3
    local key="$corpus $scenario $tool" stats="$work/time.txt" log="$work/last-run.log"
    local start end rc=0
    # Every tool starts with nothing left to write from the one before:
    # kestrova-cli flushes its backup drive before it records, and would
    # otherwise also pay for writing out the other tools' copies.
    sync
    start=$(date +%s%N)
    /usr/bin/time -v -o "$stats" "$@" >"$log" 2>&1 || rc=$?
    end=$(date +%s%N)
    if ((rc != 0)); then
        echo "run_benchmarks: '$tool' failed ($scenario, $corpus corpus, exit $rc):" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    local seconds kb
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$stats")
    times[$key]="${times[$key]:-} $seconds"
    if ((kb > ${peaks[$key]:-0})); then
        peaks[$key]=$kb
    fi
    printf '    %-12s %-14s %8.3f s %8d MB\n' "$scenario" "$tool" "$seconds" $((kb / 1024))
}

median() {
    # shellcheck disable=SC2086 # $1 is a list of numbers, split on purpose
    printf '%s\n' $1 | sort -g |
        awk '{ v[NR] = $1 } END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.3f\n", m
        }'
}

# Reads every file once so that no tool pays for a cold cache the others do
# not: every figure is a warm-cache figure.
warm_up() {
    find "$1" -type f -print0 | xargs -0 -r cat >/dev/null
}

copy_and_digest() {
    cp -a "$1" "$2" && cd "$2" && find . -type f -print0 | xargs -0 -r md5sum >/dev/null
}
export -f copy_and_digest

run_corpus() {
    local corpus=$1 source="$corpus_dir/$1"
    local kestrova_root="$work/$corpus-kestrova" rsync_copy="$work/$corpus-rsync"
    local cp_copy="$work/$corpus-cp" touch_list="$work/$corpus-touch-list"
    local files bytes
    files=$(find "$source" -type f | wc -l)
    bytes=$(du -sb "$source" | cut -f1)
    echo
    echo "== $corpus corpus: $files files, $((bytes / 1024 / 1024)) MB (warm cache) =="
    warm_up "$source"

    if has_step full; then
        echo "  first full backup into an empty folder"
        for ((rep = 1; rep <= full_reps; rep++)); do
            rm -rf "$kestrova_root" "$rsync_copy" "$cp_copy"
            mkdir -p "$kestrova_root" "$rsync_copy"
            measure "$corpus" full kestrova "$cli" backup "$source" "$kestrova_root" --new
            measure "$corpus" full rsync rsync -a "$source/" "$rsync_copy/"
            # shellcheck disable=SC2016 # expanded by the inner shell
            measure "$corpus" full cp+md5sum bash -c 'copy_and_digest "$1" "$2"' _ "$source" "$cp_copy"
        done
        rm -rf "$cp_copy"
    elif [[ -f "$kestrova_root/kestrova.db" && -d "$rsync_copy" ]]; then
        # A million files take minutes to back up the first time.
        echo "  reusing the first backup of an earlier invocation"
    else
        echo "  first backup (not part of the figures)"
        rm -rf "$kestrova_root" "$rsync_copy" "$cp_copy"
        mkdir -p "$kestrova_root" "$rsync_copy"
        measure "$corpus" setup kestrova "$cli" backup "$source" "$kestrova_root" --new
        measure "$corpus" setup rsync rsync -a "$source/" "$rsync_copy/"
    fi

    if has_step nochange; then
    echo "  second run, nothing changed"
    for ((rep = 1; rep <= reps; rep++)); do
        if [[ -n "$baseline_cli" ]]; then
            measure "$corpus" nochange baseline "$baseline_cli" backup "$source" "$kestrova_root"
        fi
        measure "$corpus" nochange kestrova "$cli" backup "$source" "$kestrova_root"
        measure "$corpus" nochange rsync rsync -a "$source/" "$rsync_copy/"
    done
    fi

    corpus_files[$corpus]=$files
    has_step touched || return 0
    echo "  run after touching ${touch_percent}% of the files"
    find "$source" -type f | sort |
        awk -v step=$((100 / touch_percent)) 'NR % step == 1' >"$touch_list"
    for ((rep = 1; rep <= reps; rep++)); do
        # A new modification time on the same files for every repetition.
        tr '\n' '\0' <"$touch_list" | xargs -0 -r touch
        if [[ -n "$baseline_cli" ]]; then
            # Its own touch first, so that both builds copy the same files.
            tr '\n' '\0' <"$touch_list" | xargs -0 -r touch
            measure "$corpus" touched baseline "$baseline_cli" backup "$source" "$kestrova_root"
        fi
        measure "$corpus" touched kestrova "$cli" backup "$source" "$kestrova_root"
        measure "$corpus" touched rsync rsync -a "$source/" "$rsync_copy/"
    done
}

declare -A corpus_files
exec > >(tee "$report") 2>&1
echo "Kestrova benchmarks, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, $reps repetition(s) each" \
    "(first backup: $full_reps)"
echo "warm cache: the page cache cannot be dropped here, so every run reads from memory"

for corpus in $corpora; do
    run_corpus "$corpus"
done

# ratio_line LABEL NUMERATOR DENOMINATOR TARGET: the ratio against its target
# (no target when TARGET is "-").
ratio_line() {
    awk -v label="$1" -v a="$2" -v b="$3" -v target="$4" 'BEGIN {
        ratio = (b > 0) ? a / b : 0
        if (target == "-") { printf "  %-46s %6.2f\n", label, ratio; exit }
        printf "  %-46s %6.2f   target <= %-4s %s\n", label, ratio, target,
               (ratio <= target) ? "met" : "MISSED"
    }'
}

echo
echo "== Summary: median seconds of $reps repetition(s), warm cache =="
printf '  %-7s %-22s %10s %10s %12s %10s\n' corpus run kestrova-cli "rsync -a" "cp -a+md5sum" \
    baseline
declare -A med
for corpus in $corpora; do
    for scenario in full nochange touched; do
        case $scenario in
            full) label="first full backup" ;;
            nochange) label="no change" ;;
            touched) label="${touch_percent}% of files touched" ;;
        esac
        for tool in kestrova rsync cp+md5sum baseline; do
            key="$corpus $scenario $tool"
            med[$key]=$([[ -n "${times[$key]:-}" ]] && median "${times[$key]}" || echo "")
        done
        [[ -n "${med[$corpus $scenario kestrova]}" ]] || continue  # a step not taken
        printf '  %-7s %-22s %10s %10s %12s %10s\n' "$corpus" "$label" \
            "${med[$corpus $scenario kestrova]}" "${med[$corpus $scenario rsync]}" \
            "${med[$corpus $scenario cp+md5sum]:--}" "${med[$corpus $scenario baseline]:--}"
        for tool in kestrova rsync baseline; do
            key="$corpus $scenario $tool"
            [[ -n "${times[$key]:-}" ]] || continue
            # shellcheck disable=SC2086 # a list of numbers, split on purpose
            printf '  %-7s   %-20s %s: %s\n' "" "range" "$tool" \
                "$(printf '%s\n' ${times[$key]} | sort -g | sed -n '1p;$p' | paste -sd-)"
        done
    done
done

echo
echo "== Peak memory (largest resident set of any run), MB; by step: full nochange touched =="
for corpus in $corpora; do
    for tool in kestrova baseline rsync cp+md5sum; do
        peak=0
        by_step=
        for scenario in full nochange touched; do
            kb=${peaks[$corpus $scenario $tool]:-0}
            ((kb > peak)) && peak=$kb
            by_step="$by_step $((kb / 1024))"
        done
        ((peak > 0)) || continue
        printf '  %-7s %-14s %8d   (%s )\n' "$corpus" "$tool" $((peak / 1024)) "$by_step"
    done
done

echo
echo "== Ratios against the targets =="
for corpus in $corpora; do
    if [[ $corpus == usr || $corpus == million ]]; then
        target=0.5
        [[ $corpus == million ]] && target=0.7
        if has_step full; then
            ratio_line "$corpus: first backup / rsync -a" "${med[$corpus full kestrova]}" \
                "${med[$corpus full rsync]}" -
        fi
        if has_step nochange; then
            ratio_line "$corpus: no-change run / rsync -a no-change" \
                "${med[$corpus nochange kestrova]}" "${med[$corpus nochange rsync]}" "$target"
            if [[ -n "$baseline_cli" ]]; then
                ratio_line "$corpus: baseline's no-change run / rsync -a" \
                    "${med[$corpus nochange baseline]}" "${med[$corpus nochange rsync]}" "$target"
            fi
        fi
        peak=0
        for scenario in setup full nochange touched; do
            kb=${peaks[$corpus $scenario kestrova]:-0}
            ((kb > peak)) && peak=$kb
        done
        awk -v label="$corpus: kestrova-cli peak memory, MiB (${corpus_files[$corpus]} files)" \
            -v mb=$((peak / 1024)) -v million="$([[ $corpus == million ]] && echo 1 || echo 0)" 'BEGIN {
            if (million) printf "  %-46s %6d   target <= 300  %s\n", label, mb, (mb <= 300) ? "met" : "MISSED"
            else printf "  %-46s %6d\n", label, mb
        }'
    elif [[ $corpus == small ]]; then
        ratio_line "small: first backup / rsync -a" "${med[small full kestrova]}" \
            "${med[small full rsync]}" 1.8
        ratio_line "small: no-change run / rsync -a no-change" "${med[small nochange kestrova]}" \
            "${med[small nochange rsync]}" 1.0
        ratio_line "small: touched run / rsync -a" "${med[small touched kestrova]}" \
            "${med[small touched rsync]}" -
        peak=0
        for scenario in full nochange touched; do
            kb=${peaks[small $scenario kestrova]:-0}
            ((kb > peak)) && peak=$kb
        done
        awk -v mb=$((peak / 1024)) -v files="${corpus_files[small]}" 'BEGIN {
            printf "  %-46s %6d   target <  200  %s (target set for 100000 files)\n",
                   "small: kestrova-cli peak memory, MB (" files " files)", mb,
                   (mb < 200) ? "met" : "MISSED"
        }'
    else
        ratio_line "large: first backup / (cp -a + md5sum)" "${med[large full kestrova]}" \
            "${med[large full cp+md5sum]}" 1.2
        ratio_line "large: first backup / rsync -a" "${med[large full kestrova]}" \
            "${med[large full rsync]}" -
        ratio_line "large: touched run / rsync -a" "${med[large touched kestrova]}" \
            "${med[large touched rsync]}" -
    fi
done
echo
echo "Report written to $report"
