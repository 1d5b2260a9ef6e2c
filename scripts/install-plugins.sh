#!/usr/bin/env bash
# Copies the built plug-ins of a build directory into the per-user plug-in folders and says where.
# Only the bundles of our own plug-ins are replaced; nothing else in those folders is touched.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build-release"
parse_options "usage: $(basename "$0") [--build-dir DIR] [--home DIR]" yes "$@"
[ -d "$build_dir" ] || usage_error "build directory '$build_dir' does not exist: build first"

installed=0
# replace <source> <destination-folder>: copies beside the old bundle first, then swaps it in.
replace()
{
    local source="$1" folder="$2"
    local name
    name="$(basename "$source")"
    mkdir -p "$folder"
    rm -rf "$folder/.$name.new"
    cp -R "$source" "$folder/.$name.new"
    rm -rf "${folder:?}/$name"
    mv "$folder/.$name.new" "$folder/$name"
    echo "installed $folder/$name"
    installed=$((installed + 1))
}

while IFS= read -r -d '' artefacts; do
    for bundle in "$artefacts"/VST3/*.vst3; do [ -e "$bundle" ] && replace "$bundle" "$prefix_home/.vst3"; done
    # The factory presets, in the vendor's folder where VST3 hosts look for them.
    for presets in "$artefacts"/VST3Presets/*/*; do
        [ -d "$presets" ] && replace "$presets" "$prefix_home/.vst3/presets/$(basename "$(dirname "$presets")")"
    done
    for bundle in "$artefacts"/LV2/*.lv2; do [ -e "$bundle" ] && replace "$bundle" "$prefix_home/.lv2"; done
    for object in "$artefacts"/VST/*.so; do [ -f "$object" ] && replace "$object" "$prefix_home/.vst"; done
    for app in "$artefacts"/Standalone/*; do [ -f "$app" ] && [ -x "$app" ] && replace "$app" "$prefix_home/.local/bin"; done
done < <(find "$build_dir" -type d -path '*_artefacts/Release' -print0)
# The command-line renderer goes beside the Standalone apps.
renderer="$build_dir/tools/render/zentrobel-render"
[ -f "$renderer" ] && [ -x "$renderer" ] && replace "$renderer" "$prefix_home/.local/bin"

if [ "$installed" -eq 0 ]; then
    echo "$(basename "$0"): no built plug-ins found in '$build_dir'" >&2
    exit 1
fi
case ":$PATH:" in
    *":$prefix_home/.local/bin:"*) ;;
    *) echo "note: $prefix_home/.local/bin is not on PATH; start the Standalone apps and zentrobel-render from there" ;;
esac
