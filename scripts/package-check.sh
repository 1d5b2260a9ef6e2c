#!/usr/bin/env bash
# The package stage of the tests: makes the Debian package from a built tree, checks it with lintian,
# installs it with apt, finds every plug-in through the system paths (lv2ls and lv2info for LV2, the VST3
# bundles in /usr/lib/vst3 loaded by zthost), starts one Standalone app on a virtual display against a dummy
# JACK server and sees its ports, removes the package and checks that none of its files remain.
#
#   bash scripts/package-check.sh --build-dir build     # a tree built with the tools (zthost)
#
# Needs root or sudo. On a machine where the package is installed already it checks the package and
# leaves the installation alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build"
parse_options "usage: $(basename "$0") [--build-dir DIR]" no "$@"
[ -d "$build_dir" ] || usage_error "build directory '$build_dir' does not exist: build first"
zthost="$build_dir/tools/zthost"
[ -x "$zthost" ] || usage_error "no zthost in '$build_dir/tools': build with -DZT_TOOLS=ON"

package_name=zentrobel-plugins
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "package-check: needs root or sudo" >&2; exit 1; }
    sudo=(sudo)
fi

fail()
{
    echo "package-check: $1" >&2
    exit 1
}

# The plug-ins' names and LV2 URIs, from their identity tables.
names=()
uris=()
for identity in "$root"/*/identity.json; do
    name="$(identity_field "$identity" displayName)"
    website="$(identity_field "$identity" website)"
    names+=("$name")
    uris+=("$website/plugins/$name")
done

echo "== package"
rm -f "$build_dir"/package/*.deb
(cd "$build_dir" && cpack --config CPackConfig.cmake >/dev/null)
deb="$(find "$build_dir/package" -maxdepth 1 -name "${package_name}_*.deb" -print -quit)"
[ -n "$deb" ] || fail "CPack made no package"
echo "$deb: $(du -h "$deb" | cut -f1), $(dpkg-deb -c "$deb" | grep -vc '/$') files"
dpkg-deb -f "$deb" Depends

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"

if grep -q "install ok installed" <<<"$(dpkg-query -W -f='${Status}' "$package_name" 2>/dev/null)"; then
    echo "package-check: $package_name is installed on this machine already; not installing or removing it"
    exit 0
fi

echo "== install"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get install -y -qq "$(realpath "$deb")" >/dev/null
cleanup_package()
{
    "${sudo[@]}" apt-get purge -y -qq "$package_name" >/dev/null 2>&1 || true
}
trap cleanup_package EXIT

echo "== found through the system paths"
lv2_found="$(lv2ls)"
for i in "${!names[@]}"; do
    name="${names[$i]}" uri="${uris[$i]}"
    grep -qx "$uri" <<<"$lv2_found" || fail "lv2ls does not list $uri"
    # Whole outputs are searched, not piped into grep -q: its early exit would fail the pipe (pipefail).
    grep -q "/usr/lib/lv2/$name.lv2/" <<<"$(lv2info "$uri")" || fail "lv2info does not find $uri in /usr/lib/lv2"
    [ -f "/usr/lib/lxvst/$name.so" ] || fail "no /usr/lib/lxvst/$name.so"
    [ -x "/usr/bin/$name" ] || fail "no /usr/bin/$name"
    "$zthost" "/usr/lib/vst3/$name.vst3" --check >/dev/null || fail "zthost cannot load /usr/lib/vst3/$name.vst3"
    # The factory presets: LV2 hosts find them in the bundle, VST3 hosts in the vendor's preset folder.
    # lv2info lists them under "Presets:", one label a line, up to the next empty line.
    lv2_presets="$(awk '/^[[:space:]]*Presets:/ { inside = 1; next } inside && /^[[:space:]]*$/ { exit } inside { n++ } END { print n + 0 }' <<<"$(lv2info "$uri")")"
    [ "$lv2_presets" -ge 5 ] || fail "lv2info lists $lv2_presets presets of $uri from /usr/lib/lv2"
    vst3_presets=(/usr/share/vst3/presets/Zentrobel/"$name"/*.vstpreset)
    [ -f "${vst3_presets[0]}" ] || fail "no VST3 presets in /usr/share/vst3/presets/Zentrobel/$name"
    [ "${#vst3_presets[@]}" -eq "$lv2_presets" ] || fail "$lv2_presets LV2 presets but ${#vst3_presets[@]} VST3 presets of $name"
    "$zthost" "/usr/lib/vst3/$name.vst3" --preset "${vst3_presets[-1]}" --check >/dev/null ||
        fail "the VST3 build does not load ${vst3_presets[-1]}"
    echo "$name: LV2 $uri, VST3 /usr/lib/vst3/$name.vst3 (loads), VST2 /usr/lib/lxvst/$name.so, app /usr/bin/$name, $lv2_presets presets (LV2, and VST3 in /usr/share/vst3/presets/Zentrobel/$name)"
done

echo "== Standalone app as a JACK client"
app="${names[0]}"
work="$(mktemp -d)"
server="zt-package-check-$$"
jackd_pid="" app_pid=""
stop_jack()
{
    [ -n "$app_pid" ] && kill -- "-$app_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
    cleanup_package
}
trap stop_jack EXIT
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
# Ten seconds before a client that misses a cycle's deadline is dropped (the default is half a second): a
# busy machine is not a fault of the app's.
jackd --no-realtime -t 10000 -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
# The app looks for a server once, when it starts: wait for the server's own ports first.
for _ in $(seq 1 40); do
    grep -q '^system:playback_' <<<"$(jack_lsp 2>/dev/null)" && break
    sleep 0.25
done
grep -q '^system:playback_' <<<"$(jack_lsp 2>/dev/null)" || { cat "$work/jackd.log" >&2; fail "the dummy JACK server did not start"; }
# In a process group of its own: stopping the app stops xvfb-run's X server with it.
HOME="$work" setsid xvfb-run -a -s "-screen 0 1024x768x24" "/usr/bin/$app" >"$work/app.log" 2>&1 &
app_pid=$!
ports=""
for _ in $(seq 1 40); do
    ports="$(jack_lsp 2>/dev/null | grep "^$app:" || true)"
    [ -n "$ports" ] && grep -q "^$app:out_" <<<"$ports" && break
    sleep 0.5
done
[ -n "$ports" ] || { cat "$work/app.log" >&2; fail "/usr/bin/$app does not appear as a JACK client"; }
echo "$ports"
kill -- "-$app_pid" 2>/dev/null || true
kill "$jackd_pid" 2>/dev/null || true
wait 2>/dev/null || true
app_pid="" jackd_pid=""

echo "== remove"
"${sudo[@]}" apt-get remove -y -qq "$package_name" >/dev/null
left=0
while IFS= read -r path; do
    path="/${path#./}"
    if [ -e "$path" ] && ! [ -d "$path" ]; then
        echo "left behind: $path" >&2
        left=$((left + 1))
    fi
done < <(dpkg-deb -c "$deb" | awk '{print $6}')
for name in "${names[@]}"; do
    for dir in "/usr/lib/lv2/$name.lv2" "/usr/lib/vst3/$name.vst3" "/usr/share/vst3/presets/Zentrobel/$name"; do
        [ -e "$dir" ] && { echo "left behind: $dir" >&2; left=$((left + 1)); }
    done
done
[ "$left" -eq 0 ] || fail "$left paths of the package remain after apt remove"
# dpkg keeps a record of the removed package (CPack adds an ldconfig call to the maintainer scripts for the
# objects in /usr/lib/lxvst, and a package with a postrm stays known until purged); purging clears it.
"${sudo[@]}" apt-get purge -y -qq "$package_name" >/dev/null
echo "package-check: installed, found, played as a JACK client and removed without a trace"
