{ A test card terminal: writes each call to its byte port and answers a fixed payment. }
var
  ClientCard, CardName, TermNum, MerchantTSN, MerchantBatchNum: string;
  VarDevice: Variant;
  CardNumber: string;
  Port: TDevicePort;

procedure RTLCC_Execute;
begin
  Port.Write('RTLCC_Execute');
  Port.Write('device;' + VarToStr(VarDevice));
  if CardNumber <> '' then
    ClientCard := CardNumber
  else
    ClientCard := '427600******1234';
  CardName := 'VISA';
  TermNum := 'T1';
  MerchantTSN := '9';
  MerchantBatchNum := '3';
end;

procedure RTLCC_Commit;
begin
  Port.Write('RTLCC_Commit');
end;

begin
  Port := TDevicePort.Create('serial:/dev/term');
  Port.Open;
end.
