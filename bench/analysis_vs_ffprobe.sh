#!/usr/bin/env bash
# Times the printer's description of large files against ffprobe's, in pairs run back
# to back on a warm page cache (the order alternating), and prints per file both
# medians, the ratio of the medians and the bytes the printer read. Run by hand:
#   bash bench/analysis_vs_ffprobe.sh [build folder] [pairs] [work folder]
# The files are made in the work folder when missing (about 1.6 GB): a 20 s 1080p25
# H.264 + AAC clip stream-copied twelve times over into MP4, MPEG-TS and Matroska, and
# a 1.08 GB PAL DV file from tools/make_dv.
# Goal: ratios of at most 0.1 for MP4, Matroska and DV, 0.2 for MPEG-TS.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-5}
work=${3:-${TMPDIR:-/tmp}/analysis_bench}
if [ ! -x "$build/tools/quorvinta_info" ] || [ ! -x "$build/tools/make_dv" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVINTA_TESTS=OFF >/dev/null
  cmake --build "$build" -j 6 --target quorvinta_info make_dv >/dev/null
fi
mkdir -p "$work"
if [ ! -s "$work/clip.mp4" ]; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 \
    -c:v libx264 -preset ultrafast -b:v 16M -g 50 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 "$work/clip.mp4"
fi
for e in mp4 ts mkv; do
  [ -s "$work/big.$e" ] || ffmpeg -loglevel error -y -stream_loop 11 -i "$work/clip.mp4" -c copy "$work/big.$e"
done
# 7500 frames of 144000 bytes: 1.08 GB.
[ -s "$work/big.dv" ] || "$build/tools/make_dv" --system pal --frames 7500 "$work/big.dv"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# Timed with the shell's own clock, in microseconds (the decimal separator, which
# follows the locale, is dropped): reading it starts no process, whose start would be
# timed too.
seconds() { local s e; s=${EPOCHREALTIME/[.,]/}; "$@" >/dev/null 2>&1; e=${EPOCHREALTIME/[.,]/}; awk -v d=$((e - s)) 'BEGIN {printf "%.6f", d / 1e6}'; }
printf '%-8s %10s %10s %7s %12s\n' file engine ffprobe ratio 'MiB read'
load_before=$(cut -d' ' -f1 /proc/loadavg)
for f in big.mp4 big.ts big.mkv big.dv; do
  input="$work/$f"
  cat "$input" > /dev/null # warm the page cache
  engine=(); peer=()
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then
      e=$(seconds "$build/tools/quorvinta_info" "$input"); p=$(seconds ffprobe -v error -show_format -show_streams "$input")
    else
      p=$(seconds ffprobe -v error -show_format -show_streams "$input"); e=$(seconds "$build/tools/quorvinta_info" "$input")
    fi
    engine+=("$e"); peer+=("$p")
  done
  em=$(printf '%s\n' "${engine[@]}" | median)
  pm=$(printf '%s\n' "${peer[@]}" | median)
  # What the printer read: the sizes its read and pread calls returned (libraries and
  # tables are mapped, not read).
  strace -f -e trace=read,pread64 -o "$work/strace.txt" "$build/tools/quorvinta_info" "$input" >/dev/null 2>&1
  read_bytes=$(awk '/(read|pread64)\(/ && $NF ~ /^[0-9]+$/ {n += $NF} END {printf "%.0f", n}' "$work/strace.txt")
  rm -f "$work/strace.txt"
  printf '%-8s %8.1fms %8.1fms %7.2f %12.1f\n' "$f" "$(awk -v v="$em" 'BEGIN {print v * 1000}')" \
    "$(awk -v v="$pm" 'BEGIN {print v * 1000}')" "$(awk -v a="$em" -v b="$pm" 'BEGIN {print a / b}')" \
    "$(awk -v b="$read_bytes" 'BEGIN {print b / 1048576}')"
done
printf 'load average: %s before, %s after\n' "$load_before" "$(cut -d' ' -f1 /proc/loadavg)"
