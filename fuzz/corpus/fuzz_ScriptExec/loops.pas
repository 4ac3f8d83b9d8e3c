var i, s: Integer; t: string; L: TStringList;
function F(n: Integer): Integer; begin if n < 2 then Result := n else Result := F(n - 1) + F(n - 2); end;
begin
  for i := 1 to 10 do s := s + i mod 3;
  t := Copy('abcdef', 2, 3) + IntToStr(s);
  L := TStringList.Create;
  try L.Add(t); Print(L[0]); except on E: Exception do Print(E.Message); end;
  case s of 0..5: Print('low'); else Print(Format('%d', [F(10)])); end;
end.
