#!/usr/bin/env bash
# The tests: installs the dependencies, builds everything (plug-ins, tests, benchmarks, tools) and
# runs the whole suite with CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build"
parse_options "usage: $(basename "$0") [--build-dir DIR]" no "$@"

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=ON -DZT_BENCH=ON -DZT_TOOLS=ON
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600

# The torture under the address and undefined-behaviour checks, the framework's own code checked too, at
# the size that keeps CI short (scripts/torture.sh --size long is the long run).
bash "$root/scripts/torture.sh" --size ci --only address --check-framework on --build-prefix "$build_dir"
