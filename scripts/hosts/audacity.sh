# Part of scripts/hosts.sh (sourced): Audacity 3.2 under Xvfb, driven through mod-script-pipe: import the
# signal, select all, apply the effect, export as 32-bit float WAV, compare. Its scripting passes no values
# to LV2 and VST2 effects, so each case but the defaults is one of Audacity's user presets of the effect,
# written into its settings between its first and second start. Its Debian build has no VST3.
# shellcheck shell=bash

audacity_config() {
    local config="$XDG_CONFIG_HOME/audacity"
    mkdir -p "$config" "$work/audacity/tmp"
    : >>"$work/audacity/audacity.log"
    # mod-script-pipe enabled (1; a new module is 4, "ask"), no splash, float WAV export without dither.
    cat >"$config/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[GUI]
ShowSplashScreen=0
[Update]
DefaultUpdatesChecking=0
UpdateNoticeShown=1
[Directories]
TempDir=$work/audacity/tmp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=/usr/lib/audacity/modules/mod-script-pipe.so
[ModuleSettings]
mod-script-pipe=1
[SamplingRate]
DefaultProjectSampleRate=48000
[SamplingFormat]
DefaultProjectSampleFormatChoice=Format32BitFloat
[Quality]
HQDitherAll=0
LQDitherAll=0
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
CFG
    # Audacity writes the module's date on its first start; keep what it wrote from then on.
    local stamp
    stamp=$(date -r /usr/lib/audacity/modules/mod-script-pipe.so +%Y-%m-%dT%H:%M:%S)
    printf '[ModuleDateTime]\nmod-script-pipe=%s\n' "$stamp" >>"$config/audacity.cfg"
}

# Audacity's process id is kept in a file, since the cases start it again inside the table's subshells.
audacity_pid_file() { echo "$work/audacity/pid"; }
# audacity_dismiss: closes the windows Audacity opens at a start (a welcome, and a list of other packages'
# plug-ins it could not load); while they are open it answers no command.
audacity_dismiss() {
    local window
    window=$(DISPLAY=:92 xdotool search --onlyvisible --name '^Welcome to Audacity!$' 2>/dev/null | head -1 || true)
    [ -z "$window" ] || { DISPLAY=:92 xdotool windowfocus --sync "$window"; DISPLAY=:92 xdotool key --window "$window" Escape; }
    window=$(DISPLAY=:92 xdotool search --onlyvisible --name '^New Plugins$' 2>/dev/null | head -1 || true)
    [ -z "$window" ] || { DISPLAY=:92 xdotool windowfocus --sync "$window"; DISPLAY=:92 xdotool key --window "$window" Tab Tab space; }
}
# audacity_launch: one start under Xvfb, until its main window shows and the windows of a start are closed.
audacity_launch() {
    rm -f "/tmp/audacity_script_pipe.to.$(id -u)" "/tmp/audacity_script_pipe.from.$(id -u)"
    rm -rf "$work/audacity/tmp" && mkdir -p "$work/audacity/tmp"
    sed -i '/^\[ActiveProjects\]/,/^\[/{/^\[ActiveProjects\]/d;/^[^[]/d}' "$XDG_CONFIG_HOME/audacity/audacity.cfg"
    DISPLAY=:92 audacity >>"$work/audacity/audacity.log" 2>&1 &
    echo $! >"$(audacity_pid_file)"
    for _ in $(seq 240); do
        sleep 0.5
        DISPLAY=:92 xdotool search --onlyvisible --name '^Searching for plugins$' >/dev/null 2>&1 && continue
        DISPLAY=:92 xdotool search --onlyvisible --name '^Audacity$' >/dev/null 2>&1 && break
    done
    for _ in 1 2 3 4 5; do sleep 1; audacity_dismiss; done
    [ -p "/tmp/audacity_script_pipe.from.$(id -u)" ]
}
# audacity_start: Audacity's first start registers the plug-ins it finds and does not survive commands while
# it searches, so it is started once to register them, ended, and started again; the first command then
# waits until Audacity is ready to answer.
audacity_start() {
    audacity_launch || true
    audacity_stop
    audacity_launch &&
        timeout 180 python3 "$root/scripts/hosts/audacity-pipe.py" "GetInfo: Type=Commands Format=Brief" \
            >"$work/audacity/commands.txt"
}
# audacity_stop: ends Audacity as a user does, so that it writes its settings.
audacity_stop() {
    local pid
    pid=$(cat "$(audacity_pid_file)" 2>/dev/null || true)
    [ -n "$pid" ] || return 0
    timeout 20 python3 "$root/scripts/hosts/audacity-pipe.py" "Exit:" >/dev/null 2>&1 || true
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$(audacity_pid_file)"
}
pipe() { timeout 300 python3 "$root/scripts/hosts/audacity-pipe.py" "$@"; }

# audacity_render <effect id> <preset> <output>: the signal through the effect with one of Audacity's user
# presets (none: its defaults), exported as 32-bit float.
audacity_render() {
    local effect="$1:"
    [ -z "$2" ] || effect+=" Use_Preset=\"User Preset:$2\""
    pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=\"$work/signal-lead.wav\"" "SelectAll:" "$effect" \
        "Export2: Filename=\"$3\" NumChannels=2"
}

# audacity_preset <format> <plugin> <case>: the case's values as one of Audacity's user presets of the effect,
# named after the case, as a user saves one in the effect's window. LV2: every control by symbol; VST2: the
# plug-in's own state, as the renderer saves it.
audacity_preset() {
    local cfg="$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" state sets=() setting
    if [ "$1" = LV2 ]; then
        python3 "$root/scripts/hosts/audacity-settings.py" "$cfg" "$2" preset "$3" "$(case_settings "$2" "$3")"
    else
        state="$work/audacity/$2-$3.state"
        for setting in $(case_settings "$2" "$3"); do sets+=(--set "$setting"); done
        "$renderer" "$2" --save-preset "$state" "${sets[@]+"${sets[@]}"}" >/dev/null
        python3 "$root/scripts/hosts/audacity-settings.py" "$cfg" "$2" preset-state "$3" "$state"
    fi
}

if wanted audacity; then
    audacity_version=$(version audacity)
    xvfb_display 92
    lv2_path=$LV2_PATH vst_path=$VST_PATH config_saved=$XDG_CONFIG_HOME home_saved=$HOME
    # One Audacity per format, each with a fresh settings folder (it registers every plug-in it finds at its
    # first start; later finds wait for its plug-in manager) and only that format's folder to search: the
    # LV2 and VST2 builds have the same name, which is Audacity's scripting id for both.
    for format in LV2 VST2; do
        config_home="$work/audacity-$format"
        mkdir -p "$config_home/empty"
        # Its LV2 search also looks in ~/.lv2 whatever LV2_PATH says, so each format's Audacity gets a home of
        # its own: with the LV2 bundles in sight, "Brimmel:" in the VST2 run would play the LV2 build.
        mkdir -p "$config_home/home"
        if [ "$format" = LV2 ]; then
            audacity_env=(HOME="$config_home/home" XDG_CONFIG_HOME="$config_home" LV2_PATH="$lv2_path"
                VST_PATH="$config_home/empty")
        else
            audacity_env=(HOME="$config_home/home" XDG_CONFIG_HOME="$config_home" LV2_PATH="$config_home/empty"
                VST_PATH="$vst_path")
        fi
        export "${audacity_env[@]}"
        audacity_config
        # Its first start writes each effect's settings; the presets go in beside them before the next.
        started=""
        if audacity_start; then
            audacity_stop
            for plugin in "${plugins[@]}"; do
                for case in "${cases[@]}"; do
                    [ "$case" = defaults ] || audacity_preset "$format" "$plugin" "$case"
                done
            done
            audacity_launch && started=yes
        fi
        if [ -z "$started" ]; then
            audacity_stop
            for plugin in "${plugins[@]}"; do
                row Audacity "$audacity_version" "$format" "$plugin" "no: its scripting pipe did not answer" "—" "—" "—" "—"
            done
            continue
        fi
        cp "$work/audacity/commands.txt" "$work/audacity-$format-commands.txt"
        for plugin in "${plugins[@]}"; do
            effect=$(grep -i "^ *\"[^\"]*\" \"$plugin\"" "$work/audacity-$format-commands.txt" | head -1 | cut -d'"' -f2 || true)
            if [ -z "$effect" ]; then
                row Audacity "$audacity_version" "$format" "$plugin" "not offered after its first start" "—" "—" "—" "—"
                continue
            fi
            values="— (its scripting shows no values of these effects)"
            # The defaults are played with no preset: given as a preset to a VST2 effect, Audacity said it
            # could not load the plug-in's state of its defaults ("Could not load settings below"), in a
            # dialog that waits for an answer.
            audacity_case() { audacity_render "$effect" "${1#defaults}" "$2"; }
            cell=$(renders_cell "$plugin" "audacity-$format" 8192 32 audacity_case "$work/signal-lead.wav" 0)
            # The state: its user presets stay in its settings; after a new start the last case plays again.
            last=${cases[${#cases[@]} - 1]}
            audacity_stop
            again="$work/out/audacity-$format-$plugin-$last-again.wav"
            if ! audacity_launch; then
                state="not played again: Audacity did not start again"
            elif ! audacity_render "$effect" "$last" "$again" >"$again.log" 2>&1; then
                state="not played again: $(tail -1 "$again.log" | tr '\t|' '  ' | cut -c1-100)"
            else
                state=$(compare "$again" "$(reference "$plugin" "$(render_values "$plugin" "$last")" 8192 \
                    "$work/signal-lead.wav")" 8192 32 0)
                [ "$state" != identical ] ||
                    state="its user presets kept, Audacity started again, $last played again: the same render"
            fi
            echo "  audacity $format $plugin state: $state" >&2
            row Audacity "$audacity_version" "$format" "$plugin" yes "$cell" "$values" "$state" "—"
        done
        audacity_stop
    done
    export HOME="$home_saved" LV2_PATH="$lv2_path" VST_PATH="$vst_path" XDG_CONFIG_HOME="$config_saved"
    row Audacity "$audacity_version" VST3 "all three" "not offered: Debian's Audacity is built without VST3" "—" "—" "—" "—"
fi
