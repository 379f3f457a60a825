#!/usr/bin/env bash
# Installs what is needed, builds the native preset (plug-in module, stand-in, tool) and runs
# the tool on the leg example, printing the rig it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native
cmake --build --preset native -j"$(nproc)" --target pellion2
build/native/bin/pellion2 run examples/leg.json --tree
