#!/usr/bin/env bash
# render-compare.sh <lv2apply|ffmpeg> <plug-in> <plug-in URI> <bundle parent folder> <zentrobel-render> [symbol=value...]
# Renders one signal through the LV2 build in a third-party host, at the defaults and with the values
# given, and through zentrobel-render in the host's block size (lv2apply runs one frame at a time, ffmpeg's
# lv2 filter the WAV reader's frames of 4096). Both pass 32-bit float through, so every sample must be equal.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
host=$1
plugin=$2
uri=$3
export LV2_PATH="$4"
renderer=$5
shift 5
case $host in
    lv2apply) need lv2apply sox ;;
    ffmpeg) need ffmpeg sox ;;
    *) fail "unknown host '$host' (lv2apply or ffmpeg)" ;;
esac

make_signal "$scratch/in.wav"

# host_render <output> [symbol=value...]: the host's output, and the block size it played in.
host_render() {
    local output=$1
    shift
    case $host in
        lv2apply)
            local controls=()
            for setting in "$@"; do controls+=(-c "${setting%%=*}" "${setting#*=}"); done
            lv2apply -i "$scratch/in.wav" -o "$output" "${controls[@]+"${controls[@]}"}" "$uri" ||
                fail "lv2apply cannot render $uri $*"
            block=1
            ;;
        ffmpeg)
            local filter="lv2=p=${uri//:/\\\\:}"
            if [ $# -gt 0 ]; then
                local joined
                joined=$(IFS='|' && echo "$*")
                filter+=":c=$joined"
            fi
            ffmpeg -nostdin -hide_banner -loglevel error -y -i "$scratch/in.wav" -af "$filter" \
                -c:a pcm_f32le "$output" || fail "ffmpeg's lv2 filter cannot render $uri $*"
            block=4096
            ;;
    esac
}

for settings in "" "$*"; do
    read -r -a values <<<"$settings"
    host_render "$scratch/host.wav" "${values[@]+"${values[@]}"}"
    sets=()
    for setting in "${values[@]+"${values[@]}"}"; do sets+=(--set "$setting"); done
    "$renderer" "$plugin" "$scratch/in.wav" "$scratch/render.wav" --tail 0 --quiet --block "$block" \
        "${sets[@]+"${sets[@]}"}" || fail "zentrobel-render $plugin ${sets[*]+"${sets[*]}"} fails"
    what="$plugin ${settings:-at its defaults}, $host (blocks of $block)"
    same_samples "$scratch/host.wav" "$scratch/render.wav" "$block" || fail "$what: $difference"
    echo "$what: identical to zentrobel-render --block $block"
done
echo "render-compare: ok"
