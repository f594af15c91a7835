{ Price labels: each line "name;price" of goods.txt (Windows-1251) rounded to whole roubles,
  written as name, price and the price in words into labels.txt; then the SHA-256 digest of
  goods.txt as the last line. }
var
  Lines, Labels: TStringList;
  Goods: TFileStream;
  p: Array of Variant;
  i, k: Integer;
  s, name: string;
  price: Currency;
begin
  Lines := TStringList.Create;
  Labels := TStringList.Create;
  SetLength(p, 1);
  Lines.LoadFromFile('goods.txt');
  for i := 0 to Lines.Count - 1 do
  begin
    s := Lines[i];
    k := Pos(';', s);
    name := Copy(s, 1, k - 1);
    price := GetRoundingMoney(StrToFloat(Copy(s, k + 1, Length(s))), 4);
    {CHECK}
    Labels.Add(StrRPad(name, 30) + StrLPad(zvCurrToStrF(price, '.', '', '', 2), 10) + ' ' + MoneyText(price));
  end;
  Goods := TFileStream.Create('goods.txt', fmOpenRead);
  Labels.Add(GetHashSHA256(Goods));
  Goods.Free;
  Labels.SaveToFile('labels.txt');
  Labels.Free;
  Lines.Free;
end.
