#!/usr/bin/env bash
# Times `korrundane In Out` against `cat In > Out` on a 1 GB raw PAL DV file, in pairs
# run back to back (page cache warm), and prints both medians, the median of the
# pairs' ratios, the same for a plain read and write (dd), korrundane's peak memory and
# the load average the run saw. Run by hand:
#   bash bench/korrundane_vs_cat.sh [build folder] [pairs] [In]
# Without In, a 1 GB file is made with tools/make_dv in a temporary folder.
# Goal: within 1.3 times the time of cat, peak memory under 32 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-9}
input=${3:-}
if [ ! -x "$build/app/korrundane" ] || [ ! -x "$build/tools/make_dv" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 6 --target korrundane make_dv >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korrundane_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$input" ]; then
  # 7000 frames of 144000 bytes: 1.008 GB.
  input="$work/big.dv"
  "$build/tools/make_dv" --system pal --frames 7000 "$input"
fi
cat "$input" > /dev/null   # warm the page cache

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
seconds() { local s e; s=$(date +%s%N); "$@"; e=$(date +%s%N); awk -v d=$((e - s)) 'BEGIN {printf "%.6f", d / 1e9}'; }

load_before=$(cut -d' ' -f1 /proc/loadavg)
# With each pair, a plain read and write of the same file in blocks of two frames
# (dd bs=288000): what any tool that reads its input and writes its output pays in
# the kernel, where cat copies inside it.
cat_times=(); tool_times=(); dd_times=(); ratios=(); dd_ratios=()
time_cat() { rm -f "$work/copy.dv"; seconds sh -c "cat '$input' > '$work/copy.dv'"; rm -f "$work/copy.dv"; }
time_tool() { rm -f "$work/out.dv"; seconds sh -c "'$build/app/korrundane' '$input' '$work/out.dv' > /dev/null"; }
time_dd() { rm -f "$work/dd.dv"; seconds dd if="$input" of="$work/dd.dv" bs=288000 status=none; rm -f "$work/dd.dv"; }
for i in $(seq "$runs"); do
  # Each pair back to back, the order alternating, so that neither side always runs
  # right after the other's file was deleted.
  if [ $((i % 2)) -eq 1 ]; then c=$(time_cat); t=$(time_tool); else t=$(time_tool); c=$(time_cat); fi
  d=$(time_dd)
  cat_times+=("$c"); tool_times+=("$t"); dd_times+=("$d")
  ratios+=("$(awk -v t="$t" -v c="$c" 'BEGIN {printf "%.4f", t / c}')")
  dd_ratios+=("$(awk -v t="$d" -v c="$c" 'BEGIN {printf "%.4f", t / c}')")
done
cmp -s "$input" "$work/out.dv" || echo "note: korrundane output differs from its input (frames dropped)"
load_after=$(cut -d' ' -f1 /proc/loadavg)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
tool_median=$(printf '%s\n' "${tool_times[@]}" | median)
ratio_median=$(printf '%s\n' "${ratios[@]}" | median)
dd_median=$(printf '%s\n' "${dd_times[@]}" | median)
dd_ratio_median=$(printf '%s\n' "${dd_ratios[@]}" | median)
rm -f "$work/out.dv"
peak_kib=$(/usr/bin/time -v "$build/app/korrundane" "$input" "$work/out.dv" 2>&1 >/dev/null \
           | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
printf 'input:             %s (%s bytes), %s pairs\n' "$input" "$(stat -c %s "$input")" "$runs"
printf 'cat median:        %.3f s\n' "$cat_median"
printf 'korrundane median: %.3f s\n' "$tool_median"
awk -v t="$tool_median" -v c="$cat_median" 'BEGIN {printf "ratio of medians:  %.2f\n", t / c}'
printf 'median of ratios:  %.2f\n' "$ratio_median"
printf 'dd bs=288000:      %.3f s median, %.2f the time of cat (median of ratios)\n' "$dd_median" "$dd_ratio_median"
printf 'peak memory:       %d KiB\n' "$peak_kib"
printf 'load average:      %s before, %s after\n' "$load_before" "$load_after"
