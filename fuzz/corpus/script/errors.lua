local kinds = {function() error({}) end, function() error() end, function() error(false) end,
               function() error(print) end, function() error(42) end, function() error("text") end}
function F(text, number)
  local ok = pcall(kinds[1])
  return kinds[(math.floor(number) % #kinds) + 1]()
end
