-- uidataplugins.lua: which plug-ins the uidata_plugin module admits, which
-- custom plug-in modules it loads, and in what order it consults them.
--
-- The module reads this file from LuaInterface/plugin/ under the host
-- application's directory, once, when it starts. It calls the three global
-- functions below, each without arguments. Before each call it runs the whole
-- file anew in a fresh Lua 5.1 interpreter with the standard libraries, so the
-- top-level code runs three times and nothing set during one call is seen by
-- the next. The top-level code must not return values.
--
-- Each function returns a table keyed by plug-in names. Names are exact: case
-- matters and blanks count. A function that is missing or raises an error
-- leaves its list empty, silently; run `uidata-host --check HOST_DIR` to see
-- what the module makes of this file.

local separator = package.config:sub(1, 1)  -- "\" on Windows, "/" elsewhere
local moduleSuffix = separator == "\\" and ".dll" or ".so"

-- The plug-ins that may register with the module (CPluginBase children that
-- the host application attaches). Only the boolean true and the string "true"
-- enable one; any other value (false, "TRUE", " true", 1) is as if the name
-- were not listed.
function GetDefaultPlugins()
  return {
    quote_panel = true,
    order_panel = "true",
    risk_panel = false,  -- listed, but may not register
  }
end

-- The custom plug-ins, each with the file of the module that implements it.
-- The module loads every one at once and asks its export createsubplugin for
-- the plug-in's handler. One module may serve several names. A bare file name
-- (no folder in it) means the module beside the host application's
-- executable, on Windows and Linux alike; only when there is no such file does
-- the system's own search look for it. A path with a folder goes to the system
-- loader as it is, relative to the current directory.
function GetCustomPlugins()
  return {
    audit_log = "example_audit" .. moduleSuffix,
  }
end

-- The order in which the plug-ins receive a request by method, lowest index
-- first. An index is a number (its integer part counts: 2.9 is 2) or a string
-- that begins with an integer; negative indices come first; a value without
-- leading digits counts as 0. Only enabled defaults and custom plug-ins are
-- ordered, and two names with one index do not share it: the later name in
-- byte order keeps it, the other gets no place. A plug-in without an index is
-- on no method route; a request naming it in _SPECIFY_PLUGIN still reaches it.
function SetPluginsOrder()
  return {
    quote_panel = -1,
    audit_log = 1.5,
    order_panel = "2",
  }
end
