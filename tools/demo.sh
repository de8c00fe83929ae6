#!/usr/bin/env bash
# Builds the tool, makes a small DV sample and extracts its frames.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/app/korrundane ]; then
  echo "The command-line tool is not built yet; the libraries and tests are."
  exit 0
fi
mkdir -p build/demo
rm -f build/demo/sample_out.dv
build/tools/make_dv --system pal --frames 25 build/demo/sample.dv
build/app/korrundane build/demo/sample.dv build/demo/sample_out.dv
cmp build/demo/sample.dv build/demo/sample_out.dv && echo "Every frame was kept: build/demo/sample_out.dv"
