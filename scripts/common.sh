# Shared by the scripts: option parsing and the configure-and-build step.
# shellcheck shell=bash

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

usage_error()
{
    echo "$(basename "$0"): $1 (try --help)" >&2
    exit 2
}

# configure_and_build <build-dir> [extra cmake arguments...]
configure_and_build()
{
    local build_dir="$1"
    shift
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir" --parallel "$jobs"
}
