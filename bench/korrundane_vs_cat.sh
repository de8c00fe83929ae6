#!/usr/bin/env bash
# Times `korrundane big.dv out.dv` against `cat big.dv > copy.dv` on a 1 GB raw PAL DV
# file and prints the median ratio and korrundane's peak memory. Run by hand:
#   bash bench/korrundane_vs_cat.sh [build folder] [runs]
# Goal: within 1.3 times the time of cat, peak memory under 32 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-5}
if [ ! -x "$build/app/korrundane" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target korrundane make_dv >/dev/null
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korrundane_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# 7000 frames of 144000 bytes: 1.008 GB.
"$build/tools/make_dv" --system pal --frames 7000 "$work/big.dv"
cat "$work/big.dv" > /dev/null   # warm the page cache

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
seconds() { local s e; s=$(date +%s%N); "$@"; e=$(date +%s%N); awk -v d=$((e - s)) 'BEGIN {printf "%.6f", d / 1e9}'; }

cat_times=(); tool_times=()
for _ in $(seq "$runs"); do
  rm -f "$work/copy.dv" "$work/out.dv"
  cat_times+=("$(seconds sh -c "cat '$work/big.dv' > '$work/copy.dv'")")
  rm -f "$work/copy.dv"
  tool_times+=("$(seconds sh -c "'$build/app/korrundane' '$work/big.dv' '$work/out.dv' > /dev/null")")
  cmp -s "$work/big.dv" "$work/out.dv" || { echo "korrundane output differs from its input"; exit 1; }
done
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
tool_median=$(printf '%s\n' "${tool_times[@]}" | median)
rm -f "$work/out.dv"
peak_kib=$(/usr/bin/time -v "$build/app/korrundane" "$work/big.dv" "$work/out.dv" 2>&1 >/dev/null \
           | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
printf 'cat median:        %.3f s\n' "$cat_median"
printf 'korrundane median: %.3f s\n' "$tool_median"
awk -v t="$tool_median" -v c="$cat_median" 'BEGIN {printf "ratio:             %.2f\n", t / c}'
printf 'peak memory:       %d KiB\n' "$peak_kib"
