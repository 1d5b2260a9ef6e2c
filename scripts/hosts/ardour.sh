# Part of scripts/hosts.sh (sourced): Ardour 7 without its window. ardour7-lua builds a session per setting
# (a stereo track, the plug-in before the fader, a recording as long as the signal, whose files then get
# the signal's samples), ardour7-export renders it in blocks of 1024 after loading it — so every render is
# of the state Ardour saved —, and a second load saves the session again from the restored plug-in and
# renders again: both renders must equal the renderer's.
# shellcheck shell=bash

ardour_block=1024
# ardour7-export runs the engine, and every plug-in with it, on silence for a while before the export's
# first frame (about 102000 frames here, not a whole number of blocks, and not always the same). Plug-ins
# that keep time of their own (brimmel's grains, tamblor's segments, lagwell's modulation) have moved on by
# then, so a probe before the plug-in counts those frames, the renderer plays as much silence first, and the
# comparison leaves it out.
probe_uri="urn:zentrobel:hosts-probe"
ardour_lua() { timeout 300 ardour7-lua "$@" 2>&1 | grep -v '^\[INFO\]\|^MIDI\|^MTC\|midi-audition\|queue call\|Butler'; }

# ardour_export <session> <name> <output>: Ardour's export tool crashes in about one export of twelve
# (a double free on its way out), so a failed export is tried again, up to five times. The probe writes
# <output>.probe.
ardour_export() {
    local tries
    for tries in 1 2 3 4 5; do
        rm -f "$3" "$3.probe"
        ZT_PROBE_LOG="$3.probe" timeout 300 ardour7-export -b float -o "$3" "$1" "$2" >"$3.log" 2>&1 &&
            [ -s "$3" ] && [ -s "$3.probe" ] && return 0
        echo "hosts: Ardour's export failed (try $tries): $(grep -a -v Exporting "$3.log" | tail -1)" >&2
    done
    return 1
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

# ardour_verdict <export> <plugin> <case> <input>: the export against the renderer's output of the input after
# as much silence as the probe saw before the signal.
ardour_verdict() {
    local export=$1 plugin=$2 case=$3 input=$4 preroll played
    preroll=$(($(cat "$export.probe") - lead - signal_start))
    played="${export%.wav}.played.wav"
    sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point "$work/ardour/silence.wav" trim 0 "${preroll}s"
    sox -V1 "$work/ardour/silence.wav" "$input" "$played"
    compare "$export" "$(reference "$plugin" "$(render_values "$plugin" "$case")" $ardour_block "$played")" \
        $ardour_block 32 $lead "$preroll"
}

if wanted ardour; then
    ardour_version=$(version ardour)
    mkdir -p "$HOME/.lv2/zt-hosts-probe.lv2" "$work/ardour"
    cp "$root/scripts/hosts/probe.lv2/manifest.ttl" "$HOME/.lv2/zt-hosts-probe.lv2/"
    cc -O2 -shared -fPIC -o "$HOME/.lv2/zt-hosts-probe.lv2/probe.so" "$root/scripts/hosts/probe.lv2/probe.c"
    # The first frame of the signal that is not zero, which the probe sees first.
    signal_start=$(python3 -c "
import array, subprocess, sys
raw = subprocess.run(['sox', '-V1', sys.argv[1], '-t', 'f32', '-'], capture_output=True).stdout
s = array.array('f', raw)
print(next(i for i, v in enumerate(s) if v != 0.0) // 2)" "$work/signal.wav")
    # Ardour without its window finds VST3 and VST2 plug-ins only in its scan cache, which its scanners
    # write (the window's plug-in scan runs the same tools).
    for plugin in "${plugins[@]}"; do
        [ ! -d "$HOME/.vst3/$plugin.vst3" ] || LD_LIBRARY_PATH=/usr/lib/ardour7 \
            /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/$plugin.vst3" >>"$work/ardour-scan.log" 2>&1 || true
        [ ! -f "$HOME/.vst/$plugin.so" ] || LD_LIBRARY_PATH=/usr/lib/ardour7 \
            /usr/lib/ardour7/ardour-vst-scanner -f -q "$HOME/.vst/$plugin.so" >>"$work/ardour-scan.log" 2>&1 || true
    done
    for format in LV2 VST3 LXVST; do
        for plugin in "${plugins[@]}"; do
            label=$format
            [ "$format" = LXVST ] && label="VST2"
            id=$plugin
            [ "$format" = LV2 ] && id=${uri[$plugin]}
            loads=yes renders_all=identical values_cell="" state_cell="" cell=""
            for case in "${cases[@]}"; do
                session="$work/ardour/$format-$plugin-$case"
                values=$(case_settings "$plugin" "$case")
                normalised_host=""
                if [ "$format" != LV2 ]; then
                    values=$(vst_settings "$plugin" "$case")
                    normalised_host=yes
                fi
                mkdir -p "$work/ardour"
                ZT_SESSION="$session" ZT_NAME=zt ZT_PLUGIN="$id" ZT_TYPE=$format ZT_VALUES="$values" \
                    ZT_FRAMES=$((lead + frames)) ZT_BLOCK=$ardour_block ZT_PROBE=$probe_uri \
                    ardour_lua "$root/scripts/hosts/ardour-build.lua" >"$session.build.log" || true
                if ! grep -q '^saved' "$session.build.log"; then
                    loads="no: $(grep -v '^shown' "$session.build.log" | tail -1)"
                    break
                fi
                if ! why=$(same_values "$values" "$session.build.log"); then values_cell+="${values_cell:+; }$case: $why"; fi

                # The recording's files get the signal, after its lead-in, padded to their length.
                left=$(find "$session/interchange" -name '*%L.wav' | head -1)
                right=$(find "$session/interchange" -name '*%R.wav' | head -1)
                length=$(soxi -V1 -s "$left")
                input="$work/ardour/signal-$length.wav"
                [ -f "$input" ] || sox -V1 "$work/signal-lead.wav" "$input" pad 0 $((length - lead - frames))s
                sox -V1 "$input" -e floating-point -b 32 "$left" remix 1
                sox -V1 "$input" -e floating-point -b 32 "$right" remix 2

                verdict="fails: the export crashed five times"
                if ardour_export "$session" zt "$session.first.wav"; then
                    verdict=$(ardour_verdict "$session.first.wav" "$plugin" "$case" "$input")
                fi
                echo "  ardour $label $plugin $case: $verdict" >&2
                [ "$verdict" = identical ] || renders_all=""
                cell+="${cell:+; }$case: $verdict"

                # Load, save from the restored plug-in, render again.
                ZT_SESSION="$session" ZT_NAME=zt ZT_VALUES="$values" ZT_BLOCK=$ardour_block \
                    ardour_lua "$root/scripts/hosts/ardour-reload.lua" >"$session.reload.log" || true
                state="identical"
                if ! grep -q '^saved' "$session.reload.log"; then
                    state="reload fails: $(tail -1 "$session.reload.log")"
                elif ! why=$(same_values "$values" "$session.reload.log"); then
                    state="after reload $why"
                elif ! ardour_export "$session" zt "$session.second.wav"; then
                    state="the export crashed five times"
                else
                    state=$(ardour_verdict "$session.second.wav" "$plugin" "$case" "$input")
                    [ "$state" != identical ] || [ "$verdict" != identical ] || state=identical
                fi
                echo "  ardour $label $plugin $case state: $state" >&2
                [ "$state" = identical ] || state_cell+="${state_cell:+; }$case: $state"
            done
            normalised_host=""
            if [ "$loads" != yes ]; then
                row "Ardour (headless)" "$ardour_version" "$label" "$plugin" "$loads" "—" "—" "—" "not photographed (see the notes)"
                continue
            fi
            [ -z "$renders_all" ] || cell="identical (defaults, A, B; blocks of $ardour_block, after a save and load)"
            row "Ardour (headless)" "$ardour_version" "$label" "$plugin" yes "$cell" \
                "${values_cell:-every value as set, before and after a reload}" \
                "${state_cell:-saved, loaded, saved again: the same values and the same render}" "not photographed (see the notes)"
        done
    done
fi
