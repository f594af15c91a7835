// The label dialog built without showing it: the print variants come from a Windows-1251 file,
// the chosen one from the ini file; the answer to a question, a black-and-white picture of the
// label's size and the choices go to files.
var
  f: TForm; l: TLabel; e: TEdit; c: TComboBox; k: TCheckBox; ok, cancel: TButton;
  variants, res: TStringList; ini: TIniFile; b: TBitmap; answer, w, h: Integer;
begin
  f := TForm.Create(nil);
  f.Caption := 'Печать ценников';
  l := TLabel.Create(f); l.Parent := f; l.Caption := 'Количество:';
  e := TEdit.Create(f); e.Parent := f; e.Name := 'EditCount'; e.Text := '1';
  c := TComboBox.Create(f); c.Parent := f; c.Name := 'ComboVariant'; c.Style := csDropDownList;
  k := TCheckBox.Create(f); k.Parent := f; k.Caption := 'С ценой';
  ok := TButton.Create(f); ok.Parent := f; ok.Caption := 'ОК'; ok.ModalResult := mrOk; ok.Default := True;
  cancel := TButton.Create(f); cancel.Parent := f; cancel.Caption := 'Отмена'; cancel.ModalResult := mrCancel; cancel.Cancel := True;

  variants := TStringList.Create;
  variants.LoadFromFile('variants.txt');
  c.Items.AddStrings(variants);
  variants.Free;

  ini := TIniFile.Create('labels.ini');
  c.ItemIndex := c.Items.IndexOf(ini.ReadString('Label', 'Variant', ''));
  w := ini.ReadInteger('Label', 'Width', 100);
  h := ini.ReadInteger('Label', 'Height', 50);
  ini.Free;

  answer := MessageDlg('Печатать ' + c.Text + '?', mtConfirmation, [mbYes, mbNo], 0);

  b := TBitmap.Create;
  b.Monochrome := True;
  b.SetSize(w, h);
  b.SaveToFile('label.bmp');
  b.Free;

  res := TStringList.Create;
  res.Add(IntToStr(c.ItemIndex));
  res.Add(c.Text);
  res.Add(IntToStr(answer));
  res.SaveToFile('result.txt');
  res.Free;
  f.Free;
end.
