#!/usr/bin/env bash
# Installs what the native build and the tool need, builds the plug-in module and the
# pellion2 tool (the tool preset: no tests, no benchmarks), and rigs the leg example,
# printing the rig it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tool
cmake --preset tool
cmake --build --preset tool -j"$(nproc)"
build/tool/bin/pellion2 run examples/leg.json --tree
