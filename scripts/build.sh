#!/usr/bin/env bash
# The main job: installs the build dependencies, builds every plug-in in Release and installs them
# for the current user: VST3 bundles to ~/.vst3, LV2 bundles to ~/.lv2, Standalone apps to ~/.local/bin.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build-release"
prefix_home="$HOME"
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage_error "--build-dir needs a directory"; build_dir="$2"; shift 2 ;;
        --home) [ $# -ge 2 ] || usage_error "--home needs a directory"; prefix_home="$2"; shift 2 ;;
        -h|--help)
            echo "usage: $(basename "$0") [--build-dir DIR] [--home DIR]"
            echo "Builds every plug-in in Release and installs them under DIR's .vst3, .lv2 and .local/bin (default: \$HOME)."
            exit 0 ;;
        *) usage_error "unknown option '$1'" ;;
    esac
done
[ -d "$prefix_home" ] || usage_error "install home '$prefix_home' does not exist"

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=OFF -DZT_BENCH=OFF -DZT_TOOLS=OFF
bash "$root/scripts/install-plugins.sh" --build-dir "$build_dir" --home "$prefix_home"
