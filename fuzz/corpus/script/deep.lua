function F()
  local t = "bottom"
  for i = 1, 1001 do t = {t} end
  return t
end
