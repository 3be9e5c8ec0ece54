#!/usr/bin/env bash
# Builds the Debian package without the tests: installs what building and packaging need,
# builds into build-package/ and writes build-package/velmora3gp_<version>_<arch>.deb.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
scripts/build.sh build-package -DVELMORA_TESTS=OFF
rm -f build-package/velmora3gp_*.deb
(cd build-package && cpack -G DEB >/dev/null)
debs=(build-package/velmora3gp_*.deb)
[ -f "${debs[0]}" ] || { echo "package: cpack wrote no .deb" >&2; exit 1; }
echo "package: ${debs[0]}"
