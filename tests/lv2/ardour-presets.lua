-- Not part of CI: Ardour's headless Lua host (Debian's ardour, 7.3) on its dummy backend. Adds each plug-in
-- to a track of a new session, finds each factory preset by its label in Ardour's preset list, loads it and
-- prints the first three controls as Ardour then shows them.
--   ZT_SESSION="$(mktemp -d)/s" LV2_PATH=/usr/lib/lv2:<bundle parent folders> ardour7-lua tests/lv2/ardour-presets.lua
-- ZT_SESSION names a folder that does not exist yet; the session is made there, so no run meets another's.
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (256)
AudioEngine:start (false)
local folder = os.getenv ("ZT_SESSION")
if not folder or folder == "" then
  print ("ardour-presets.lua: set ZT_SESSION to a new folder for the session")
  os.exit (2)
end
Session = create_session (folder, "s", 48000)
local banks = {
  tamblor = { "Default", "Backwards beat", "Reversed bar", "Stutter", "Tight cuts", "Reverse wash" },
  lagwell = { "Default", "Slapback", "Dotted eighth", "Tempo eighths", "Chorus", "Flanger", "Dub echo", "Tape warble", "Swoop", "Freeze pad" },
  brimmel = { "Default", "Clean slap", "Octave shimmer", "Reversed cloud", "Tempo grains", "Just fifths", "Major arpeggio", "Sub octave", "Pentatonic bubbles", "Glitch scatter", "Endless wash" },
}
for _, name in ipairs ({ "tamblor", "lagwell", "brimmel" }) do
  local tl = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local p = ARDOUR.LuaAPI.new_plugin (Session, "https://zentrobel.com/plugins/" .. name, ARDOUR.PluginType.LV2, "")
  tl:front ():add_processor_by_index (p, 0, nil, true)
  local plug = p:to_insert ():plugin (0)
  for _, label in ipairs (banks[name]) do
    local pr = plug:preset_by_label (label)
    if pr == nil or not pr.valid then
      print (name, label, "NOT FOUND")
    else
      local ok = plug:load_preset (pr)
      ARDOUR.LuaAPI.usleep (200000)
      local line = ""
      for k = 0, 2 do
        line = line .. plug:parameter_label (plug:nth_parameter (k, true)) .. "=" .. string.format ("%.4g", ARDOUR.LuaAPI.get_processor_param (p, k, true)) .. " "
      end
      print (name, label, pr.uri, "loaded:", tostring (ok), line)
    end
  end
end
close_session ()
