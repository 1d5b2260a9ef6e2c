# Shared by the scripts: option parsing and the configure-and-build step.
# shellcheck shell=bash

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

usage_error()
{
    echo "$(basename "$0"): $1 (try --help)" >&2
    exit 2
}

# parse_options <usage text> <allow --home: yes|no> "$@"
# Sets build_dir (default: $build_dir as the caller set it) and prefix_home (default: $HOME).
parse_options()
{
    local usage="$1" allow_home="$2"
    shift 2
    prefix_home="$HOME"
    while [ $# -gt 0 ]; do
        case "$1" in
            --build-dir) [ $# -ge 2 ] || usage_error "--build-dir needs a directory"; build_dir="$2"; shift 2 ;;
            --home)
                [ "$allow_home" = yes ] || usage_error "unknown option '$1'"
                [ $# -ge 2 ] || usage_error "--home needs a directory"
                prefix_home="$2"; shift 2 ;;
            -h|--help) echo "$usage"; exit 0 ;;
            *) usage_error "unknown option '$1'" ;;
        esac
    done
}

# configure_and_build <build-dir> [extra cmake arguments...]
configure_and_build()
{
    local build_dir="$1"
    shift
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir" --parallel "$jobs"
}

# identity_field <identity.json> <key>: one text field of a plug-in's identity table.
identity_field()
{
    sed -n "s/^ *\"$2\": *\"\([^\"]*\)\".*/\1/p" "$1"
}
