#!/usr/bin/env bash
# Checks that a change leaves every output of the printer as it was: records, for a
# reference commit, the whole field listing (--stable) and the frame events (--events)
# of every fixture file and of any extra files given, then compares the working
# tree's build with it, file by file. Run by hand:
#   bash bench/same_outputs.sh COMMIT [build folder] [extra file...]
# The reference commit is built in a temporary worktree; the working tree's printer
# comes from the build folder (made when missing). Prints each file whose output
# differs and ends with a count; exit status 1 when any differs. A printer already
# built from the reference commit may be given in SAME_OUTPUTS_REFERENCE.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:?usage: same_outputs.sh COMMIT [build folder] [extra file...]}
build=${2:-build-release}
shift $(( $# >= 2 ? 2 : 1 ))
extra=("$@")
root=$(pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/same_outputs.XXXXXX")
trap 'git -C "$root" worktree remove --force "$work/ref" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

printer_of() { # source folder, build folder
  if [ ! -x "$2/tools/quorvinta_info" ]; then
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQUORVINTA_TESTS=OFF >/dev/null
  fi
  cmake --build "$2" -j 6 --target quorvinta_info >/dev/null
  echo "$2/tools/quorvinta_info"
}
if [ -n "${SAME_OUTPUTS_REFERENCE:-}" ]; then
  reference=$SAME_OUTPUTS_REFERENCE
else
  git worktree add --detach "$work/ref" "$commit" >/dev/null 2>&1
  reference=$(printer_of "$work/ref" "$work/ref-build")
fi
current=$(printer_of "$root" "$build")

mapfile -t files < <(find tests/fixtures -type f ! -name README | sort)
files+=("${extra[@]}")
record() { # printer, file, output
  "$1" --stable "$2" > "$3.fields" 2>&1 || true
  "$1" --events "$2" > "$3.events" 2>&1 || true
}
differ=0
for f in "${files[@]}"; do
  record "$reference" "$f" "$work/a"
  record "$current" "$f" "$work/b"
  for part in fields events; do
    if ! cmp -s "$work/a.$part" "$work/b.$part"; then
      echo "differs ($part): $f"
      differ=$((differ + 1))
    fi
  done
done
echo "${#files[@]} files, $differ outputs differ"
[ "$differ" -eq 0 ]
