{ A test fiscal register: every call leaves a line on its byte port. }
var
  Summary: Currency;
  DOC_TYPE_CLOSE: Integer;
  ID_DOC_REASONS_FILTERED: string;
  Dataset: TDataSet;
  ResultSerialNumber, ResultSessionNumber: string;
  ResultDocumentNumber: Integer;
  VarDevice: Variant;
  FailReason: string;
  FreeInside: Boolean;
  Probe: Integer;
  Port: TDevicePort;
  ResultRegisterListNames, ResultRegisterListValues: TStrings;

procedure ProbeDataset;
var
  s: Currency;
begin
  s := 0;
  Dataset.First;
  while not Dataset.Eof do
  begin
    s := s + Dataset.FieldByName('PRICE').AsCurrency;
    Dataset.Next;
  end;
  Port.Write('probe;' + CurrToStr(s) + ';' + Dataset.Filter + ';' + BoolToStr(Dataset.Filtered, True));
  if Probe = 2 then
    Dataset.Edit;
end;

function CASH_Execute: Boolean;
begin
  if (FailReason <> '') and (ID_DOC_REASONS_FILTERED = FailReason) then
    raise Exception.Create('paper out');
  if Probe > 0 then
    ProbeDataset;
  Port.Write('exec;' + CurrToStr(Summary) + ';' + IntToStr(DOC_TYPE_CLOSE) + ';' + ID_DOC_REASONS_FILTERED + ';' +
    IntToStr(Dataset.RecordCount));
  ResultSerialNumber := '0001234';
  ResultSessionNumber := '17';
  ResultDocumentNumber := 42;
  if FreeInside then
    FreeMainCashScript;
  Result := True;
end;

procedure CASH_CancelCheck;
begin
  Port.Write('cancel');
end;

procedure Cash_DoSummaryIn;
begin
  Port.Write('in;' + CurrToStr(Summary));
end;

procedure Cash_DoSummaryOut;
begin
  Port.Write('out;' + CurrToStr(Summary));
end;

procedure CASH_XReport;
begin
  Port.Write('X');
end;

procedure CASH_ZReport;
begin
  Port.Write('Z');
end;

procedure Cash_RegistersReport;
begin
  ResultRegisterListNames.Add('Наличные');
  ResultRegisterListNames.Add('Карты');
  ResultRegisterListNames.Add('Возвраты');
  ResultRegisterListValues.Add('1500.00');
  ResultRegisterListValues.Add('320.50');
  Port.Write('registers');
end;

begin
  Port := TDevicePort.Create('serial:/dev/kkm');
  Port.Open;
  Port.Write('main');
end.
