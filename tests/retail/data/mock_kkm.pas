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

begin
  Port := TDevicePort.Create('serial:/dev/kkm');
  Port.Open;
  Port.Write('main');
end.
