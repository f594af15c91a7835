/*
 * Builds the cash register page and runs its routing grid. Plain settings are bound to their
 * controls as they are created, while the grid edits an in-memory table, FGroups, owned by the
 * page. loadGroups fills that table from the numbered rules in the local settings, the user edits
 * it, and saveGroups writes it back as one gapless list. Check stands between the two: it posts a
 * row still being edited and refuses cells that are not whole numbers, and saveGroups calls it
 * again before it writes. One table of field descriptions defines both the dataset's fields and
 * the grid's columns.
 */
#include "ParamsFrameDocsInvoicesCashHardwareUnit.h"

#include "CashUtilsUnit.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "ParamsFramesCash.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Used both to find an open window by its Qt class name and to create one through the known forms,
// so the string has to match the class and the registration.
const char *const kCashUtilsForm = "TCashUtilsForm";

// Explains the list syntax to the user. The page does not parse that syntax: it looks at whether
// the group list is blank and otherwise stores the text as typed.
const QString kGroupsHint = QStringLiteral(
    "Список кодовых групп перечисляется через запятую.\r\nЕсли нужно указать группу с НДС X%, то указать кодовую группу "
    "NDS:X (NDS:18,NDS:20) (или :NX - :NDS0,:NDS10,:NDS20)\r\nЕсли нужно указать группу по ID группы, то указать ID "
    "группы (12345)\r\nЕсли нужно указать кодовую группу, то применить символ % или * (ЛК%,ЛК*)\r\nЕсли нужно указать "
    "товары, которые имеют марку, то использовать тэг :MARK (или :MARKS)\r\nСписок оснований перечислять через запятую, "
    "необходим для ограничения действия правила для указанного списка групп \r\n(правило будет действовать только для "
    "чеков с указанными основаниями).");

// What a register script must hold: the line under its edit and the edit's hint.
const QString kRegisterScriptHelp = QStringLiteral(
    "Скрипт объявляет в разделе var переменные программы, которые использует (Summary, Dataset, ResultSerialNumber …), "
    "и реализует функции CASH_Execute, CASH_XReport, CASH_ZReport и другие. Образец с описанием: kkm/samples/kkm_sample.pas "
    "(скопируйте его и удалите строку с raise).");
const QString kRegisterScriptHint = QStringLiteral(
    "Чек печатает скрипт: программа не содержит драйверов касс.\r\n"
    "Программа задает переменные скрипта после его компиляции, поэтому каждую переменную, которую использует скрипт\r\n"
    "(Summary, PaySummary, Dataset, ClientName, ID_DOC_REASONS, ResultSerialNumber, ResultSessionNumber,\r\n"
    "ResultDocumentNumber, VarDevice …), скрипт объявляет сам в разделе var с ее типом.\r\n"
    "Функции: CASH_Execute (печать чека), CASH_CheckDevice, CASH_GetNumbers, CASH_PrintText, CASH_OpenDrawer,\r\n"
    "CASH_XReport, CASH_ZReport, CASH_SectionReport, CASH_UsersReport, CASH_CancelCheck, CASH_RepeatCheck,\r\n"
    "Cash_DoSummaryIn, Cash_DoSummaryOut, Cash_ShowProperties, Cash_RegistersReport.\r\n"
    "Образец: scripts/kkm/samples/kkm_sample.pas в папке программы. Скрипт, который не загружается,\r\n"
    "оставляет кассу автономной, причина видна в окне чека.");
const QString kCouponScriptHelp = QStringLiteral(
    "Пока скрипт не указан, купоны не выдаются. Образец: kkm/samples/coupon_sample.pas (скопируйте его и удалите строку с raise).");
const QString kCouponScriptHint = QStringLiteral(
    "Скрипт срабатывает после печати чека, по которому выдается скидочный купон, и печатает купон.\r\n"
    "Переменные (объявляются в разделе var скрипта): VarDevice, VARID_STorage, VARCashSerialNumber, VARCashSession,\r\n"
    "VARCashNumberDoc, Dataset, VarDSC_CP_GUID (код купона) и VarDSC_CP_T_<поле> для полей типа купона.");

// The routing table's fields: name, type, size, column title.
struct TGroupField
{
    const char *Name;
    DataType Type;
    // Text length for string fields, 0 for the integer one. The constructor also derives the
    // column width from it.
    int Size;
    const char *Title;
};
// Department and device are text fields although they hold numbers: a cell can then be blank, and
// a mistyped value stays visible until Check reports it.
const TGroupField kGroupFields[] = {
    {"GroupList", ftString, 200, "Группы (перечислять- ч\\з запятую)"},
    {"NumberSection", ftString, 10, "Отдел"},
    {"NumberDevice", ftString, 10, "Номер устройства"},
    {"ReasonList", ftString, 200, "Основания (перечисляются ч\\з запятую)"},
    {"TaxType", ftInteger, 0, "Тип налога"},
};

// A department or device cell as a number: blank is 0, anything else must be a whole number.
bool cellNumber(Field *f, int &out)
{
    // Spaces around the number are accepted, so " 5 " gives 5.
    const QString t = f->AsString().trimmed();
    // Starts as true because a blank cell skips toInt, which would otherwise be what sets it.
    bool ok = true;
    // "2a" gives 0 and a false result, so a caller has to look at the result to tell a bad cell
    // from a blank one.
    out = t.isEmpty() ? 0 : t.toInt(&ok);
    return ok;
}

// The register passwords' properties keep the value of the program's start; the page shows
// what is stored, so that a password saved now is the one shown when the page opens again.
TParamsAccess<QString> storedPassword(const QString &Key, std::function<QString(TAppIniFile &)> AtStart,
                                      std::function<void(TAppIniFile &, const QString &)> Set)
{
    // The key is read from the settings on each load. AtStart supplies the default for a key with
    // nothing stored, and is evaluated even when a stored value is found.
    return ParamsAppKeyed<QString>(
        QStringLiteral("common"), Key, [Key, AtStart](TAppIniFile &i) { return i.ReadString(QStringLiteral("common"), Key, AtStart(i)); },
        Set);
}

// Reuses a window that already exists, hidden or not, before creating one, so repeated clicks do
// not pile up service windows.
void showCashUtils()
{
    // Compares the exact class name, which avoids depending on the window's header here; an object
    // of a derived class with its own Q_OBJECT would not match.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), kCashUtilsForm) == 0) {
            // A hidden window needs show, one behind others needs raise, and activateWindow gives
            // it the keyboard focus.
            w->show();
            w->raise();
            w->activateWindow();
            return;
        }
    // The result may be null when no window could be created; the click then does nothing.
    if (QWidget *w = CreateKnownForm(QLatin1String(kCashUtilsForm)))
        w->show();
}
} // namespace

TParamsFrameDocsInvoicesCashHardware::TParamsFrameDocsInvoicesCashHardware(QWidget *Owner)
    : TParamsFrameBase(Owner), FGroups(std::make_unique<MemDataSet>())
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashHardware"));
    QLineEdit *script = AddFileEdit(QStringLiteral("EditCashScriptName"), QStringLiteral("Кассовый аппарат, скрипт:"),
                                    CashScriptFileFilter);
    AddFreeScriptButton(script, QStringLiteral("Button5"), [] { FreeMainCashScript(); });
    // Created on the parent of the script edit and added to that parent's layout, so the button
    // sits in the same row as the path and is deleted with it.
    auto *service = new QPushButton(QStringLiteral("Сервис"), script->parentWidget());
    service->setObjectName(QStringLiteral("Button3"));
    script->parentWidget()->layout()->addWidget(service);
    // The register's service window belongs to the cash desk window's build; until it is
    // registered the button is not offered.
    service->setVisible(!FindKnownForm(QLatin1String(kCashUtilsForm)).isEmpty());
    // The page is the context object of the connection, so Qt drops the connection when the page
    // is destroyed.
    connect(service, &QPushButton::clicked, this, [] { showCashUtils(); });
    BindText(script, PARAMS_APP(CashScriptName));
    SetHint(script, kRegisterScriptHint);
    QLabel *help = AddText(kRegisterScriptHelp);
    help->setObjectName(QStringLiteral("LabelCashScriptHelp"));
    help->setWordWrap(true);

    // Item position equals device number: 0 is the default device and 1 to 20 are the numbered
    // ones, so the combo's index can be stored without any mapping.
    QStringList devices{QStringLiteral("Устройство по-умолчанию")};
    for (int i = 1; i <= 20; ++i)
        devices << QStringLiteral("Устройство №%1").arg(i);
    // Two blank entries take positions 21 and 22, which makes 23 items in the list.
    devices << QString() << QString();
    BindIndex(AddCombo(QStringLiteral("EditCashDefaultDevice"), QString(), devices), PARAMS_APP(CashDefaultDevice));
    BindCheck(AddCheck(QStringLiteral("CheckSaveCashNumberInDB"),
                       QStringLiteral("Сохранять рег.номер кассового аппарата и тек.смены в чеке")),
              PARAMS_APP(SaveCashNumberInDB));
    QLineEdit *coupons = AddFileEdit(QStringLiteral("EditDiscountCouponsPrintScript"),
                                     QStringLiteral("Скрипт печати скидочного купона:"), CashScriptFileFilter);
    SetHint(coupons, kCouponScriptHint);
    QLabel *couponHelp = AddText(kCouponScriptHelp);
    couponHelp->setObjectName(QStringLiteral("LabelCouponScriptHelp"));
    couponHelp->setWordWrap(true);
    AddFreeScriptButton(coupons, QStringLiteral("Button7"), [] { FreeDiscountCouponsPrintScript(); });
    BindText(coupons, PARAMS_APP(CashDiscountCouponsPrintScript));
    // Plain edits as the register's scripts expect; their values are never logged nor shown in alerts.
    QLineEdit *sys = AddEdit(QStringLiteral("EditKKMSysPassword"), QStringLiteral("пароль системного администратора ККМ"));
    SetHint(sys, QStringLiteral("Пароль системного администратора требуется для особенных операци, такие как X- и Z-отчет. "
                                "Если не указан,\r\nто программа должна запросить пароль в диалоге."));
    // KKMSysPassword() is here just the fallback for a key with nothing stored; see
    // storedPassword.
    BindText(sys, storedPassword(QStringLiteral("KKMSysPassword"), [](TAppIniFile &i) { return i.KKMSysPassword(); },
                                 [](TAppIniFile &i, const QString &v) { i.SetKKMSysPassword(v); }),
             true);
    QLineEdit *user = AddEdit(QStringLiteral("EditKKMUserPassword"), QStringLiteral("стандартный пароль кассира для ККМ"));
    SetHint(user, QStringLiteral("Стандартный пароль используется, если не требуется разделение кассиров в ККМ. \r\nЕсли не "
                                 "указан, то используются пароли пользователей к программе."));
    BindText(user, storedPassword(QStringLiteral("KKMUserPassword"), [](TAppIniFile &i) { return i.KKMUserPassword(); },
                                  [](TAppIniFile &i, const QString &v) { i.SetKKMUserPassword(v); }),
             true);
    BindText(AddEdit(QStringLiteral("EditCashOnlineEmailSeller"), QStringLiteral("@mail отправителя для ОФД")),
             PARAMS_DB(CashOnlineEmailSeller));
    BindIndex(AddCombo(QStringLiteral("EditDetailCash"), QStringLiteral("Детализация в чеках (где возможно):"),
                       {QStringLiteral("Построчно с количеством"), QStringLiteral("Построчно с суммами, без количества"),
                        QStringLiteral("Только сумма чека")}),
              PARAMS_APP(DetailCash));
    // The three departments by VAT rate below are database-wide, while the field rule and the tax
    // types after them belong to the local settings.
    AddGroup(QStringLiteral("Установить отделы по ставке НДС:"));
    BindIntEdit(AddIntEdit(QStringLiteral("EditCashNDS0Department"), QStringLiteral("Товары без НДС")),
                PARAMS_DB(CashNDS0Department));
    BindIntEdit(AddIntEdit(QStringLiteral("EditCashNDS10Department"), QStringLiteral("Облагаемые 10%")),
                PARAMS_DB(CashNDS10Department));
    BindIntEdit(AddIntEdit(QStringLiteral("EditCashNDS18Department"), QStringLiteral("Облагаемые 18%")),
                PARAMS_DB(CashNDS18Department));
    // Works as a pair with the combo that follows: this edit names the field, the combo picks the
    // department to use when that field is not empty.
    BindText(AddEdit(QStringLiteral("EditOtdelNotNullFieldName"), QStringLiteral("При непустом поле использовать отдел:")),
             PARAMS_APP(OtdelNotNullFieldName));
    BindIndex(AddCombo(QStringLiteral("EditOtdelNotNullField"), QString(), CashDepartmentItems()),
              PARAMS_APP(OtdelNotNullField));
    BindIntEdit(AddIntEdit(QStringLiteral("EditCashTaxTypeDefault"), QStringLiteral("тип налога в кассовом чеке по-умолчанию")),
                PARAMS_APP(CashTaxTypeDefault));
    BindIntEdit(AddIntEdit(QStringLiteral("EditCashTaxTypeAdv"), QStringLiteral("дополнительный тип налога")),
                PARAMS_APP(CashTaxTypeAdv));
    QLineEdit *afterSave = AddFileEdit(QStringLiteral("EditRTLAfterSaveScript"),
                                       QStringLiteral("После сохранения чека выполнить скрипт:"), CashScriptFileFilter);
    AddFreeScriptButton(afterSave, QStringLiteral("Button1"), [] { FreeRTLAfterSaveScript(); });
    BindText(afterSave, PARAMS_APP(RTLAfterSaveScript));
    QLineEdit *afterSelect = AddFileEdit(QStringLiteral("EditRTLAfterSelectGoodScript"),
                                         QStringLiteral("После выбора позиции выполнить скрипт:"), CashScriptFileFilter);
    AddFreeScriptButton(afterSelect, QStringLiteral("Button2"), [] { FreeAfterSelectGoodsScript(); });
    BindText(afterSelect, PARAMS_APP(RTLAfterSelectGoodScript));

    TzvDBGrid *grid = AddGrid(QStringLiteral("GridCashFromGroups"), QStringLiteral("Группы товаров пробиваются на:"));
    SetHint(grid, kGroupsHint);
    // The dataset field and the grid column are made in the same step from the same name, so the
    // two cannot drift apart. Column order on screen is the order of kGroupFields.
    for (const TGroupField &f : kGroupFields) {
        FGroups->GetFieldDefs().Add(QLatin1String(f.Name), f.Type, f.Size);
        TzvColumn *col = grid->Columns().Add();
        col->SetFieldName(QLatin1String(f.Name));
        col->SetTitleCaption(QString::fromUtf8(f.Title));
        // Long list fields (size 200) get a wide column of 200, the short text fields and the
        // integer one get 90.
        col->SetWidth(f.Size >= 200 ? 200 : 90);
    }
    // No change log is needed, because saveGroups writes out the whole table and not the
    // differences.
    FGroups->SetLogChanges(false);
    // Has to come after the field definitions are added, since the table is created from them.
    FGroups->CreateDataSet();
    auto *source = new DataSource(grid);
    source->SetDataSet(FGroups.get());
    grid->SetDataSource(source);
    // The section is bound as a whole with its own load and save steps, because the number of keys
    // depends on the number of rows and no single control stands for one key.
    BindSection(grid, TParamsStorage::RawSection, false, QStringLiteral("CashDevices"), [this] { loadGroups(); },
                [this] { saveGroups(); });
}

// Defined here and not in the header, where MemDataSet is just a forward declaration: unique_ptr
// needs the complete type to delete it.
TParamsFrameDocsInvoicesCashHardware::~TParamsFrameDocsInvoicesCashHardware() = default;

// Rebuilds the table from the stored rules, one row per rule, and drops whatever the grid held
// before.
void TParamsFrameDocsInvoicesCashHardware::loadGroups()
{
    TAppIniFile &ini = ParamsAppIni();
    MemDataSet &t = *FGroups;
    // Keeps the grid from following the cursor through the refill; it is released when the
    // function ends.
    ControlsDisabler off(&t);
    // Without this a second load would append the rules again below the first set.
    t.EmptyDataSet();
    const int count = ini.CashDeviceGroupCount();
    // The reverse of cellNumber: 0 is shown as a blank cell, which is read back as 0 on saving.
    auto number = [](int v) { return v == 0 ? QString() : QString::number(v); };
    for (int n = 0; n < count; ++n) {
        t.Append();
        t.FieldByName(QStringLiteral("GroupList"))->SetAsString(ini.CashCheckDeviceGroup(n));
        t.FieldByName(QStringLiteral("NumberSection"))->SetAsString(number(ini.CashSectionGroup(n)));
        t.FieldByName(QStringLiteral("NumberDevice"))->SetAsString(number(ini.CashDeviceGroup(n)));
        // A tax type of 0 is left unset so that the cell stays blank, as with the department and
        // the device.
        if (const int tax = ini.CashTaxTypeGroup(n); tax != 0)
            t.FieldByName(QStringLiteral("TaxType"))->SetAsInteger(tax);
        t.FieldByName(QStringLiteral("ReasonList"))->SetAsString(ini.CashReasonListGroup(n));
        t.Post();
    }
    t.First();
}

// Validates the grid without writing to the settings. It throws at the first bad cell, naming its
// row and column, and puts the cursor back on the row where the user was.
void TParamsFrameDocsInvoicesCashHardware::Check()
{
    MemDataSet &t = *FGroups;
    // A row the user has not left yet is still in edit state; posting it makes the values just
    // typed part of the check and of the save.
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Post();
    if (t.IsEmpty())
        return;
    ControlsDisabler off(&t);
    const Bookmark here = t.GetBookmark();
    int row = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        // Counts from 1 and includes blank rows, so the number matches what the user sees: with a
        // blank first row and "2a" in the second, the message says row 2.
        ++row;
        // Rows without a group list are dropped on saving, so a bad number in them must not block
        // the page.
        if (t.FieldByName(QStringLiteral("GroupList"))->AsString().trimmed().isEmpty())
            continue;
        for (const auto &[field, title] : {std::pair{"NumberSection", "Отдел"}, std::pair{"NumberDevice", "Номер устройства"}}) {
            // The parsed value is not used here; saveGroups parses the cell again when it writes.
            int v = 0;
            if (!cellNumber(t.FieldByName(QLatin1String(field)), v)) {
                // Done before the throw, as the restore at the end of the function is not reached
                // in that case.
                t.GotoBookmark(here);
                throw EConvertError(QStringLiteral("Группы товаров: строка %1, колонка \"%2\": требуется целое число")
                                        .arg(row)
                                        .arg(QString::fromUtf8(title)));
            }
        }
    }
    t.GotoBookmark(here);
}

// Writes the table as rules numbered from 0 without gaps: it validates, removes the rows with no
// group list, writes the rest and then ends the list.
void TParamsFrameDocsInvoicesCashHardware::saveGroups()
{
    // Run again before the first row is deleted or written. After it returns, no pending edit is
    // left and the remaining number cells are known to parse.
    Check();
    TAppIniFile &ini = ParamsAppIni();
    MemDataSet &t = *FGroups;
    ControlsDisabler off(&t);
    t.First();
    // Next is called just for rows that are kept: a delete already leaves the cursor on the
    // following row, and moving again would skip one, such as the second of two blank rows in a
    // row.
    while (!t.Eof()) {
        if (t.FieldByName(QStringLiteral("GroupList"))->AsString().trimmed().isEmpty())
            t.Delete();
        else
            t.Next();
    }
    int n = 0;
    // Blank rows are gone by now, so n rises by one per row and the rule numbers have no holes
    // that would end the list early on loading.
    for (t.First(); !t.Eof(); t.Next(), ++n) {
        int section = 0, device = 0;
        // The results can be ignored because Check has already refused cells that are not whole
        // numbers.
        cellNumber(t.FieldByName(QStringLiteral("NumberSection")), section);
        cellNumber(t.FieldByName(QStringLiteral("NumberDevice")), device);
        ini.SetCashCheckDeviceGroup(n, t.FieldByName(QStringLiteral("GroupList"))->AsString());
        ini.SetCashSectionGroup(n, section);
        ini.SetCashDeviceGroup(n, device);
        ini.SetCashReasonListGroup(n, t.FieldByName(QStringLiteral("ReasonList"))->AsString());
        ini.SetCashTaxTypeGroup(n, t.FieldByName(QStringLiteral("TaxType"))->AsInteger());
    }
    // n is now the number of rules written. If five rules shrink to two, rule 2 is cleared and the
    // list ends there, though keys of rules 3 and 4 remain. With no rows left, n is 0 and rule 0
    // is cleared, which gives an empty list.
    ini.SetCashCheckDeviceGroup(n, QString());
    // The cursor goes to the first row, since the row the user was on may have been deleted.
    t.First();
}
