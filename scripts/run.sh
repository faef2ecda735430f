#!/usr/bin/env bash
# Installs what is missing, builds the program and the instrument simulator
# (build/release/tests/sim/orvane-sim) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target orvane orvane-sim
exec build/release/app/orvane "$@"
