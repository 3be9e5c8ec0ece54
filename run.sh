#!/usr/bin/env bash
# Builds and starts the windowed program: only what building and running need is installed,
# and the build (in build-run/) leaves the tests out.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh run
scripts/build.sh build-run -DVELMORA_TESTS=OFF
exec build-run/bin/velmora3gp "$@"
