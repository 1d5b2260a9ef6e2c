#!/usr/bin/env bash
# The main job: installs the build dependencies, builds every plug-in in Release and installs them
# for the current user: VST3 bundles to ~/.vst3, LV2 bundles to ~/.lv2, VST2 objects to ~/.vst, Standalone
# apps and the renderer zentrobel-render to ~/.local/bin. With --uninstall it removes them again
# (scripts/uninstall.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" = --uninstall ]; then
    shift
    exec bash "$root/scripts/uninstall.sh" "$@"
fi

build_dir="$root/build-release"
parse_options "usage: $(basename "$0") [--build-dir DIR] [--home DIR]
       $(basename "$0") --uninstall [--home DIR]
Builds every plug-in in Release and installs them under DIR/.vst3, DIR/.lv2, DIR/.vst and DIR/.local/bin
(default: \$HOME); --uninstall removes them." yes "$@"
[ -d "$prefix_home" ] || usage_error "install home '$prefix_home' does not exist"

bash "$root/scripts/install-deps.sh"
configure_and_build "$build_dir" -DZT_TESTS=OFF -DZT_BENCH=OFF -DZT_TOOLS=OFF
bash "$root/scripts/install-plugins.sh" --build-dir "$build_dir" --home "$prefix_home"
