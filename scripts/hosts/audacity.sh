# Part of scripts/hosts.sh (sourced): Audacity 3.2 under Xvfb, driven through mod-script-pipe: import the
# signal, select all, apply the effect, export as 32-bit float WAV, compare. Its scripting passes no values
# to LV2 and VST2 effects, so each case goes in as the settings Audacity keeps for the effect between starts,
# and Audacity is started again to play it. Its Debian build has no VST3.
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

# audacity_render <effect id> <output>: the signal through the effect with the settings Audacity holds for
# it, exported as 32-bit float.
audacity_render() {
    pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=\"$work/signal-lead.wav\"" "SelectAll:" \
        "$1:" "Export2: Filename=\"$2\" NumChannels=2"
}

# audacity_settings <format> <plugin> <case>: the case's values as the effect's settings that Audacity keeps
# between starts (its scripting passes no values to LV2 and VST2 effects, but the next start loads these).
# LV2: every control by symbol; VST2: the plug-in's own state, as the renderer saves it.
audacity_settings() {
    local cfg="$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" chunk sets=() setting
    if [ "$1" = LV2 ]; then
        python3 "$root/scripts/hosts/audacity-settings.py" "$cfg" LV2 "$2" set "$(case_settings "$2" "$3")"
    else
        chunk="$work/audacity/$2-$3.state"
        for setting in $(case_settings "$2" "$3"); do sets+=(--set "$setting"); done
        "$renderer" "$2" --save-preset "$chunk" "${sets[@]+"${sets[@]}"}" >/dev/null
        python3 "$root/scripts/hosts/audacity-settings.py" "$cfg" VST "$2" set-chunk "$chunk"
    fi
}

if wanted audacity; then
    audacity_version=$(version audacity)
    xvfb_display 92
    lv2_path=$LV2_PATH vst_path=$VST_PATH config_saved=$XDG_CONFIG_HOME
    # One Audacity per format, each with a fresh settings folder (it registers every plug-in it finds at its
    # first start; later finds wait for its plug-in manager) and only that format's folder to search: the
    # LV2 and VST2 builds have the same name, which is Audacity's scripting id for both.
    for format in LV2 VST2; do
        config_home="$work/audacity-$format"
        mkdir -p "$config_home/empty"
        # The VST2 state holds the values as the renderer set them, so its renders compare with the
        # renderer's of the same values, not of their normalised form.
        family=VST
        if [ "$format" = LV2 ]; then
            audacity_env=(XDG_CONFIG_HOME="$config_home" LV2_PATH="$lv2_path" VST_PATH="$config_home/empty")
            family=LV2
        else
            audacity_env=(XDG_CONFIG_HOME="$config_home" LV2_PATH="$config_home/empty" VST_PATH="$vst_path")
        fi
        export "${audacity_env[@]}"
        audacity_config
        if ! audacity_start; then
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
            # Each case: end Audacity, give the effect the case's settings, start it again, apply, export.
            audacity_case() {
                audacity_stop
                audacity_settings "$family" "$plugin" "$1" || return 1
                audacity_launch || { echo "Audacity did not start again"; return 1; }
                audacity_render "$effect" "$2"
            }
            cell=$(renders_cell "$plugin" "audacity-$format" 8192 32 audacity_case "$work/signal-lead.wav" 0)
            # The state: Audacity ends and writes the settings it holds for the effect (for VST2 the
            # plug-in's own state, which it asks the plug-in for); they must hold the last case's values,
            # and a new start must render that case again identically.
            last=${cases[${#cases[@]} - 1]}
            wanted_values=$(case_settings "$plugin" "$last")
            [ "$format" = LV2 ] || wanted_values=$(vst_settings "$plugin" "$last")
            audacity_stop
            kept="$work/audacity/$format-$plugin-kept.log"
            python3 "$root/scripts/hosts/audacity-settings.py" "$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" \
                "$family" "$plugin" get >"$kept" 2>&1 || true
            values="every value as set, in the settings it keeps for the effect (it shows none through its scripting)"
            why=$(same_values "$wanted_values" "$kept") || values="$last: $why"
            state="not played again: Audacity did not start again"
            again="$work/out/audacity-$format-$plugin-$last-again.wav"
            if audacity_launch && audacity_render "$effect" "$again" >"$again.log" 2>&1; then
                state=$(compare "$again" "$(reference "$plugin" "$(render_values "$plugin" "$last")" 8192 \
                    "$work/signal-lead.wav")" 8192 32 0)
            fi
            echo "  audacity $format $plugin state: $state" >&2
            [ "$state" != identical ] ||
                state="kept its settings for the effect, started again: the same values and the same render ($last)"
            row Audacity "$audacity_version" "$format" "$plugin" yes "$cell" "$values" "$state" "—"
        done
        audacity_stop
    done
    export LV2_PATH="$lv2_path" VST_PATH="$vst_path" XDG_CONFIG_HOME="$config_saved"
    row Audacity "$audacity_version" VST3 "all three" "not offered: Debian's Audacity is built without VST3" "—" "—" "—" "—"
fi
