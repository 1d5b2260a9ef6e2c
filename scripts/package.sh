#!/usr/bin/env bash
# The Debian package: installs the build dependencies, builds every plug-in in Release and lets CPack
# make build-release/package/zentrobel-plugins_<version>_<arch>.deb from the same build's install rules.
#
#   bash scripts/package.sh                 # then: sudo apt install ./build-release/package/*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build-release"
parse_options "usage: $(basename "$0") [--build-dir DIR]
Builds every plug-in in Release into DIR (default: build-release) and makes the Debian package in DIR/package." no "$@"

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=OFF -DZT_BENCH=OFF -DZT_TOOLS=OFF
rm -f "$build_dir"/package/*.deb
(cd "$build_dir" && cpack --config CPackConfig.cmake >/dev/null)
package="$(find "$build_dir/package" -maxdepth 1 -name '*.deb' -print -quit)"
[ -n "$package" ] || { echo "$(basename "$0"): CPack made no package" >&2; exit 1; }
echo "package: $package ($(du -h "$package" | cut -f1))"
