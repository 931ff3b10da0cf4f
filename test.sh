#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Each GUI test gets an Xvfb display of
# its own (tests/gui/own-display.sh), so no desktop is needed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --tests
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
