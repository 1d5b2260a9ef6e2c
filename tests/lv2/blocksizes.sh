#!/usr/bin/env bash
# blocksizes.sh <plug-in URI> <bundle parent folder> <symbol>=<value>
# The same input with the same control value gives the same output bit for bit whatever the block size:
# lv2apply runs blocks of 1 frame, GStreamer's lv2 element the buffer sizes set below (a prime, a power of
# two, and one larger than the 8192-frame pieces the plug-in works in when the host names no limit).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need lv2apply gst-launch-1.0 sox
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"
export GST_REGISTRY="$scratch/registry.bin"
element=$(echo "${uri#*://}" | tr -c 'a-zA-Z0-9\n' '-')
symbol=${3%%=*}
value=${3#*=}

make_input "$scratch/in.wav"
lv2apply -i "$scratch/in.wav" -o "$scratch/one.wav" -c "$symbol" "$value" "$uri" || fail "lv2apply fails"
raw_samples "$scratch/one.wav" "$scratch/one.raw"
for frames in 333 4096 10000; do
    gst-launch-1.0 -q filesrc location="$scratch/in.wav" ! wavparse ! audioconvert \
        ! audio/x-raw,format=F32LE,channels=2,layout=interleaved \
        ! audiobuffersplit output-buffer-duration="$frames/48000" ! "$element" "$3" ! audioconvert \
        ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$scratch/blocks.wav" ||
        fail "GStreamer cannot render $element in blocks of $frames"
    raw_samples "$scratch/blocks.wav" "$scratch/blocks.raw"
    cmp -s "$scratch/one.raw" "$scratch/blocks.raw" ||
        fail "blocks of $frames frames give another output than blocks of 1 frame"
    echo "blocks of $frames frames: the same output as blocks of 1 frame"
done
echo "blocksizes: ok"
