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
    sox "$1" -t f32 "$2"
}

rms() {
    sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
