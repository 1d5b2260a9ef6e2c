#!/usr/bin/env bash
# The tests: installs the dependencies, builds everything (plug-ins, tests, benchmarks, tools) and
# runs the whole suite with CTest, then the package stage (scripts/package-check.sh) and the torture.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build"
parse_options "usage: $(basename "$0") [--build-dir DIR]" no "$@"

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=ON -DZT_BENCH=ON -DZT_TOOLS=ON
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600

# The Debian package from the same build: lintian, installed with apt, found through the system paths,
# one app as a JACK client, removed without a trace.
bash "$root/scripts/package-check.sh" --build-dir "$build_dir"

# The torture under the address and undefined-behaviour checks, the framework's own code checked too, at
# the size that keeps CI short (scripts/torture.sh --size long is the long run).
bash "$root/scripts/torture.sh" --size ci --only address --check-framework on --build-prefix "$build_dir"
