#!/usr/bin/env bash
# jalv-presets.sh <plug-in URI> <bundle parent folder>
# jalv's console, on a JACK server of its own on the dummy driver, lists the plug-in's presets ("presets")
# and loads each ("preset URI") through lilv, as a user at its prompt would; after each, its controls
# ("controls") must show the preset's port values as the bundle's presets.ttl gives them. (jalv shows no
# output controls of ours, which are not for a panel; that the plug-in holds what it is given is
# lv2_preset_tests' part.)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need jackd jack_wait jalv
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"

export JACK_DEFAULT_SERVER="ztlv2-$$"
# A client that misses a cycle's deadline on a busy machine is dropped after the timeout, and jalv would
# then wait for a cycle forever when it loads a preset: ten seconds, not the half second of the default.
jackd --no-realtime -t 10000 -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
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
mapfile -t presets < <(grep -o "$uri#preset-[A-Za-z0-9-]*" "$scratch/jalv.log" | sort -u)
[ "${#presets[@]}" -ge 5 ] || { cat "$scratch/jalv.log"; fail "jalv lists ${#presets[@]} presets of $uri"; }
bundle_presets="$(find "$2" -path "*.lv2/presets.ttl" -exec grep -l "<$uri>" {} + | head -1)"
[ -f "$bundle_presets" ] || fail "no presets.ttl for $uri under $2"

for preset in "${presets[@]}"; do
    console presets "preset $preset" controls
    ! grep -qi "error\|failed" "$scratch/jalv.log" || { cat "$scratch/jalv.log"; fail "jalv could not load $preset"; }
    # The preset's port values, and what jalv printed last for each control; jalv prints the float it
    # holds to six decimals, so they agree to float precision.
    expected="$(awk -v preset="<$preset>" '
        $1 == preset { inside = 1; next }
        inside && /lv2:symbol/ { gsub(/[";]/, "", $2); symbol = $2 }
        inside && /pset:value/ { print symbol, $2 }
        inside && /state:state/ { exit }' "$bundle_presets" | sort)"
    [ -n "$expected" ] || fail "presets.ttl has no port values for $preset"
    shown="$(grep -Eo "^(> )*[a-z0-9]+ = -?[0-9.]+$" "$scratch/jalv.log" | sed 's/^\(> \)*//' |
        awk -F' = ' '{ last[$1] = $2 } END { for (s in last) print s, last[s] }' | sort)"
    mismatch="$(join -a 1 -a 2 -e missing -o 0,1.2,2.2 <(echo "$expected") <(echo "$shown") | awk '
        { d = $2 - $3; if (d < 0) d = -d; m = ($2 < 0 ? -$2 : $2); if (m < 1) m = 1 }
        $2 == "missing" || $3 == "missing" || d > 1e-5 * m { print $1 ": preset " $2 ", jalv " $3 }')"
    [ -z "$mismatch" ] || fail "$preset: jalv's controls after loading are not the preset's: $mismatch"
    echo "${preset##*#}: $(wc -l <<<"$expected") controls as the preset gives them"
done
echo "jalv presets: ok (${#presets[@]})"
