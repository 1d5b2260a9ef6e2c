#!/usr/bin/env bash
# Starts a Standalone app on a virtual display, lets it run for a few seconds and passes when it was
# still running then (killed by the timeout), so an app that crashes or quits at start-up fails.
set -u
app="${1:?usage: standalone-starts.sh <app> [seconds]}"
seconds="${2:-4}"
[ -x "$app" ] || { echo "standalone-starts: '$app' is not an executable" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "standalone-starts: xvfb-run is not installed" >&2; exit 2; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# A private home keeps the app's settings file out of the user's.
HOME="$home" xvfb-run -a -s "-screen 0 1024x768x24" timeout "$seconds" "$app"
status=$?
if [ "$status" -eq 124 ]; then
    echo "standalone-starts: $(basename "$app") ran for ${seconds} s"
    exit 0
fi
echo "standalone-starts: $(basename "$app") ended early with status $status" >&2
exit 1
