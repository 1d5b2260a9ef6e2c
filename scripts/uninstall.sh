#!/usr/bin/env bash
# Removes what scripts/build.sh installed for the current user: each plug-in's VST3 and LV2 bundle, VST3
# factory presets, VST2 object and Standalone app, found by the plug-in's name, and the renderer zentrobel-render. Nothing else in
# those folders is touched.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

parse_options "usage: $(basename "$0") [--home DIR]
Removes the plug-ins from DIR/.vst3, DIR/.lv2, DIR/.vst and DIR/.local/bin (default: \$HOME)." yes "$@"
[ -d "$prefix_home" ] || usage_error "install home '$prefix_home' does not exist"

removed=0
remove()
{
    if [ -e "$1" ]; then
        rm -rf "$1"
        echo "removed $1"
        removed=$((removed + 1))
    fi
}

for identity in "$root"/*/identity.json; do
    name="$(identity_field "$identity" displayName)"
    [ -n "$name" ] || continue
    vendor="$(identity_field "$identity" manufacturerName)"
    for path in "$prefix_home/.vst3/$name.vst3" "$prefix_home/.lv2/$name.lv2" "$prefix_home/.vst/$name.so" \
                "$prefix_home/.local/bin/$name" "$prefix_home/.vst3/presets/$vendor/$name"; do
        remove "$path"
    done
done
remove "$prefix_home/.local/bin/zentrobel-render"
[ "$removed" -gt 0 ] || echo "nothing of ours was installed under $prefix_home"
