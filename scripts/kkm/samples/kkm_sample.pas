{ Образец скрипта кассового аппарата (фискального регистратора).

  Программа не содержит драйверов касс: чек печатает скрипт, который указан в
  "Установки → Документы → Накладные → Чеки ТЗ → Периферия → Кассовый аппарат, скрипт".
  Этот файл - образец такого скрипта. Он ничего не печатает: каждый вызов он записывает
  в журнал "kkm_sample.log" папки журналов программы (суммы, строки чека, НДС), чтобы было
  видно, что и когда программа передает скрипту.

  Как сделать из него скрипт своей кассы:
  1. Скопируйте файл под другим именем (например, scripts/kkm/my_kkm.pas) и укажите копию
     в настройке "Кассовый аппарат, скрипт".
  2. Удалите строку с raise в процедуре SampleGuard - пока она есть, первый же вызов
     скрипта отвечает "Это образец скрипта кассового аппарата: подключите скрипт вашего
     аппарата" и касса остается автономной.
  3. В каждой функции CASH_... замените запись в журнал командами своего аппарата
     (порт TDevicePort, библиотека производителя, сетевой запрос - как требует аппарат).

  Что скрипт обязан объявить.
  Программа передает значения через глобальные переменные скрипта и читает ответы из них
  же. Скрипт компилируется раньше, чем программа их задаст, поэтому каждую переменную,
  которую использует код скрипта, нужно объявить в разделе var ниже, с тем же типом.
  Без объявления компиляция завершится ошибкой "Неизвестный идентификатор: Summary ...".

  Что скрипт реализует.
  CASH_Execute        - печать фискального чека (обязательна для печати чеков); после нее
                        программа читает ResultSerialNumber, ResultSessionNumber,
                        ResultDocumentNumber и сохраняет их в чеке;
  CASH_CheckDevice    - необязательна: возвращает устройство в VarDevice (его получит
                        скрипт терминала оплаты картами);
  CASH_GetNumbers     - для продаж ЕГАИС: номера аппарата, смены и документа до печати;
  CASH_PrintText      - печать текста (слипа) из других скриптов, восемь параметров;
  CASH_OpenDrawer, CASH_XReport, CASH_ZReport, CASH_SectionReport, CASH_UsersReport,
  CASH_CancelCheck, CASH_RepeatCheck, Cash_ShowProperties - команды окна "Касса-доп.";
  Cash_DoSummaryIn, Cash_DoSummaryOut - внесение и изъятие суммы Summary;
  Cash_RegistersReport - заполняет списки ResultRegisterListNames и ResultRegisterListValues
                        (названия и значения регистров аппарата).

  Основной блок (begin ... end. в конце файла) выполняется один раз после загрузки скрипта:
  здесь подключаются к аппарату. Загруженный скрипт остается в памяти до выгрузки кнопкой
  "#" на странице настроек или отключения кассы в окне чека.

  Строки чека - набор данных Dataset (только чтение): по одной записи на строку чека,
  поля NAME, PRICE (цена со скидкой), PRICE_OUT (цена без скидки), QUANTITY и QUANTITY_DNMR
  (количество - дробь QUANTITY/QUANTITY_DNMR, знаменатель всегда не ноль), SUMMA (сумма
  строки), NDS (ставка НДС, %), TAXTYPE (тип налога), CASH_SECTION (отдел), ID_DOC_REASONS
  (основание), MARKS_BARCODES (коды маркировки), SERIA и другие поля чека. }

var
  { Переменные печати чека (CASH_Execute) }
  Summary: Currency;                  // сумма чека со скидкой; для внесения/изъятия - сумма операции
  PaySummary: Currency;               // получено от покупателя
  Discount: Double;                   // процент скидки (наценки) чека
  DiscountWithSummary: Double;        // процент скидки от суммы чека
  DiscountIsLiveNeed: Double;         // процент скидки на ЖНВЛП
  DiscountMG: Double;                 // процент скидки второго вида
  DiscountIsLiveNeedMG: Double;       // то же на ЖНВЛП
  DiscountSummary: Double;            // сумма скидки (наценки) строк чека
  ClientName: string;                 // покупатель (номер дисконтной карты или имя)
  ClientID: Integer;                  // код покупателя из справочника, 0 - введен вручную
  ADDINFO: string;                    // дополнительная информация чека
  INFOPREQ: string;                   // информация о заявке
  EMAIL: string;                      // e-mail или телефон покупателя для электронного чека
  ID_DOC_REASONS, CODE_DOC_REASONS, NAME_DOC_REASONS: string;  // основание чека
  ID_DOC_REASONS_FILTERED, CODE_DOC_REASONS_FILTERED, NAME_DOC_REASONS_FILTERED: string; // основание строк этого фискального чека
  DOC_TYPE_CLOSE: Integer;            // вид оплаты: 0 наличные, 1 безналичные, 2 кредит (карта), 3 сертификат
  SummaNotNullField: Double;          // сумма строк с заполненным обязательным полем карточки
  USER_NAME: string;                  // кассир
  USER_ID: Integer;
  IsReturn: Boolean;                  // чек возврата
  NUMBER_DOC: Integer;                // всегда 0
  Dataset: TDataSet;                  // строки этого фискального чека
  STORAGE_ID: Int64;                  // склад чека
  CurrentSection: Integer;            // отдел кассы режима продажи
  VarActionNal, VarActionBN, VarActionKredit, VarActionSert, VarActionDiskont, VarActionDiskont1,
  VarActionPension, VarActionVIP, VarActionInsurance, VarActionPreq: Boolean; // включенные режимы продажи
  { Ответы скрипта }
  ResultSerialNumber: string;         // регистрационный (заводской) номер аппарата
  ResultSessionNumber: string;        // номер смены
  ResultDocumentNumber: Integer;      // номер фискального документа
  VarDevice: Variant;                 // устройство (CASH_CheckDevice)
  ResultRegisterListNames, ResultRegisterListValues: TStrings; // Cash_RegistersReport
  { Собственные переменные образца }
  LogName: string;
  CallNumber: Integer;

procedure SampleGuard;
begin
  { Удалите следующую строку в копии образца, когда впишете команды своего аппарата. }
  raise Exception.Create('Это образец скрипта кассового аппарата: подключите скрипт вашего аппарата');
end;

procedure WriteLine(const Text: string);
var
  Old: string;
begin
  Old := '';
  if FileExists(LogName) then
    Old := FileToString(LogName);
  StringToFile(LogName, Old + Text + #13#10);
end;

function Money(Value: Currency): string;
begin
  Result := FormatFloat('0.00', Value);
end;

{ НДС, входящий в сумму: сумма * ставка / (100 + ставка), до копеек (половина - вверх). }
function VatOf(Sum: Currency; Rate: Integer): Currency;
var
  x: Extended;
begin
  Result := 0;
  if Rate > 0 then
  begin
    x := Abs(Sum) * Rate / (100 + Rate);
    Result := Trunc(x * 100 + 0.5000001) / 100;
    if Sum < 0 then
      Result := -Result;
  end;
end;

procedure Call(const Name: string);
begin
  SampleGuard;
  CallNumber := CallNumber + 1;
  WriteLine(FormatDateTime('dd.mm.yyyy hh:nn:ss', Now) + ' ' + Name);
end;

function CASH_Execute: Boolean;
var
  Vat, Rows: Currency;
  n: Integer;
begin
  Call('CASH_Execute');
  WriteLine('Summary=' + Money(Summary) + ';PaySummary=' + Money(PaySummary) + ';DiscountSummary=' +
    FormatFloat('0.00', DiscountSummary) + ';IsReturn=' + BoolToStr(IsReturn, True) + ';DOC_TYPE_CLOSE=' +
    IntToStr(DOC_TYPE_CLOSE));
  WriteLine('Reason=' + ID_DOC_REASONS + ';' + NAME_DOC_REASONS + ';Filtered=' + ID_DOC_REASONS_FILTERED + ';' +
    NAME_DOC_REASONS_FILTERED + ';ClientName=' + ClientName + ';ClientID=' + IntToStr(ClientID) + ';EMAIL=' + EMAIL);
  Vat := 0;
  Rows := 0;
  n := 0;
  Dataset.First;
  while not Dataset.Eof do
  begin
    n := n + 1;
    { QUANTITY / QUANTITY_DNMR - количество; знаменатель не бывает нулем. }
    WriteLine('Row=' + IntToStr(n) + ';' + Dataset.FieldByName('NAME').AsString + ';PRICE=' +
      Money(Dataset.FieldByName('PRICE').AsCurrency) + ';QUANTITY=' + Dataset.FieldByName('QUANTITY').AsString +
      ';QUANTITY_DNMR=' + Dataset.FieldByName('QUANTITY_DNMR').AsString + ';KOL=' +
      FormatFloat('0.###', Dataset.FieldByName('QUANTITY').AsFloat / Dataset.FieldByName('QUANTITY_DNMR').AsInteger) +
      ';SUMMA=' + Money(Dataset.FieldByName('SUMMA').AsCurrency) + ';NDS=' + Dataset.FieldByName('NDS').AsString +
      ';VAT=' + Money(VatOf(Dataset.FieldByName('SUMMA').AsCurrency, Dataset.FieldByName('NDS').AsInteger)) +
      ';TAXTYPE=' + Dataset.FieldByName('TAXTYPE').AsString + ';SECTION=' + Dataset.FieldByName('CASH_SECTION').AsString);
    Rows := Rows + Dataset.FieldByName('SUMMA').AsCurrency;
    Vat := Vat + VatOf(Dataset.FieldByName('SUMMA').AsCurrency, Dataset.FieldByName('NDS').AsInteger);
    Dataset.Next;
  end;
  WriteLine('Rows=' + IntToStr(n) + ';RowsSum=' + Money(Rows) + ';VAT=' + Money(Vat));
  { Настоящий скрипт печатает чек и возвращает номера аппарата. }
  ResultSerialNumber := '';
  ResultSessionNumber := '';
  ResultDocumentNumber := 0;
  Result := True;
end;

procedure CASH_CheckDevice;
begin
  Call('CASH_CheckDevice');
  VarDevice := Null;
end;

procedure CASH_GetNumbers;
begin
  Call('CASH_GetNumbers');
  ResultSerialNumber := '';
  ResultSessionNumber := '';
  ResultDocumentNumber := 0;
end;

procedure CASH_PrintText(Strings: TStrings; NeedConnect: Boolean; RepeatPrint: Integer; CutAfter: Boolean;
  CutLine: Boolean; CutLineText: string; CutLineLength: Integer; CutLineSleep: Integer);
begin
  Call('CASH_PrintText');
  WriteLine('Lines=' + IntToStr(Strings.Count) + ';RepeatPrint=' + IntToStr(RepeatPrint));
  WriteLine(Strings.Text);
end;

procedure CASH_OpenDrawer;
begin
  Call('CASH_OpenDrawer');
end;

procedure CASH_XReport;
begin
  Call('CASH_XReport');
end;

procedure CASH_ZReport;
begin
  Call('CASH_ZReport');
end;

procedure CASH_SectionReport;
begin
  Call('CASH_SectionReport');
end;

procedure CASH_UsersReport;
begin
  Call('CASH_UsersReport');
end;

procedure CASH_CancelCheck;
begin
  Call('CASH_CancelCheck');
end;

procedure CASH_RepeatCheck;
begin
  Call('CASH_RepeatCheck');
end;

procedure Cash_DoSummaryIn;
begin
  Call('Cash_DoSummaryIn');
  WriteLine('Summary=' + Money(Summary));
end;

procedure Cash_DoSummaryOut;
begin
  Call('Cash_DoSummaryOut');
  WriteLine('Summary=' + Money(Summary));
end;

procedure Cash_ShowProperties;
begin
  Call('Cash_ShowProperties');
end;

procedure Cash_RegistersReport;
begin
  Call('Cash_RegistersReport');
  ResultRegisterListNames.Add('Вызовов скрипта');
  ResultRegisterListValues.Add(IntToStr(CallNumber));
end;

begin
  ForceDirectories(GetLogFilesDir);
  LogName := GetLogFilesDir + 'kkm_sample.log';
  CallNumber := 0;
  Call('загрузка скрипта');
end.
