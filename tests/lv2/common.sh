# Shared by the third-party LV2 host checks: fail with one line, and a scratch folder removed on exit.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool not found: run scripts/install-deps.sh"
    done
}

scratch=$(mktemp -d)
cleanup_actions=()
cleanup() {
    for action in "${cleanup_actions[@]+"${cleanup_actions[@]}"}"; do eval "$action" || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

# Two sines, 440 Hz on the left and 660 Hz on the right, 2.5 seconds (longer than tamblor's default segment) of 32-bit float at 48 kHz.
make_input() {
    sox -n -r 48000 -c 2 -b 32 -e floating-point -t wavpcm "$1" synth 2.5 sine 440 sine 660 vol 0.5
}

# The samples of a sound file as raw 32-bit floats, so two files compare bit for bit.
raw_samples() {
    sox -V1 "$1" -t f32 "$2"
}

rms() {
    sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}

# A signal whose length, 131072 frames (2.7 s at 48 kHz, longer than tamblor's default segment), is a whole
# number of blocks for every block size a host here plays: a sine on each side, the right one swept, in
# bursts, as 32-bit float.
make_signal() {
    sox -n -r 48000 -c 2 -b 32 -e floating-point -t wavpcm "$1" synth 131072s sine 440 sine 300-3000 \
        tremolo 3 90 vol 0.5
}

# same_samples <a> <b> <block>: true when both files hold the same channels, length and bits; otherwise
# $difference says how many samples differ, where, by how much and whether only the first block does.
same_samples() {
    local a=$1 b=$2 block=$3
    local channels frames
    channels=$(soxi -V1 -c "$a")
    frames=$(soxi -V1 -s "$a")
    difference="$(soxi -V1 -c "$b") channels of $(soxi -V1 -s "$b") frames, not $channels of $frames"
    [ "$channels" = "$(soxi -V1 -c "$b")" ] && [ "$frames" = "$(soxi -V1 -s "$b")" ] || return 1
    raw_samples "$a" "$scratch/same-a.raw"
    raw_samples "$b" "$scratch/same-b.raw"
    cmp -s "$scratch/same-a.raw" "$scratch/same-b.raw" && return 0
    local largest
    largest=$(sox -V1 -m -v 1 "$a" -v -1 "$b" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    difference=$(cmp -l "$scratch/same-a.raw" "$scratch/same-b.raw" |
        awk -v c="$channels" -v n="$block" -v l="$largest" '
            BEGIN { last = -1 }
            { s = int(($1 - 1) / 4); if (s != last) { count++; last = s; if (count == 1) first = s; final = s } }
            END {
                printf "%d samples differ, frames %d to %d (up to %s)", count, int(first / c), int(final / c), l
                if (int(final / c) < n) printf ", all in the first block"
            }')
    return 1
}
