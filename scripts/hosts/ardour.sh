# Part of scripts/hosts.sh (sourced): Ardour 7 without its window. ardour7-lua builds a session per setting
# (a stereo track, the plug-in before the fader, a recording as long as the signal, whose files then get
# the signal's samples), ardour7-export renders it in blocks of 1024 after loading it — so every render is
# of the state Ardour saved —, and a second load saves the session again from the restored plug-in and
# renders again: both renders must equal the renderer's. Ardour's window then opens each A session under
# Xvfb for a picture of the panel in Ardour's own plug-in window.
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

# ardour_panel <session> <title pattern> <png>: the session in Ardour's window under Xvfb, on a JACK server of
# its own, with the plug-in's window marked open as Ardour keeps it in a session (it opens such windows
# again when it loads one), and a picture of that window. Ardour's window wants an engine it can start by
# itself: its settings name JACK, already running, and its first-run dialogs are marked as seen.
ardour_panel() {
    local session=$1 pattern=$2 png=$3 copy="$work/ardour/panel" ardour_pid jack_pid id="" window shown=""
    rm -rf "$copy" && cp -R "$session" "$copy"
    python3 - "$copy/zt.ardour" "$probe_uri" <<'EOF'
import sys
import xml.etree.ElementTree as ET
path, probe = sys.argv[1], sys.argv[2]
tree = ET.parse(path)
session = tree.getroot()
route = next(r for r in session.iter("Route") if r.get("name") == "zt")
plugin = next(p for p in route.iter("Processor")
              if p.get("type") in ("lv2", "vst3", "lxvst") and p.get("unique-id") != probe)
extra = session.find("Extra")
extra = ET.SubElement(session, "Extra") if extra is None else extra
ui = extra.find("UI")
ui = ET.SubElement(extra, "UI") if ui is None else ui
ET.SubElement(ui, "Window", {"name": f"P-{route.get('id')}-{plugin.get('id')}", "visible": "1", "x-off": "20",
                             "y-off": "20", "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF
    mkdir -p "$XDG_CONFIG_HOME/ardour7"
    touch "$XDG_CONFIG_HOME/ardour7/.a7"
    cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config/>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
    JACK_DEFAULT_SERVER="zthosts-ardour-$$" jackd --no-realtime -d dummy -r 48000 -p $ardour_block >>"$work/ardour/panel-jackd.log" 2>&1 &
    jack_pid=$!
    JACK_DEFAULT_SERVER="zthosts-ardour-$$" jack_wait --wait --timeout 20 >/dev/null 2>&1 || true
    JACK_DEFAULT_SERVER="zthosts-ardour-$$" DISPLAY=:93 timeout 180 ardour "$copy/zt.ardour" >>"$work/ardour/panel-ardour.log" 2>&1 &
    ardour_pid=$!
    for _ in $(seq 120); do
        sleep 0.5
        id=$(DISPLAY=:93 xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1 || true)
        [ -z "$id" ] || break
        # A session made without a window says once, in a window with no name, that its audio device
        # changed; its OK has the focus.
        for window in $(DISPLAY=:93 xdotool search --onlyvisible --class . 2>/dev/null || true); do
            [ -z "$(DISPLAY=:93 xdotool getwindowname "$window" 2>/dev/null)" ] || continue
            DISPLAY=:93 xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
        done
    done
    if [ -n "$id" ]; then
        sleep 3
        mkdir -p "$(dirname "$png")"
        DISPLAY=:93 import -window "$id" "$png" && shown=yes
    fi
    pkill -f "^/usr/lib/ardour7/ardour-.* $copy/zt.ardour" 2>/dev/null || true
    kill "$ardour_pid" 2>/dev/null || true
    wait "$ardour_pid" 2>/dev/null || true
    kill "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    [ -n "$shown" ]
}

if wanted ardour; then
    ardour_version=$(version ardour)
    xvfb_display 93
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
                row "Ardour" "$ardour_version" "$label" "$plugin" "$loads" "—" "—" "—" "—"
                continue
            fi
            [ -z "$renders_all" ] || cell="identical (defaults, A, B; blocks of $ardour_block, after a save and load)"
            if ardour_panel "$work/ardour/$format-$plugin-A" "^zt: $plugin " "$shots/$plugin-ardour-$label.png"; then
                panel="shown inside Ardour's plug-in window, with A's values: [picture](hosts/$plugin-ardour-$label.png)"
            else
                panel="no window: $( (grep -a -i error "$work/ardour/panel-ardour.log" || echo "none in 60 s") | tail -1 |
                    tr '\t|' '  ' | cut -c1-100)"
            fi
            echo "  ardour $label $plugin panel: $panel" >&2
            row "Ardour" "$ardour_version" "$label" "$plugin" yes "$cell" \
                "${values_cell:-every value as set, before and after a reload}" \
                "${state_cell:-saved, loaded, saved again: the same values and the same render}" "$panel"
        done
    done
fi
