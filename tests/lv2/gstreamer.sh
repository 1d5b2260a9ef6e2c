#!/usr/bin/env bash
# gstreamer.sh <plug-in URI> <bundle parent folder> <property>=<value>
# GStreamer's lv2 element lists the plug-in as an element with a property per control and runs it in a
# pipeline with that property set.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need gst-inspect-1.0 gst-launch-1.0
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"
# A registry of its own, so an older scan of the same bundle is not what is checked.
export GST_REGISTRY="$scratch/registry.bin"
element=$(echo "${uri#*://}" | tr -c 'a-zA-Z0-9\n' '-')
property=${3%%=*}

gst-inspect-1.0 lv2 >"$scratch/lv2.log" || fail "gst-inspect-1.0 cannot list the lv2 elements"
grep -q "^ *$element:" "$scratch/lv2.log" || fail "GStreamer's lv2 element does not list $element"
gst-inspect-1.0 "$element" >"$scratch/inspect.log" || fail "gst-inspect-1.0 $element fails"
grep -q "^  $property  *:" "$scratch/inspect.log" || fail "$element has no property $property"
timeout 60 gst-launch-1.0 -q audiotestsrc num-buffers=50 \
    ! audio/x-raw,format=F32LE,channels=2,rate=48000,layout=interleaved \
    ! "$element" "$3" ! fakesink || fail "the pipeline through $element with $3 fails"
echo "gstreamer: ok"
