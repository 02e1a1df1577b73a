function GetDefaultPlugins() return "A" end
function GetCustomPlugins() return 42 end
SetPluginsOrder = 5
