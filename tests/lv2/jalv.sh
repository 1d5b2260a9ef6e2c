#!/usr/bin/env bash
# jalv.sh <plug-in URI> <bundle parent folder> <symbol>=<value>
# Starts a JACK server of its own on the dummy driver, and jalv's console host there loads the plug-in
# and takes the control value from its command line, which it must know by that symbol.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need jackd jack_wait jalv
uri=$1
export LV2_PATH="$2:/usr/lib/lv2"
setting=$3

export JACK_DEFAULT_SERVER="ztlv2-$$"
# A client that misses a cycle's deadline on a busy machine is dropped after the timeout, and jalv would
# then wait for a cycle forever when it loads a preset: ten seconds, not the half second of the default.
jackd --no-realtime -t 10000 -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
cleanup_actions+=("kill $jackd_pid; wait $jackd_pid")
jack_wait --wait --timeout 20 >/dev/null || fail "the JACK server did not start: $(cat "$scratch/jackd.log")"

timeout 60 jalv -c "$setting" "$uri" </dev/null >"$scratch/jalv.log" 2>&1 || {
    cat "$scratch/jalv.log"
    fail "jalv cannot run $uri"
}
cat "$scratch/jalv.log"
grep -q "^Plugin: *$uri" "$scratch/jalv.log" || fail "jalv did not load $uri"
! grep -qi "unknown control\|error" "$scratch/jalv.log" || fail "jalv did not take $setting"
symbol=${setting%%=*}
value=${setting#*=}
grep -Eq "^$symbol = $value(\.0+)?$" "$scratch/jalv.log" || fail "jalv did not set $symbol to $value"
echo "jalv: ok"
