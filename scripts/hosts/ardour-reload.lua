-- ardour7-lua script for scripts/hosts.sh: opens the session ardour-build.lua saved (the plug-in restores
-- its state from it), prints "shown name value" for each value set, as Ardour now reads it, and saves the
-- session again from the restored plug-in. Reads ZT_SESSION, ZT_NAME, ZT_VALUES, ZT_BLOCK.
local function env (name)
  local value = os.getenv (name)
  assert (value, name .. " not set")
  return value
end
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (tonumber (env ("ZT_BLOCK")))
AudioEngine:start (false)
Session = load_session (env ("ZT_SESSION"), env ("ZT_NAME"))
assert (Session, "cannot load the session")
ARDOUR.LuaAPI.usleep (500000)

-- The probe comes first, the plug-in second.
local proc = Session:route_by_name ("zt"):nth_plugin (1)
local plugin = proc:to_insert ():plugin (0)
local which = {}
for n = 0, 1000 do
  local port, refs = plugin:nth_parameter (n, true)
  if not refs[2] then break end
  which[string.lower (plugin:parameter_label (port))] = n
end
for name, _ in string.gmatch (os.getenv ("ZT_VALUES") or "", "([%w_]+)=([-%d.]+)") do
  local value = ARDOUR.LuaAPI.get_processor_param (proc, which[string.lower (name)], true)
  print ("shown", name, value)
end
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved")
