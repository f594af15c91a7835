{ A supplier's price file "code;name;price;qty" (Windows-1251) into a client dataset, then
  quantity and sum per first letter of the code into summary.ini and the names, sorted,
  into names.txt. }
var
  Lines, Names: TStringList;
  Goods: TClientDataSet;
  Ini: TIniFile;
  i, p, k: Integer;
  s, code, name, letter: string;
  Counts: array[0..25] of Integer;
  Qty: array[0..25] of Integer;
  Sums: array[0..25] of Currency;
begin
  Lines := TStringList.Create;
  Lines.LoadFromFile('supplier.txt');
  Goods := TClientDataSet.Create(nil);
  Goods.FieldDefs.Add('CODE', ftString, 20);
  Goods.FieldDefs.Add('NAME', ftString, 40);
  Goods.FieldDefs.Add('PRICE', ftCurrency);
  Goods.FieldDefs.Add('QTY', ftInteger);
  Goods.CreateDataSet;
  for i := 0 to Lines.Count - 1 do
  begin
    s := Lines[i];
    if Trim(s) <> '' then
    begin
      p := Pos(';', s);
      code := Copy(s, 1, p - 1);
      Delete(s, 1, p);
      p := Pos(';', s);
      name := Copy(s, 1, p - 1);
      Delete(s, 1, p);
      p := Pos(';', s);
      Goods.Append;
      Goods.FieldByName('CODE').AsString := code;
      Goods.FieldByName('NAME').AsString := name;
      Goods.FieldByName('PRICE').AsCurrency := StrToFloat(Copy(s, 1, p - 1));
      Goods.FieldByName('QTY').AsInteger := StrToInt(Trim(Copy(s, p + 1, Length(s))));
      Goods.Post;
    end;
  end;

  for k := 0 to 25 do
  begin
    Counts[k] := 0;
    Qty[k] := 0;
    Sums[k] := 0;
  end;
  Names := TStringList.Create;
  Names.Sorted := True;
  Names.Duplicates := dupIgnore;
  Goods.First;
  while not Goods.Eof do
  begin
    letter := UpperCase(Copy(Goods.FieldByName('CODE').AsString, 1, 1));
    k := Ord(letter[1]) - Ord('A');
    Counts[k] := Counts[k] + 1;
    Qty[k] := Qty[k] + Goods.FieldByName('QTY').AsInteger;
    Sums[k] := Sums[k] + Goods.FieldByName('PRICE').AsCurrency * Goods.FieldByName('QTY').AsInteger;
    Names.Add(Goods.FieldByName('NAME').AsString);
    Goods.Next;
  end;

  Ini := TIniFile.Create('summary.ini');
  for k := 0 to 25 do
    if Counts[k] > 0 then
    begin
      letter := Chr(Ord('A') + k);
      Ini.WriteInteger(letter, 'count', Counts[k]);
      Ini.WriteInteger(letter, 'qty', Qty[k]);
      Ini.WriteString(letter, 'sum', CurrToStr(Sums[k]));
    end;
  Ini.WriteInteger('total', 'rows', Goods.RecordCount);
  Ini.Free;
  Names.SaveToFile('names.txt');
  Names.Free;
  Goods.Free;
  Lines.Free;
end.
