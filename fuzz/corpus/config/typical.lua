function GetDefaultPlugins() return {A = true, B = "true", C = false, D = "TRUE", E = 1} end
function GetCustomPlugins() return {rec = "./fixture_recorder.so", none = "./fixture_nohandler.so", bad = "./missing.so"} end
function SetPluginsOrder() return {A = 2, rec = "1", B = -1.5, none = "x", Z = 3} end
