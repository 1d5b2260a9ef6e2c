#!/usr/bin/env bash
# jalv-presets.sh <plug-in URI> <bundle parent folder>
# jalv's console, on a JACK server of its own on the dummy driver, lists the plug-in's presets ("presets")
# and loads each ("preset URI") through lilv, as a user at its prompt would; after each the plug-in must
# report on its output controls ("monitors") the very values jalv set on the inputs ("controls").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need jackd jack_wait jalv
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"

export JACK_DEFAULT_SERVER="ztlv2-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
cleanup_actions+=("kill $jackd_pid; wait $jackd_pid")
jack_wait --wait --timeout 20 >/dev/null || fail "the JACK server did not start: $(cat "$scratch/jackd.log")"

# The console reads its commands as they come; the pauses let the audio thread run between them.
console() {
    { sleep 1; for command in "$@"; do echo "$command"; sleep 0.5; done; } |
        timeout 120 jalv "$uri" >"$scratch/jalv.log" 2>&1 || {
        cat "$scratch/jalv.log"
        fail "jalv cannot run $uri"
    }
}

console presets
mapfile -t presets < <(grep -o "<$uri#preset-[^>]*>\|$uri#preset-[A-Za-z0-9-]*" "$scratch/jalv.log" | tr -d '<>' | sort -u)
[ "${#presets[@]}" -ge 5 ] || { cat "$scratch/jalv.log"; fail "jalv lists ${#presets[@]} presets of $uri"; }

for preset in "${presets[@]}"; do
    console "preset $preset" controls monitors
    ! grep -qi "error\|failed" "$scratch/jalv.log" || { cat "$scratch/jalv.log"; fail "jalv could not load $preset"; }
    # The last value printed for each input and each output control.
    declare -A input=() output=()
    while IFS= read -r line; do
        [[ $line =~ ^([a-z0-9]+)(_out)?\ =\ (-?[0-9.]+)$ ]] || continue
        if [ -n "${BASH_REMATCH[2]}" ]; then output[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]}; else input[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]}; fi
    done <"$scratch/jalv.log"
    [ "${#input[@]}" -gt 0 ] || { cat "$scratch/jalv.log"; fail "jalv printed no controls after $preset"; }
    for symbol in "${!input[@]}"; do
        [ "${output[$symbol]-}" = "${input[$symbol]}" ] ||
            fail "$preset: jalv set $symbol to ${input[$symbol]}, the plug-in holds ${output[$symbol]-nothing}"
    done
    echo "${preset##*#}: ${#input[@]} controls, each held by the plug-in"
    unset input output
done
echo "jalv presets: ok (${#presets[@]})"
