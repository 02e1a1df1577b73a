function F()
  return {1 / 0, -1 / 0, 0 / 0, -0, 2 ^ 53 + 1, "", "\255\254", coroutine.create(F), newproxy(true),
          setmetatable({}, {__index = function() error("no") end, __gc = true})}
end
