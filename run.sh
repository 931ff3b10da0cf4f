#!/usr/bin/env bash
# Installs what is missing, builds and starts Corvalen.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh >/dev/null
exec build/bin/corvalen
