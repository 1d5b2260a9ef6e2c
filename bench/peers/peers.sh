#!/usr/bin/env bash
# Our LV2 plug-ins against the plug-ins a Linux user would otherwise pick: installs the peers from Debian
# (zam-plugins, calf-plugins, swh-lv2) and what their host needs, builds the host zt_peers into its own folder
# and runs it. A measuring tool, not a test: CI does not call it.
#
#   bash bench/peers/peers.sh [--lv2 DIR] [--rounds N] [--seconds S] [--only WORD] [--build-dir DIR] [--no-install]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build_dir="$root/build-peers"
install=yes
host_options=()

usage_error()
{
    echo "$(basename "$0"): $1 (try --help)" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage_error "--build-dir needs a directory"; build_dir="$2"; shift 2 ;;
        --no-install) install=no; shift ;;
        --lv2|--rounds|--seconds|--only)
            [ $# -ge 2 ] || usage_error "$1 needs a value"
            host_options+=("$1" "$2"); shift 2 ;;
        -h|--help)
            cat <<EOF
usage: $(basename "$0") [--lv2 DIR] [--rounds N] [--seconds S] [--only WORD] [--build-dir DIR] [--no-install]
Installs the peers (zam-plugins, calf-plugins, swh-lv2) and the host's build needs with apt-get (as root or
through sudo; not with --no-install), builds zt_peers into DIR (default build-peers/) and compares our LV2
bundles (in --lv2 DIR, default ~/.lv2 after scripts/build.sh) with the peers in N interleaved rounds
(default 12). The last line gives every ratio ours / peer per channel-sample.
EOF
            exit 0 ;;
        *) usage_error "unknown option '$1'" ;;
    esac
done

packages=(zam-plugins calf-plugins swh-lv2 liblilv-dev lv2-dev pkg-config cmake ninja-build g++)
if [ "$install" = yes ]; then
    missing=()
    for package in "${packages[@]}"; do
        if ! grep -q "install ok installed" <<<"$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        sudo=()
        if [ "$(id -u)" -ne 0 ]; then
            command -v sudo >/dev/null || { echo "peers.sh: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
            sudo=(sudo)
        fi
        echo "peers.sh: installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        "${sudo[@]}" apt-get update -qq
        "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" >/dev/null
exec "$build_dir/zt_peers" "${host_options[@]}"
