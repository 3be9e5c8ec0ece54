#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)")
# The Debian package, unpacked and checked from there.
scripts/package_check.sh build

# A clean Debian 12 builds, packages, installs and starts the program (CI only: it fetches a
# Debian root and builds twice more; it skips where it cannot make a root).
if [ "${CI:-}" = true ]; then
  scripts/fresh_machine_check.sh build-fresh
fi

# The engine once more under AddressSanitizer and LeakSanitizer: conversions that succeed, stop
# or fail must free everything they allocated.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_ENGINE_ONLY=ON -DVELMORA_ASAN=ON -DVELMORA_WERROR=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target engine_tests velmora-engine
(cd build-asan/bin && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/../../tests/support/lsan.supp" ./engine_tests)

# And under ThreadSanitizer: conversions run side by side in one process, each with its worker
# threads, without a data race. The 28 long phone-label conversions (the same code paths on 20 s
# clips, three quarters of the engine tests' time, half an hour under the sanitizer) are left to
# the plain and AddressSanitizer runs; the README gives the command for the whole set.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_ENGINE_ONLY=ON -DVELMORA_TSAN=ON -DVELMORA_WERROR=ON >/dev/null
cmake --build build-tsan -j"$(nproc)" --target engine_tests velmora-engine
(cd build-tsan/bin && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../../tests/support/tsan.supp" \
  ./engine_tests --gtest_filter='-ShippedProfiles/PhoneFileLabelTest.*')

# Fuzzing with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of
# its own: each target runs for a bounded time, starting from its seed corpus in
# tests/fuzz/corpus/<target>/ (a finding, once mended, goes there as a regression case). New
# inputs collect in build-fuzz/corpus/, findings in build-fuzz/findings/ (a finding fails the run).
if command -v clang++ >/dev/null 2>&1; then
  cmake -S tests/fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j"$(nproc)"
  for target in engine_options ini_file hms_time; do
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
    echo "Fuzzing $target for ${VELMORA_FUZZ_SECONDS:-60} s"
    "build-fuzz/fuzz_$target" -max_total_time="${VELMORA_FUZZ_SECONDS:-60}" -timeout=20 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target/" \
      "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target"
  done
fi
