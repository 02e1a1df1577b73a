function F()
  local t = {id = "x", [10] = "ten", [2.5] = "half", [-1] = true, [1e300] = "big"}
  t[{}] = "table key"
  t[print] = "function key"
  t.nested = {10, 20, n = 5, [0] = "zero", s = "a\0b"}
  return t
end
