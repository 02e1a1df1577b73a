local a, b = {}, {}
a.b = b
b.a = a
local shared = {1, 2}
function F(...)
  local self = {x = 1}
  self.self = self
  return {a, shared, shared, self, ...}
end
