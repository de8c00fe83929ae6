#!/usr/bin/env bash
# Builds everything in build/ and runs every test. Arguments are passed on to the CMake
# configure step (.ci/run gives -DQUORVINTA_WERROR=ON); without them warnings stay warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVINTA_WERROR=OFF "$@" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
