#!/usr/bin/env bash
# Builds and starts the windowed program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
exec build/bin/velmora3gp "$@"
