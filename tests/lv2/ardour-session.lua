-- Not part of CI: Ardour's headless Lua host (Debian's ardour, 7.3) on its dummy backend. Adds each plug-in
-- to a track of a new session, sets two input controls, saves, reloads and prints what Ardour shows before
-- and after; the plug-ins' saved state lands in $ZT_SESSION/plugins/*/state1/state.ttl.
--   ZT_SESSION="$(mktemp -d)/s2" LV2_PATH=/usr/lib/lv2:<bundle parent folders> ardour7-lua tests/lv2/ardour-session.lua
-- ZT_SESSION names a folder that does not exist yet; the session is made there, so no run meets another's.
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (256)
AudioEngine:start (false)
local folder = os.getenv ("ZT_SESSION")
if not folder or folder == "" then
  print ("ardour-session.lua: set ZT_SESSION to a new folder for the session")
  os.exit (2)
end
local rows = { {"lagwell", 18, -7.5, 16, 12.5}, {"brimmel", 29, -7.5, 27, 12.5}, {"tamblor", 5, -7.5, 0, 2.5} }
Session = create_session (folder, "s2", 48000)
for _, r in ipairs (rows) do
  local tl = Session:new_audio_track (2, 2, nil, 1, r[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local p = ARDOUR.LuaAPI.new_plugin (Session, "https://zentrobel.com/plugins/" .. r[1], ARDOUR.PluginType.LV2, "")
  tl:front ():add_processor_by_index (p, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (p, r[2], r[3])
  ARDOUR.LuaAPI.set_processor_param (p, r[4], r[5])
end
ARDOUR.LuaAPI.usleep (500000)
local function report (tag)
  for _, r in ipairs (rows) do
    local t = Session:route_by_name (r[1])
    local p = t:nth_plugin (0)
    local plug = p:to_insert ():plugin (0)
    local n = plug:parameter_count ()
    local outs = ""
    -- output control ports follow the inputs: find the one named after the set parameters
    for k = 0, n - 1 do
      local label = plug:parameter_label (k)
      if label == "outgain (plug-in)" or label == (r[1] == "tamblor" and "fliptime (plug-in)" or "wetdry (plug-in)") then
        local ok, v = pcall (function () return ARDOUR.LuaAPI.get_plugin_insert_param (p:to_insert (), k, false) end)
        outs = outs .. label .. "=" .. tostring (v) .. " "
      end
    end
    print (tag, r[1], "input outgain", ARDOUR.LuaAPI.get_processor_param (p, r[2], true), "input", r[4], ARDOUR.LuaAPI.get_processor_param (p, r[4], true), "outputs:", outs)
  end
end
report ("before save")
Session:save_state ("", false, false, false, false, false)
close_session ()
Session = load_session (folder, "s2")
assert (Session)
ARDOUR.LuaAPI.usleep (500000)
report ("after reload")
close_session ()
