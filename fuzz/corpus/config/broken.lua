local count = 0
count = count + 1
function GetDefaultPlugins() return {[1] = true, [true] = "true", A = {B = true}} end
function GetCustomPlugins() return {noexport = "./fixture_noexport.so", unresolved = "./fixture_unresolved.so", dir = "."} end
function SetPluginsOrder() local function down(n) return 1 + down(n + 1) end return down(1) end
