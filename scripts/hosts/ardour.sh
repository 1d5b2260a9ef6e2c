# Part of scripts/hosts.sh (sourced): Ardour 7 without its window. ardour7-lua builds a session per setting
# (a stereo track, the plug-in before the fader, a recording as long as the signal, whose files then get
# the signal's samples), ardour7-export renders it in blocks of 1024 after loading it — so every render is
# of the state Ardour saved —, and a second load saves the session again from the restored plug-in and
# renders again: that render must equal the first.
# shellcheck shell=bash

ardour_block=1024
ardour_lua() { timeout 300 ardour7-lua "$@" 2>&1 | grep -v '^\[INFO\]\|^MIDI\|^MTC\|midi-audition\|queue call\|Butler'; }

# ardour_export <session> <name> <output>: Ardour's export tool crashes in about one export of twelve
# (a double free on its way out), so a failed export is tried again, up to five times.
ardour_export() {
    local tries
    for tries in 1 2 3 4 5; do
        rm -f "$3"
        timeout 300 ardour7-export -b float -o "$3" "$1" "$2" >"$3.log" 2>&1 && [ -s "$3" ] && return 0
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

if wanted ardour; then
    ardour_version=$(version ardour)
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
                    ZT_FRAMES=$((lead + frames)) ZT_BLOCK=$ardour_block \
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
                    verdict=$(compare "$session.first.wav" \
                        "$(reference "$plugin" "$(render_values "$plugin" "$case")" $ardour_block "$input")" \
                        $ardour_block 32 $lead)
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
                    raw_a=$(sox -V1 "$session.first.wav" -t f32 - | md5sum)
                    raw_b=$(sox -V1 "$session.second.wav" -t f32 - | md5sum)
                    [ "$raw_a" = "$raw_b" ] || state="the render after saving again differs from the first"
                fi
                echo "  ardour $label $plugin $case state: $state" >&2
                [ "$state" = identical ] || state_cell+="${state_cell:+; }$case: $state"
            done
            normalised_host=""
            if [ "$loads" != yes ]; then
                row "Ardour (headless)" "$ardour_version" "$label" "$plugin" "$loads" "—" "—" "—" "see the panel rows"
                continue
            fi
            [ -z "$renders_all" ] || cell="identical (defaults, A, B; blocks of $ardour_block, after a save and load)"
            row "Ardour (headless)" "$ardour_version" "$label" "$plugin" yes "$cell" \
                "${values_cell:-every value as set, before and after a reload}" \
                "${state_cell:-saved, loaded, saved again: the same values and the same render}" "see the panel rows"
        done
    done
fi
