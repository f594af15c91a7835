{ Образец скрипта печати скидочного купона.

  Скрипт указывается в "Установки → Документы → Накладные → Чеки ТЗ → Периферия → Скрипт
  печати скидочного купона". Пока скрипт не указан, программа купоны не выдает, даже если
  подходящий тип купона заведен в справочнике типов купонов. После чека, который выдает купон,
  программа задает переменные ниже и выполняет основной блок скрипта (begin ... end. в конце
  файла): он печатает купон - обычно текстом на кассе через CashPrintText.

  Этот образец ничего не печатает: он записывает купон в журнал "coupon_sample.log" папки
  журналов программы. Скопируйте его под другим именем, укажите копию в настройке, удалите
  строку с raise в процедуре SampleGuard и впишите печать.

  Переменные, которые скрипт использует, объявляются в разделе var (программа задает их после
  компиляции): VarDevice - устройство кассы, VARID_STorage - склад, VARCashSerialNumber,
  VARCashSession, VARCashNumberDoc - номера кассы, смены и чека, Dataset - строки чека,
  VarDSC_CP_GUID - код нового купона (его печатают на купоне, например штрихкодом), и по
  переменной "VarDSC_CP_T_" + поле для каждого поля типа купона: VarDSC_CP_T_NAME,
  VarDSC_CP_T_DISCOUNT_PERCENT, VarDSC_CP_T_DISCOUNT_SUMMARY, VarDSC_CP_T_MIN_SUMMARY_USE,
  VarDSC_CP_T_ACTIVE_FIRST_DAY, VarDSC_CP_T_ACTIVE_DAYS, VarDSC_CP_T_COMMENTS и другие.
  Если скрипт завершается ошибкой, купон не выдается, а чек сохраняется. }

var
  VarDevice: Variant;
  VARID_STorage: Int64;
  VARCashSerialNumber, VARCashSession: Variant;
  VARCashNumberDoc: Integer;
  Dataset: TDataSet;
  VarDSC_CP_GUID: string;
  VarDSC_CP_T_ID, VarDSC_CP_T_NAME, VarDSC_CP_T_DISCOUNT_PERCENT, VarDSC_CP_T_DISCOUNT_SUMMARY,
  VarDSC_CP_T_MIN_SUMMARY_USE, VarDSC_CP_T_ACTIVE_FIRST_DAY, VarDSC_CP_T_ACTIVE_DAYS, VarDSC_CP_T_COMMENTS: Variant;
  LogName, Old: string;
  Slip: TStringList;

procedure SampleGuard;
begin
  { Удалите следующую строку в копии образца, когда впишете печать купона. }
  raise Exception.Create('Это образец скрипта печати скидочного купона: подключите скрипт вашего аппарата');
end;

begin
  SampleGuard;
  Slip := TStringList.Create;
  try
    Slip.Add('СКИДОЧНЫЙ КУПОН');
    Slip.Add(VarToStr(VarDSC_CP_T_NAME));
    if VarToStr(VarDSC_CP_T_DISCOUNT_PERCENT) <> '' then
      Slip.Add('Скидка, %: ' + VarToStr(VarDSC_CP_T_DISCOUNT_PERCENT));
    if VarToStr(VarDSC_CP_T_DISCOUNT_SUMMARY) <> '' then
      Slip.Add('Скидка, руб.: ' + VarToStr(VarDSC_CP_T_DISCOUNT_SUMMARY));
    if VarToStr(VarDSC_CP_T_MIN_SUMMARY_USE) <> '' then
      Slip.Add('При покупке от: ' + VarToStr(VarDSC_CP_T_MIN_SUMMARY_USE));
    Slip.Add('Код купона: ' + VarDSC_CP_GUID);
    Slip.Add('Касса ' + VarToStr(VARCashSerialNumber) + ', смена ' + VarToStr(VARCashSession) + ', чек ' +
      IntToStr(VARCashNumberDoc));
    { Настоящий скрипт печатает купон на кассе:
      CashPrintText(Slip, True, 1, True); }
    ForceDirectories(GetLogFilesDir);
    LogName := GetLogFilesDir + 'coupon_sample.log';
    Old := '';
    if FileExists(LogName) then
      Old := FileToString(LogName);
    StringToFile(LogName, Old + FormatDateTime('dd.mm.yyyy hh:nn:ss', Now) + #13#10 + Slip.Text);
  finally
    Slip.Free;
  end;
end.
