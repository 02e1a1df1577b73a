-- The configuration of a host folder of your own, for the two templates: the
-- child my_panel (templates/child) and the sub-plugin my_subplugin
-- (templates/subplugin). Copy this folder, put the modules you built beside
-- LuaInterface/ (my_panel.so and my_subplugin.so, or the .dll files), and
-- check it: `uidata-host --check MY_HOST --wiring MY_HOST/my.wiring`.
--
-- The module calls the three functions below, each in a fresh Lua 5.1
-- interpreter that runs this whole file first; every function returns a
-- table keyed by plug-in names (exact: case matters, blanks count). The
-- example configuration, KIT/bin/LuaInterface/plugin/uidataplugins.lua,
-- explains every rule.

local moduleSuffix = package.config:sub(1, 1) == "\\" and ".dll" or ".so"

-- Who may register: children of these names (true or "true" only).
function GetDefaultPlugins()
  return { my_panel = true }
end

-- The sub-plugins and their modules. A bare file name means the module
-- beside the host's executable; a path with a folder goes to the system
-- loader as it is.
function GetCustomPlugins()
  return { my_subplugin = "my_subplugin" .. moduleSuffix }
end

-- The order on every method's route, lowest first; a plug-in without an
-- index is on no route (it is still reachable by name).
function SetPluginsOrder()
  return { my_panel = 1, my_subplugin = 2 }
end
