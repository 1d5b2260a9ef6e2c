#!/usr/bin/env bash
# lv2apply.sh <plug-in URI> <bundle parent folder> [dry setting]
# Renders the plug-in with lilv's lv2apply, which offers no features at all, with control values set:
#  - "outgain" -20 (dB) makes the output 20 dB quieter than at 0;
#  - the dry setting (a symbol and a value, e.g. "wetdry 0"), when given, passes the input bit for bit.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need lv2apply sox
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"

make_input "$scratch/in.wav"
lv2apply -i "$scratch/in.wav" -o "$scratch/loud.wav" -c outgain 0 "$uri" || fail "lv2apply cannot render $uri"
lv2apply -i "$scratch/in.wav" -o "$scratch/quiet.wav" -c outgain -20 "$uri" || fail "lv2apply -c outgain -20 fails"
loud=$(rms "$scratch/loud.wav")
quiet=$(rms "$scratch/quiet.wav")
echo "RMS at outgain 0: $loud, at outgain -20: $quiet"
awk -v a="$loud" -v b="$quiet" 'BEGIN { exit !(a > 0.01 && b / a > 0.098 && b / a < 0.102) }' ||
    fail "outgain -20 does not make the output 20 dB quieter ($loud -> $quiet)"

if [ $# -ge 4 ]; then
    lv2apply -i "$scratch/in.wav" -o "$scratch/dry.wav" -c "$3" "$4" "$uri" || fail "lv2apply -c $3 $4 fails"
    raw_samples "$scratch/in.wav" "$scratch/in.raw"
    raw_samples "$scratch/dry.wav" "$scratch/dry.raw"
    cmp -s "$scratch/in.raw" "$scratch/dry.raw" || fail "$3 $4 does not pass the input unchanged"
    echo "$3 $4 passes the input bit for bit"
fi
echo "lv2apply: ok"
