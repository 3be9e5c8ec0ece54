#!/usr/bin/env bash
# Builds and starts the windowed program: only what building and running need is installed,
# and the build (in build-run/) leaves the tests out. "./run.sh --build-only" stops before the
# window opens (for checking a fresh machine); other arguments are files for the window's list.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh run
scripts/build.sh build-run -DVELMORA_TESTS=OFF
if [ "${1:-}" = --build-only ]; then
  echo "built: build-run/bin/velmora3gp"
  exit 0
fi
exec build-run/bin/velmora3gp "$@"
