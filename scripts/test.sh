#!/usr/bin/env bash
# The tests: installs the dependencies, builds everything (plug-ins, tests, benchmarks, tools) and
# runs the whole suite with CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build"
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage_error "--build-dir needs a directory"; build_dir="$2"; shift 2 ;;
        -h|--help) echo "usage: $(basename "$0") [--build-dir DIR]"; exit 0 ;;
        *) usage_error "unknown option '$1'" ;;
    esac
done

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=ON -DZT_BENCH=ON -DZT_TOOLS=ON
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600
