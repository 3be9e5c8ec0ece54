#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build -DVELMORA_WERROR=ON
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)")

# The engine once more under AddressSanitizer and LeakSanitizer: conversions that succeed, stop
# or fail must free everything they allocated.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_ENGINE_ONLY=ON -DVELMORA_ASAN=ON -DVELMORA_WERROR=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target engine_tests velmora-engine
(cd build-asan/bin && ASAN_OPTIONS=detect_leaks=1 ./engine_tests)
