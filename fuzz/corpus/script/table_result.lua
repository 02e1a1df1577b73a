function F(text, number, t, flag)
  return {text = text, number = number, list = t.list, nested = t.nested, flag = flag, {1, 2, 3}}
end
