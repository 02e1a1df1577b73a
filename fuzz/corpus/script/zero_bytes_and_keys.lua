-- Strings and names with zero bytes, number keys that name members, keys
-- without a JSON form, holes, values without one, a table held twice.
local shared = {"p\0q", true, print}
function F(text, number, config)
  return {
    s = "x\0y", ["k\0ey"] = text, [1.5] = "half", [10] = shared, [-0.25] = shared,
    [true] = "dropped", [shared] = "dropped too", list = {1, nil, 3, "\0"},
    nested = config, f = F, n = 0/0, big = 2^63, tiny = -1e-300,
  }
end
