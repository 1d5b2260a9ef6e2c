#!/usr/bin/env bash
# Plays every plug-in through every host Debian 12 offers for our formats and writes what each did into
# docs/hosts.md: one short signal, the same settings (the defaults and two changed settings per plug-in),
# each output compared with zentrobel-render in the host's block size — bit for bit where the host passes
# 32-bit float through. Ardour also saves, reloads and renders again; jalv.gtk3 shows each panel under Xvfb
# for a screenshot. Not part of CI: Ardour's export crashes now and then (it is tried again), and the GUI
# hosts take minutes.
#
# Run it after the README's two commands (it reads the build in build/); it installs the host packages it
# needs with apt.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$root/build"
table="$root/docs/hosts.md"
shots="$root/docs/hosts"
only=""
keep=""
from=""
usage="usage: $(basename "$0") [--build-dir DIR] [--out FILE] [--only HOST,...] [--keep DIR] [--from DIR,...]

  --build-dir DIR   the build to take the plug-ins and zentrobel-render from (default build/)
  --out FILE        where the table goes (default docs/hosts.md; the screenshots go beside it in hosts/)
  --only HOST,...   only these hosts: lv2apply lv2file ffmpeg ecasound gstreamer jalv ardour audacity
  --keep DIR        keep every render, session and log in DIR
  --from DIR,...    run no host: write the table again from the results kept in these folders (--keep)"
all_hosts="lv2apply lv2file ffmpeg ecasound gstreamer jalv ardour audacity"
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) [ $# -ge 2 ] || usage_error "--build-dir needs a directory"; build_dir="$2"; shift 2 ;;
        --out) [ $# -ge 2 ] || usage_error "--out needs a file name"; table="$2"; shots="$(dirname "$2")/hosts"; shift 2 ;;
        --only)
            [ $# -ge 2 ] || usage_error "--only needs a list of hosts"
            for host in ${2//,/ }; do
                [[ " $all_hosts " == *" $host "* ]] || usage_error "--only: no host '$host' (choose from: $all_hosts)"
            done
            only=" ${2//,/ } "; shift 2 ;;
        --keep) [ $# -ge 2 ] || usage_error "--keep needs a directory"; keep="$2"; shift 2 ;;
        --from)
            [ $# -ge 2 ] || usage_error "--from needs a list of folders"
            for folder in ${2//,/ }; do
                [ -f "$folder/results.tsv" ] || usage_error "--from: no results.tsv in '$folder'"
            done
            from="$2"; shift 2 ;;
        -h|--help) echo "$usage"; exit 0 ;;
        *) usage_error "unknown option '$1'" ;;
    esac
done
wanted() { [ -z "$only" ] || [[ "$only" == *" $1 "* ]]; }

plugins=(brimmel lagwell tamblor)
#-----------------------------------------------------------------------------------------------------------
# The settings: the defaults and two changed ones per plug-in, as LV2 control symbols and values in the
# units the host shows (the renderer's --set takes the same numbers).
declare -A settings
settings[brimmel.A]="time=400 feedback=50 density=150 grainsize=30 p0=1 p7=1 wetdry=70"
settings[brimmel.B]="octave=1 octavevari=1 reversal=40 just=0 p3=1 p10=1 ingain=-6"
settings[lagwell.A]="time=375 feedback=60 moddepth=30 modspeed=0.7 wetdry=50"
settings[lagwell.B]="twohead=1 time=120 modshape=1 lowpassfreq=2500 hipassfreq=200 feedback=80"
settings[tamblor.A]="fliptime=0.5 overlap=20"
settings[tamblor.B]="fliptime=0.25 overlap=60 outgain=-3"
# write_table <results.tsv>: the page, from the rows the hosts gave and the notes on each host.
write_table() {
    {
        cat "$root/scripts/hosts/head.md"
        echo
        echo "The settings (LV2 symbols in the units hosts show; the VST3 and VST2 hosts get the same values"
        echo "normalised as the renderer converts them):"
        echo
        echo "| plug-in | A | B |"
        echo "|---|---|---|"
        for plugin in "${plugins[@]}"; do
            echo "| $plugin | \`${settings[$plugin.A]}\` | \`${settings[$plugin.B]}\` |"
        done
        echo
        echo "| host | version | format | plug-in | loads | renders identical | values shown | state | panel |"
        echo "|---|---|---|---|---|---|---|---|---|"
        sort -t$'\t' -k1,1 -k3,3 -k4,4 "$1" | sed 's/\t/ | /g; s/^/| /; s/$/ |/'
        echo
        cat "$root/scripts/hosts/notes.md"
        echo
        echo "Written by \`scripts/hosts.sh\` on $(date -u +%Y-%m-%d)."
    } >"$table"
    echo "hosts: wrote $table"
}

if [ -n "$from" ]; then
    merged=$(mktemp)
    for folder in ${from//,/ }; do cat "$folder/results.tsv" >>"$merged"; done
    write_table "$merged"
    rm -f "$merged"
    exit 0
fi

#-----------------------------------------------------------------------------------------------------------
# The host packages, installed here and not by install-deps.sh: CI never runs them.
packages=(lilv-utils lv2file ffmpeg ecasound gstreamer1.0-tools gstreamer1.0-plugins-base
    gstreamer1.0-plugins-good gstreamer1.0-plugins-bad jalv ardour audacity xvfb xauth xdotool imagemagick
    x11-utils sox python3 jackd2)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "hosts: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
version() { dpkg-query -W -f='${Version}' "$1" | sed 's/^[0-9]*://; s/[+~-].*//'; }

renderer="$build_dir/tools/render/zentrobel-render"
[ -x "$renderer" ] || usage_error "no zentrobel-render in '$build_dir': run scripts/test.sh (or build it) first"

work=$(mktemp -d)
cleanup() {
    local pids
    [ ! -f "$work/audacity/pid" ] || kill "$(cat "$work/audacity/pid")" 2>/dev/null || true
    pids=$(jobs -p)
    [ -z "$pids" ] || kill $pids 2>/dev/null || true
    if [ -n "$keep" ]; then
        mkdir -p "$keep" && cp -R "$work"/. "$keep"/ && echo "hosts: kept everything in $keep"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# The hosts keep their settings, caches and plug-in scans in a home of their own, so nothing of the user's
# setup takes part and nothing of this run stays behind.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.vst" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export LV2_PATH="$HOME/.lv2" VST3_PATH="$HOME/.vst3" LXVST_PATH="$HOME/.vst" VST_PATH="$HOME/.vst"

declare -A uri
for plugin in "${plugins[@]}"; do
    bundle=$(find "$build_dir" -type d -path "*_artefacts/Release/LV2/$plugin.lv2" | head -1)
    [ -n "$bundle" ] || usage_error "no $plugin.lv2 in '$build_dir': run scripts/test.sh (or build it) first"
    cp -R "$bundle" "$HOME/.lv2/"
    uri[$plugin]=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | grep -v ':UI$' | head -1)
    vst3=$(find "$build_dir" -type d -path "*_artefacts/Release/VST3/$plugin.vst3" | head -1)
    [ -z "$vst3" ] || cp -R "$vst3" "$HOME/.vst3/"
    vst2=$(find "$build_dir" -type f -path "*_artefacts/Release/VST/$plugin.so" | head -1)
    [ -z "$vst2" ] || cp "$vst2" "$HOME/.vst/"
done

for plugin in "${plugins[@]}"; do
    lv2info "${uri[$plugin]}" >"$work/$plugin.lv2info" || usage_error "lilv cannot read ${uri[$plugin]}"
done

cases=(defaults A B)
case_settings() { [ "$2" = defaults ] && echo "" || echo "${settings[$1.$2]}"; }
# What a VST host sets for a case: each value normalised; the renderer takes the same as n:value.
normalised_host=""
vst_settings() {
    local setting values=""
    for setting in $(case_settings "$1" "$2"); do values+=" ${setting%%=*}=$(normalised "$1" "$setting")"; done
    echo "${values# }"
}
render_values() {
    if [ -n "$normalised_host" ]; then
        vst_settings "$1" "$2" | sed 's/=/=n:/g'
    else
        case_settings "$1" "$2"
    fi
}

# One signal for every host: 131072 frames — a whole number of blocks for every block size here — of a sine
# on the left and a swept sine on the right, in bursts, 32-bit float at 48 kHz, stereo. The hosts that play
# a session (Ardour, Audacity) get it after 8192 frames of silence, since Ardour fades its own output in
# after a locate; their comparison starts after those.
lead=8192
frames=131072
sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point -t wavpcm "$work/signal.wav" synth ${frames}s sine 440 \
    sine 300-3000 tremolo 3 90 vol 0.5
sox -V1 "$work/signal.wav" "$work/signal-lead.wav" pad ${lead}s 0

# reference <plugin> <settings> <block> [input]: zentrobel-render's output for these settings ("name=value
# ...", each as --set takes it) in these blocks, of the signal without lead-in unless another input is given.
reference() {
    local plugin=$1 values=$2 block=$3 input=${4:-$work/signal.wav} setting sets=()
    local out
    out="$work/ref/$plugin-$block-$(basename "$input" .wav)-$(echo "$values" | md5sum | cut -c1-8).wav"
    if [ ! -f "$out" ]; then
        mkdir -p "$work/ref"
        for setting in $values; do sets+=(--set "$setting"); done
        "$renderer" "$plugin" "$input" "$out" --tail 0 --quiet --block "$block" "${sets[@]+"${sets[@]}"}"
    fi
    echo "$out"
}

# normalised <plugin> <name=value>: the value as a VST host sets it, from the renderer's own conversion.
normalised() {
    "$renderer" "$1" --list --set "$2" | awk -v n="${2%%=*}" '$1 == n' | sed 's/.*(n:\([^)]*\)).*/\1/'
}

# compare <host output> <reference> <block> <bits> [from] [skip]: "identical", or how they differ, from frame
# <from> on (0), the reference's first <skip> frames left out (0). bits 32 means float: every sample equal;
# 16 or 24: every sample within one step of that size. A host that pads its last block writes more frames;
# those are not compared.
compare() {
    python3 - "$@" <<'EOF'
import subprocess, sys, array
host, ref, block, bits = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
start = int(sys.argv[5]) if len(sys.argv) > 5 else 0
skip = int(sys.argv[6]) if len(sys.argv) > 6 else 0
def samples(path):
    info = subprocess.run(["soxi", "-V1", "-c", path], capture_output=True, text=True).stdout.strip()
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-"], capture_output=True).stdout
    return int(info or 0), array.array("f", raw)
ch_h, h = samples(host)
ch_r, r = samples(ref)
r = r[skip * ch_r:]
if ch_h != ch_r or len(h) < len(r):
    print(f"differs: {ch_h} channels of {len(h) // max(ch_h, 1)} frames, not {ch_r} of {len(r) // ch_r}")
    sys.exit()
h = h[:len(r)]
tolerance = 0.0 if bits == 32 else 1.0 / (1 << (bits - 1))
bad = [i for i in range(start * ch_r, len(r)) if abs(h[i] - r[i]) > tolerance]
if not bad:
    print("identical" if bits == 32 else f"identical within {bits}-bit steps")
    sys.exit()
first, last = bad[0] // ch_r, bad[-1] // ch_r
largest = max(abs(h[i] - r[i]) for i in bad)
where = " (only the first block)" if last < start + block else ""
print(f"differs: {len(bad)} samples, frames {first}-{last}{where}, up to {largest:.3g}")
EOF
}

# same_values <wanted> <log>: every "shown" line of the log agrees with the value set (to 1e-4 of it).
same_values() {
    local wanted=$1 log=$2 setting shown
    for setting in $wanted; do
        shown=$(awk -v n="${setting%%=*}" '$1 == "shown" && $2 == n { print $3 }' "$log" | tail -1)
        awk -v a="${setting#*=}" -v b="$shown" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b != "" && d <= 1e-4 * (a < 0 ? -a : a) + 1e-6) }' ||
            { echo "$setting shown as ${shown:-nothing}"; return 1; }
    done
    return 0
}

results="$work/results.tsv"
: >"$results"
# row <host> <version> <format> <plugin> <loads> <renders> <values> <state> <panel>
row() { local IFS=$'\t'; echo "$*" >>"$results"; }

# renders_cell <plugin> <label> <block> <bits> <fn> [input] [from]: runs "<fn> <case> <output>" for each
# case and compares each output with the renderer's of the same input (the signal without lead-in unless
# given) and the same settings from frame <from> on; prints the cell. The settings the renderer takes are
# the case's unless the host sets normalised values ($normalised_host), as VST hosts do.
renders_cell() {
    local plugin=$1 label=$2 block=$3 bits=$4 fn=$5 input=${6:-$work/signal.wav} from=${7:-0}
    local cell="" verdict all=identical
    for case in "${cases[@]}"; do
        local out="$work/out/$label-$plugin-$case.wav"
        mkdir -p "$work/out"
        if ! "$fn" "$case" "$out" >"$work/out/$label-$plugin-$case.log" 2>&1 || [ ! -s "$out" ]; then
            verdict="fails: $(tail -1 "$work/out/$label-$plugin-$case.log" | tr '\t|' '  ' | cut -c1-120)"
        else
            verdict=$(compare "$out" "$(reference "$plugin" "$(render_values "$plugin" "$case")" "$block" "$input")" \
                "$block" "$bits" "$from")
        fi
        [ "$verdict" = identical ] || [ "$verdict" = "identical within $bits-bit steps" ] || all=""
        cell+="${cell:+; }$case: $verdict"
        echo "  $label $plugin $case: $verdict" >&2
    done
    if [ -n "$all" ]; then
        local played
        played=$(IFS=, && echo "${cases[*]}" | sed 's/,/, /g')
        cell="identical ($played; blocks of $block)"
        [ "$bits" = 32 ] || cell="identical within its $bits-bit samples ($played; blocks of $block)"
    fi
    echo "$cell"
}

#-----------------------------------------------------------------------------------------------------------
# lilv's lv2apply: no features, blocks of one frame, controls by symbol.
if wanted lv2apply; then
    for plugin in "${plugins[@]}"; do
        lv2apply_case() {
            local controls=()
            for setting in $(case_settings "$plugin" "$1"); do controls+=(-c "${setting%%=*}" "${setting#*=}"); done
            lv2apply -i "$work/signal.wav" -o "$2" "${controls[@]+"${controls[@]}"}" "${uri[$plugin]}"
        }
        cell=$(renders_cell "$plugin" lv2apply 1 32 lv2apply_case)
        row "lilv lv2apply" "$(version lilv-utils)" LV2 "$plugin" yes "$cell" "— (no display)" "— (no state)" "— (no GUI)"
    done
fi

# lv2file: blocks of 512 (its default, given), controls as symbol:value.
if wanted lv2file; then
    for plugin in "${plugins[@]}"; do
        lv2file_case() {
            local controls=()
            for setting in $(case_settings "$plugin" "$1"); do controls+=(-p "${setting%%=*}:${setting#*=}"); done
            lv2file --ignore-clipping -b 512 -i "$work/signal.wav" -o "$2" "${controls[@]+"${controls[@]}"}" "${uri[$plugin]}"
        }
        cell=$(renders_cell "$plugin" lv2file 512 32 lv2file_case)
        row lv2file "$(version lv2file)" LV2 "$plugin" yes "$cell" "— (no display)" "— (no state)" "— (no GUI)"
    done
fi

# ffmpeg's lv2 filter: the WAV reader's frames of 4096, played in place, activated before any port is
# connected; controls as c=symbol=value|...
if wanted ffmpeg; then
    for plugin in "${plugins[@]}"; do
        ffmpeg_case() {
            local filter="lv2=p=${uri[$plugin]//:/\\\\:}" values
            values=$(case_settings "$plugin" "$1" | tr ' ' '|')
            [ -z "$values" ] || filter+=":c=$values"
            ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/signal.wav" -af "$filter" -c:a pcm_f32le "$2"
        }
        cell=$(renders_cell "$plugin" ffmpeg 4096 32 ffmpeg_case)
        row "ffmpeg lv2 filter" "$(version ffmpeg)" LV2 "$plugin" yes "$cell" "— (no display)" "— (no state)" "— (no GUI)"
    done
fi

# ecasound: blocks of -b (1024), every input control by position and none by name, so each one is given
# (ecasound starts a control left out at 0, not at its default).
if wanted ecasound; then
    for plugin in "${plugins[@]}"; do
        ecasound_case() {
            local values="" symbol default given
            while read -r symbol default; do
                given=$default
                for setting in $(case_settings "$plugin" "$1"); do
                    [ "${setting%%=*}" = "$symbol" ] && given=${setting#*=}
                done
                values+=",$given"
            done < <(awk '/^\tPort [0-9]+:/ { control = 0; input = 0 }
                /ControlPort/ { control = 1 } /#InputPort/ { input = 1 }
                /Symbol:/ { symbol = $2 } /Default:/ { if (control && input) print symbol, $2 }' "$work/$plugin.lv2info")
            ecasound -q -b:1024 -f:f32_le,2,48000 -i "$work/signal.wav" -o "$2" "-elv2:${uri[$plugin]}$values" </dev/null
        }
        cell=$(renders_cell "$plugin" ecasound 1024 32 ecasound_case)
        row ecasound "$(version ecasound)" LV2 "$plugin" yes "$cell" \
            "every control by position, each at 0 until given (we give all)" "— (no state)" "— (no GUI)"
    done
fi

# GStreamer's lv2 element: a property per control, blocks as audiobuffersplit cuts them (1024 here). Its
# switch properties start at off whatever the port's default, so the switches that are on by default are
# given as a user must give them.
if wanted gstreamer; then
    export GST_REGISTRY="$work/gst-registry.bin"
    for plugin in "${plugins[@]}"; do
        element=$(echo "${uri[$plugin]#*://}" | tr -c 'a-zA-Z0-9\n' '-')
        switches_on=$(awk '/^\tPort [0-9]+:/ { symbol = ""; on = 0 } /Symbol:/ { symbol = $2 }
            /Default: +1\.0/ { on = 1 } /#toggled/ { if (on) print symbol }' "$work/$plugin.lv2info")
        gst_case() {
            local properties=() switch
            for setting in $(case_settings "$plugin" "$1"); do properties+=("$setting"); done
            for switch in $switches_on; do
                [[ " $(case_settings "$plugin" "$1") " == *" $switch="* ]] || properties+=("$switch=true")
            done
            gst-launch-1.0 -q filesrc location="$work/signal.wav" ! wavparse ! audioconvert \
                ! audio/x-raw,format=F32LE,channels=2,layout=interleaved \
                ! audiobuffersplit output-buffer-duration="1024/48000" ! "$element" "${properties[@]+"${properties[@]}"}" \
                ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$2"
        }
        loads=yes
        gst-inspect-1.0 "$element" >"$work/$plugin.gst" 2>&1 || loads="no: $(tail -1 "$work/$plugin.gst")"
        mono="stereo only: its pads take 2 channels, so a mono stream goes in as two equal channels"
        grep -q "channels: 2" "$work/$plugin.gst" || mono="pads: $(grep -m1 'channels:' "$work/$plugin.gst")"
        cell=$(renders_cell "$plugin" gstreamer 1024 32 gst_case)
        shown="a property per control; the output controls as read-only -out properties"
        [ -z "$switches_on" ] || shown+="; switches start at off, not at their default ($(echo $switches_on | tr ' ' ','))"
        grep -q -- "-out  *:" "$work/$plugin.gst" || shown="a property per control; no output controls"
        row "GStreamer lv2" "$(version gstreamer1.0-plugins-bad)" LV2 "$plugin" "$loads; $mono" "$cell" "$shown" \
            "— (no state)" "— (no GUI)"
    done
fi

#-----------------------------------------------------------------------------------------------------------
# jalv.gtk3 under Xvfb: the panel in jalv's window, for the screenshots; the console jalv has no audio
# file input, so it renders nothing here.
xvfb_display() {
    local display=$1
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb-$display.log" 2>&1 &
    for _ in $(seq 50); do xdpyinfo -display ":$display" >/dev/null 2>&1 && return 0; sleep 0.2; done
    return 1
}
# shot <display> <window name pattern> <png>: the window as the screen shows it.
shot() {
    local display=$1 pattern=$2 png=$3 id=""
    for _ in $(seq 200); do
        id=$(DISPLAY=":$display" xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1) && [ -n "$id" ] && break
        sleep 0.3
    done
    [ -n "$id" ] || return 1
    sleep 3
    mkdir -p "$(dirname "$png")"
    DISPLAY=":$display" import -window "$id" "$png"
}

if wanted jalv; then
    export JACK_DEFAULT_SERVER="zthosts-$$"
    jackd --no-realtime -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
    jack_wait --wait --timeout 20 >/dev/null 2>&1 || echo "hosts: the JACK server did not start" >&2
    xvfb_display 91
    for plugin in "${plugins[@]}"; do
        DISPLAY=:91 timeout 120 jalv.gtk3 "${uri[$plugin]}" >"$work/jalv-$plugin.log" 2>&1 &
        jalv_pid=$!
        if shot 91 "$plugin" "$shots/$plugin-jalv.png"; then
            panel="shown inside jalv's window: [picture](hosts/$plugin-jalv.png)"
        else
            panel="no window: $(tail -1 "$work/jalv-$plugin.log")"
        fi
        kill "$jalv_pid" 2>/dev/null || true
        wait "$jalv_pid" 2>/dev/null || true
        shown="every control with its default"
        grep -q "Plugin: *${uri[$plugin]}" "$work/jalv-$plugin.log" || shown="not seen"
        row jalv.gtk3 "$(version jalv)" LV2 "$plugin" yes "— (plays JACK only)" "$shown" "— here (its console loads every factory preset in CI, below)" "$panel"
    done
fi

#-----------------------------------------------------------------------------------------------------------
source "$root/scripts/hosts/ardour.sh"
source "$root/scripts/hosts/audacity.sh"

#-----------------------------------------------------------------------------------------------------------
write_table "$results"
