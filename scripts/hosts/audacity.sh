# Part of scripts/hosts.sh (sourced): Audacity 3.2 under Xvfb, driven through mod-script-pipe: import the
# signal, select all, apply the effect, export as 32-bit float WAV, compare. Its Debian build has no VST3.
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

audacity_pid=""
# audacity_dismiss: closes the windows Audacity opens at a start (a welcome, and a list of other packages'
# plug-ins it could not load); while they are open it answers no command.
audacity_dismiss() {
    local window
    window=$(DISPLAY=:92 xdotool search --onlyvisible --name '^Welcome to Audacity!$' 2>/dev/null | head -1 || true)
    [ -z "$window" ] || { DISPLAY=:92 xdotool windowfocus --sync "$window"; DISPLAY=:92 xdotool key --window "$window" Escape; }
    window=$(DISPLAY=:92 xdotool search --onlyvisible --name '^New Plugins$' 2>/dev/null | head -1 || true)
    [ -z "$window" ] || { DISPLAY=:92 xdotool windowfocus --sync "$window"; DISPLAY=:92 xdotool key --window "$window" Tab Tab space; }
}
# audacity_start: Audacity's first start registers the plug-ins it finds and does not survive commands while it
# searches, so it is started once to register them, ended, and started again; the first command then waits
# until Audacity is ready to answer.
audacity_start() {
    local round
    for round in register play; do
        rm -f "/tmp/audacity_script_pipe.to.$(id -u)" "/tmp/audacity_script_pipe.from.$(id -u)"
        rm -rf "$work/audacity/tmp" && mkdir -p "$work/audacity/tmp"
        sed -i '/^\[ActiveProjects\]/,/^\[/{/^\[ActiveProjects\]/d;/^[^[]/d}' "$XDG_CONFIG_HOME/audacity/audacity.cfg"
        DISPLAY=:92 audacity >>"$work/audacity/audacity.log" 2>&1 &
        audacity_pid=$!
        for _ in $(seq 240); do
            sleep 0.5
            DISPLAY=:92 xdotool search --onlyvisible --name '^Searching for plugins$' >/dev/null 2>&1 && continue
            DISPLAY=:92 xdotool search --onlyvisible --name '^Audacity$' >/dev/null 2>&1 && break
        done
        for _ in 1 2 3 4 5; do sleep 1; audacity_dismiss; done
        [ "$round" = play ] || { kill "$audacity_pid"; wait "$audacity_pid" 2>/dev/null || true; }
    done
    [ -p "/tmp/audacity_script_pipe.from.$(id -u)" ] &&
        timeout 180 python3 "$root/scripts/hosts/audacity-pipe.py" "GetInfo: Type=Commands Format=Brief" \
            >"$work/audacity/commands.txt"
}
audacity_stop() {
    [ -n "$audacity_pid" ] || return 0
    timeout 20 python3 "$root/scripts/hosts/audacity-pipe.py" "Exit:" >/dev/null 2>&1 || true
    sleep 2
    kill "$audacity_pid" 2>/dev/null || true
    wait "$audacity_pid" 2>/dev/null || true
    audacity_pid=""
}
pipe() { timeout 300 python3 "$root/scripts/hosts/audacity-pipe.py" "$@"; }

# audacity_render <effect id> <values "symbol=value ..."> <output>
audacity_render() {
    local effect=$1 values=$2 output=$3 parameters="" setting
    for setting in $values; do parameters+=" ${setting%%=*}=${setting#*=}"; done
    pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=\"$work/signal-lead.wav\"" "SelectAll:" \
        "$effect:$parameters" "Export2: Filename=\"$output\" NumChannels=2"
}

if wanted audacity; then
    audacity_version=$(version audacity)
    xvfb_display 92
    lv2_path=$LV2_PATH vst_path=$VST_PATH config_saved=$XDG_CONFIG_HOME
    # Its scripting takes no values for LV2 and VST2 effects (it lists no parameters for them), so only the
    # defaults are played.
    cases_saved=("${cases[@]}")
    cases=(defaults)
    # One Audacity per format, each with a fresh settings folder (it registers every plug-in it finds at its
    # first start; later finds wait for its plug-in manager) and only that format's folder to search: the
    # LV2 and VST2 builds have the same name, which is Audacity's scripting id for both.
    for format in LV2 VST2; do
        config_home="$work/audacity-$format"
        mkdir -p "$config_home/empty"
        if [ "$format" = LV2 ]; then
            audacity_env=(XDG_CONFIG_HOME="$config_home" LV2_PATH="$lv2_path" VST_PATH="$config_home/empty")
            normalised_host=""
        else
            audacity_env=(XDG_CONFIG_HOME="$config_home" LV2_PATH="$config_home/empty" VST_PATH="$vst_path")
            normalised_host=yes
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
            audacity_case() {
                local values
                values=$(case_settings "$plugin" "$1")
                [ "$format" = LV2 ] || values=$(vst_settings "$plugin" "$1")
                audacity_render "$effect" "$values" "$2"
            }
            cell=$(renders_cell "$plugin" "audacity-$format" 8192 32 audacity_case "$work/signal-lead.wav" 0)
            row Audacity "$audacity_version" "$format" "$plugin" yes "$cell; A and B cannot be set" \
                "— (its scripting reads no values of these effects)" "not tried" "not tried"
        done
        audacity_stop
    done
    normalised_host=""
    cases=("${cases_saved[@]}")
    export LV2_PATH="$lv2_path" VST_PATH="$vst_path" XDG_CONFIG_HOME="$config_saved"
    row Audacity "$audacity_version" VST3 "all three" "not offered: Debian's Audacity is built without VST3" "—" "—" "—" "—"
fi
