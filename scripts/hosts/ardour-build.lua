-- ardour7-lua script for scripts/hosts.sh: a session with one stereo track, the plug-in inserted before the
-- fader and set, and a recording long enough for the signal (whose audio the script puts in afterwards).
-- Reads ZT_SESSION (folder), ZT_NAME, ZT_PLUGIN (name or URI), ZT_TYPE (LV2, VST3, LXVST), ZT_VALUES
-- ("name=value ..."), ZT_FRAMES, ZT_BLOCK, and ZT_PROBE, the URI of the frame-counting probe that goes
-- before the plug-in; prints "shown name value" for each value set, as Ardour reads it.
local function env (name)
  local value = os.getenv (name)
  assert (value, name .. " not set")
  return value
end
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (tonumber (env ("ZT_BLOCK")))
AudioEngine:start (false)

Session = create_session (env ("ZT_SESSION"), env ("ZT_NAME"), 48000)
assert (Session, "no session")
-- Nothing of Ardour's own between the recording and the export: no region, transport or monitor fades.
Session:cfg ():set_use_region_fades (false)
Session:cfg ():set_use_transport_fades (false)
Session:cfg ():set_use_monitor_fades (false)

local track = Session:new_audio_track (2, 2, nil, 1, "zt", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3, LXVST = ARDOUR.PluginType.LXVST }
local proc = ARDOUR.LuaAPI.new_plugin (Session, env ("ZT_PLUGIN"), types[env ("ZT_TYPE")], "")
if proc:isnil () then
  print ("missing plug-in " .. env ("ZT_PLUGIN"))
  close_session ()
  os.exit (3)
end
track:add_processor_by_index (proc, 0, nil, true)
local probe = ARDOUR.LuaAPI.new_plugin (Session, env ("ZT_PROBE"), ARDOUR.PluginType.LV2, "")
assert (not probe:isnil (), "no probe")
track:add_processor_by_index (probe, 0, nil, true)
track:panner_shell ():set_bypassed (true)

-- The n-th input control (what set_processor_param counts) for each name.
local plugin = proc:to_insert ():plugin (0)
local which = {}
for n = 0, 1000 do
  local port, refs = plugin:nth_parameter (n, true)
  if not refs[2] then break end
  which[string.lower (plugin:parameter_label (port))] = n
end
for name, value in string.gmatch (os.getenv ("ZT_VALUES") or "", "([%w_]+)=([-%d.]+)") do
  local n = which[string.lower (name)]
  if n == nil then
    print ("no control " .. name)
    os.exit (4)
  end
  ARDOUR.LuaAPI.set_processor_param (proc, n, tonumber (value))
end

track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local frames = tonumber (env ("ZT_FRAMES"))
for _ = 1, 600 do
  if Session:transport_sample () > frames + 48000 then break end
  ARDOUR.LuaAPI.usleep (100000)
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1000000)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
for region in track:playlist ():region_list ():iter () do
  region:to_audioregion ():set_fade_in_active (false)
  region:to_audioregion ():set_fade_out_active (false)
end

for name, _ in string.gmatch (os.getenv ("ZT_VALUES") or "", "([%w_]+)=([-%d.]+)") do
  local value = ARDOUR.LuaAPI.get_processor_param (proc, which[string.lower (name)], true)
  print ("shown", name, value)
end
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved")
