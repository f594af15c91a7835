/*
 * Shows the marks of incoming invoices in a filterable list and offers the commands that send them
 * to MDLP. The constructor creates the filters, columns, send buttons and menu entries, and only
 * then lets the base class finish the window. Filter takes a snapshot of the controls, and
 * BuildQuery turns that snapshot into the statement. ReadSettings and WriteSettings keep the check
 * boxes, the start date and the list positions in the ini file under matching keys. The send
 * buttons and their later state updates rely on the same action list, IncomingMarkActions.
 */
#include "CheckMarksInStoragesUnit.h"

#include "AppIniFile.h"
#include "ConfirmMDLPWithdrawalUnit.h"
#include "Query702TypeAndODTUnit.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "RefLookups.h"
#include "DateEdit.h"
#include "ColorBox.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarkSendButtons.h"
#include "MarkSendRun.h"
#include "MarkingWindowEntries.h"
#include "RepoManager.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "Formatting.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <iterator>
#include <tuple>

// The order of the calls matters: Filter, the settings methods and linkBoxesChanged use the
// control pointers without a null check, so every control has to be created before FinishCreate.
TCheckMarksInStoragesForm::TCheckMarksInStoragesForm(QWidget *parent)
    : TMarksListForm(parent, QStringLiteral("Марки в приходных документах"))
{
    // Both date pointers are still null here; AddPeriod fills them in. The fix box is created
    // inside the argument list, which also stores it in its member.
    AddPeriod(QStringLiteral("- период приходов"), EditMinDate, EditMaxDate, CheckFixMinDate = MarksFix("CheckFixMinDate"));
    EditStorage = new TzvComboEdit;
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    AddFilter(QStringLiteral("- склад"), EditStorage);
    EditOrg = new TzvComboEdit;
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    AddFilter(QStringLiteral("- поставщик"), EditOrg);
    AddFilter(QStringLiteral("- № накладной внутренний"), EditNumDoc = MarksEdit("EditNumDoc"));
    AddFilter(QStringLiteral("- № накладной поставщика"), EditNumDocOrg = MarksEdit("EditNumDocOrg"));
    AddFilter(QStringLiteral("- ID накладной"), EditID_INVOICE = MarksEdit("EditID_INVOICE"));
    AddFilter(QStringLiteral("- фильтр по товарному коду (ID)"), EditID_GOODS = MarksEdit("EditID_GOODS"));
    AddFilter(QStringLiteral("- фильтр по товарному коду (симв.)"), EditCODE_GOODS = MarksEdit("EditCODE_GOODS"));
    AddFilter(QStringLiteral("- фильтр по наименованию товара (или его части)"), EditNameGoods = MarksEdit("EditNameGoods"));
    // The caption states the rule for partial codes, but nothing here applies it: Filter only
    // trims the text and passes it on, whatever its length. The same holds for the SSCC field
    // below.
    AddFilter(QStringLiteral("- фильтр по SGTIN (или части: если длина меньше 27 символов, \r\nили используется символ %)"),
              EditSGTIN = MarksEdit("EditSGTIN"));
    AddFilter(QStringLiteral("- фильтр по SSCC (или части: если длина меньше 18 символов, \r\nили используется символ %)"),
              EditSSCC = MarksEdit("EditSSCC"));
    // The number is the count of entries in the item table, so the two must change together. The
    // position of an item is what Filter passes on and what the ini file stores: with 7 items the
    // values run from 0 to 6, and reordering the table would change the meaning of saved settings.
    AddFilter(QStringLiteral("- текущий статус"), EditIOStatus = MarksCombo("EditIOStatus", IncomingIOStatusItems, 7),
              CheckFixIOSTATUS = MarksFix("CheckFixIOSTATUS"));
    AddFilter(QStringLiteral("- тип отправки"), EditSent_type = MarksCombo("EditSent_type", IncomingSentTypeItems, 4),
              CheckFixSend_Type = MarksFix("CheckFixSend_Type"));
    // EditMainOrg is an inherited member, so it is added here without being created or assigned in
    // this class.
    AddFilter(QStringLiteral("- наша организация \r\n(головное предприятие)"), EditMainOrg);
    AddFilter(QStringLiteral("- фильтр по маркировке"), EditIsMarking = MarksCombo("EditIsMarking", IncomingIsMarkingItems, 6),
              CheckFixIsMarking = MarksFix("CheckFixIsMarking"));
    AddFilter(QStringLiteral("- фильтр МДЛП-марок"), EditMarksGroups = MarksCombo("EditMarksGroups", MarksGroupsItems, 3),
              CheckFixMarksGroups = MarksFix("CheckFixMarksGroups"));
    // This box switches the expense status list below it on and off; linkBoxesChanged does the
    // work. The box for transfers further down has the same role for its own list.
    CheckFindOutInvoice = new QCheckBox(QStringLiteral("Найти марку в расходах с её прихода"));
    CheckFindOutInvoice->setObjectName(QStringLiteral("CheckFindOutInvoice"));
    AddFilter(QString(), CheckFindOutInvoice);
    AddFilter(QStringLiteral("- наличие расхода"), EditStatusOutInvoice = MarksCombo("EditStatusOutInvoice", StatusOutInvoiceItems, 3),
              CheckFixStatusOutInvoice = MarksFix("CheckFixStatusOutInvoice"));
    CheckFindInTransferInvoice = new QCheckBox(QStringLiteral("Найти марку в приходах с расходов с её прихода"));
    CheckFindInTransferInvoice->setObjectName(QStringLiteral("CheckFindInTransferInvoice"));
    AddFilter(QString(), CheckFindInTransferInvoice);
    AddFilter(QStringLiteral("- наличие в приходах-перебросах"),
              EditStatusInTransferInvoice = MarksCombo("EditStatusInTransferInvoice", StatusInTransferInvoiceItems, 3),
              CheckFixStatusInTransferInvoice = MarksFix("CheckFixStatusInTransferInvoice"));
    // Both boxes share one slot, which refreshes both pairs whichever box was toggled.
    connect(CheckFindOutInvoice, &QCheckBox::toggled, this, &TCheckMarksInStoragesForm::linkBoxesChanged);
    connect(CheckFindInTransferInvoice, &QCheckBox::toggled, this, &TCheckMarksInStoragesForm::linkBoxesChanged);

    // Each row pairs a field of the result with its title. Titles that belong together repeat the
    // same text before the bar, as "Накладная|Дата" and "Накладная|Номер" do, so a new column of a
    // group needs exactly the same prefix.
    static const char *const columns[][2] = {{"DATE_DOC", "Накладная|Дата"},
                   {"NUMBER_DOC", "Накладная|Номер"},
                   {"CODE_DOC_REASONS", "Накладная|Осн."},
                   {"NAME_DOC_REASONS", "Накладная|Основание"},
                   {"DATE_DOC_ORGS", "Накладная|Дата накл. поставщика"},
                   {"NUMBER_DOC_ORGS", "Накладная|Номер накл.пост."},
                   {"NAME_STORAGE", "Накладная|Склад"},
                   {"NAME_ORG", "Накладная|Поставщик"},
                   {"NAME_CONSIGNOR", "Накладная|Грузоотправитель"},
                   {"NAME", "Товар|Наименование"},
                   {"CODE_GOODS", "Товар|Код"},
                   {"PRICE", "Товар|Цена"},
                   {"PRICE_OUT", "Товар|Цена прод."},
                   {"QUANTITY_STRING", "Товар|Приход"},
                   {"BALANCE_STRING", "Товар|Остаток"},
                   {"ISMARKING", "Марка|Метка пост-ка"},
                   {"BARCODE", "Марка|Код"},
                   {"BOXNUMBER", "Марка|SSCC"},
                   {"SGTIN", "Марка|SGTIN"},
                   {"REGDT", "Марка|Изменено"},
                   {"OUT_INVOICE_TEXT", "Марка|Расходная накладная"},
                   {"IN_TR_INVOICE_TEXT", "Марка|Приходная накладная из расходов"},
                   {"SENT_TYPE_NAME", "Тип акцепта"},
                   {"IO_STATUS_DT", "Текущий статус|Дата/вр. изменения"},
                   {"IO_STATUS_TEXT", "Текущий статус|Расшифровка"},
                   {"IO_STATUS", "Текущий статус|Код"},
                   {"IO_LAST_DOC_TYPE", "Последний документ|Схема"},
                   {"IO_LAST_DOC_TYPE_NAME", "Последний документ|Тип (расшифровка)"},
                   {"IO_LAST_IO_TYPE_NAME", "Последний документ|Тип"},
                   {"IO_LAST_OPER_TEXT", "Последний документ|Комментарий"},
                   {"IO_LAST_OPER_RESULT", "Последний документ|Результат"},
                   {"IO_LAST_OPER_RESULT_NAME", "Последний документ|Результат|Расшифровка"},
                   {"IO_LAST_OPER_RESULT_TEXT", "Последний документ|Результат|Комментарий"},
                   {"IO_LAST_DOCUMENT_ID", "Последний документ|ID документа"},
                   {"IO_LAST_DOCUMENT_DT", "Последний документ|Дата/вр. документа"},
                   {"SENDER_STORAGE_ID", "Поставщик в МДЛП|ID склада"},
                   {"SENDER_ID", "Поставщик в МДЛП|ID"},
                   {"RECEIVER_STORAGE_ID", "Покупатель в МДЛП|ID адреса"},
                   {"RECEIVER_ID", "Покупатель в МДЛП|ID"},
                   {"ISNARCOTIC", "Наркотические или психотропные"},
                   {"ISPRECURSOR", "Содержит прекурсоры"}};
    // The count is taken from the array itself, so adding or removing a row above needs no other
    // change.
    AddColumns(columns, int(std::size(columns)));

    // Opens the invoice of the current row. CheckTable comes first, because the cells below are
    // read from the current record of Table.
    connect(ActionInvoice, &QAction::triggered, this, [this] {
        if (!CheckTable())
            return;
        // The two keys are read from the result although no column shows them, so the statement
        // has to keep returning both. toLongLong gives 0 for a value that is not a number.
        OpenInvoiceWindow(QStringLiteral("TInInvoiceForm"), MarksCell(Table, QStringLiteral("ID_IN_INVOICES")).toLongLong(),
                      MarksCell(Table, QStringLiteral("ID_IN_INVOICES_ROWS")).toLongLong());
    });
    // The four colour boxes are null until this call creates them. Recolour passes them on in the
    // same order: text and background for returns, then text and background for transfers.
    AddReasonColourBoxes(EditColorReturnReason, EditColorReturnReason_BG, EditColorTransferReason, EditColorTransferReason_BG);
    ConnectMarkingEntries(this, true);
    AddChangeAccept(QStringLiteral("Смена типа"),
                    QStringLiteral("Сменить тип акцепта вручную \r\n(применяется в случае ошибок при установке типа акцепта)"));
    // Each entry describes one button with its plain command and a variant that asks for the date.
    // For example, BtnAccept has ActionAccept and ActionAcceptOperDT. Only the two 702 entries add
    // a third command, for the kind of receipt; BtnUNpackSSCC passes nullptr in those two places
    // just to reach the flag after them. The action names serve as lookup keys further down, so
    // renaming one here means renaming it there too.
    static const std::vector<MarkSendButtonSpec> sending = {
        {"BtnAcceptInvoice", "Акцепт док.", "Послать акцепт по всему документу в МДЛП (416)", "ActionAcceptInvoice",
         "Акцепт по всему документу (416)", "ActionAcceptInvoiceOperDT",
         "Послать акцепт по всему документу с указанием даты операции (416)", "ActionAcceptInvoice"},
        {"BtnAccept", "Акцепт", "Послать акцепт по выбранной позиции в МДЛП (416)", "ActionAccept",
         "Послать акцепт по выбранной позиции в МДЛП (416)", "ActionAcceptOperDT",
         "Послать акцепт по выбранной позиции с указанием даты и времени операции (416)", "ActionAccept"},
        {"Btn702Invoice", "702 (док.)", "Послать уведомительный акцепт (702) по всему документу в МДЛП", "Action702Invoice",
         "Акцепт уведомительный (702) по всему документу", "Action702InvoiceDT",
         "Акцепт уведомительный (702) по всему документу (с указанием даты,времени и вида операции)", "Action702Invoice", false,
         "Action702InvoiceType", "Акцепт уведомительный (702) по всему документу с указанием вида операций приемки"},
        {"Btn702Selected", "702 (1)", "Послать уведомительный акцепт (702) по выбранной позиции в МДЛП", "Action702Selected",
         "Акцепт уведомительный (702) по одной или выделенным позициям", "Action702SelectedDT",
         "Акцепт уведомительный (702) по одной позиции или нескольким выделенным с указанием даты и времени операции",
         "Action702Selected", false, "Action702SelectedType",
         "Акцепт уведомительный (702) по одной или выделенным позициям с указанием вида операций приемки"},
        {"BtnConfirmInvoice", "Принять док.", "", "ActionConfirmInvoice",
         "Подтверждение прямого акцепта от поставщика (на всю накладную) (701)", "ActionConfirmInvoiceDT",
         "Подтверждение прямого акцепта от поставщика (на всю накладную) с указанием даты (701)", "ActionConfirmInvoice"},
        {"BtnConfirmSelected", "Принять", "", "ActionConfirmSelected",
         "Подтверждение прямого акцепта от поставщика (одна позиция или выделенные) (701)", "ActionConfirmSelectedDT",
         "Подтверждение прямого акцепта от поставщика (одна позиция или выделенные) с указанием даты операции (701)",
         "ActionConfirmSelected"},
        {"BtnRefusal", "Отказ", "Отправить отказ от акцепта по выбранной позиции (252)", "ActionRefusal",
         "Отправить отказ от акцепта по выбранной позиции (252)", "ActionRefusalDT",
         "Отправить отказ от акцепта по выбранной позиции с указанием даты операции (252)", "ActionRefusal"},
        {"Btn391Invoice", "391(док.)", "Повторный ввод в оборот (391) по всему документу", "Action391Invoice",
         "Повторный ввод в оборот (391) по всему документу", "Action391InvoiceDT",
         "Повторный ввод в оборот (391) по всему документу (с указанием даты)", "Action391Invoice"},
        {"Btn391Selected", "391(1)", "Повторный ввод в оборот (391) по одной или выделенным позициям", "Action391Selected",
         "Повторный ввод в оборот (391) по одной или выделенным позициям", "Action391SelectedDT",
         "Повторный ввод в оборот (391) по одной или выделенным позициям (с указанием даты)", "Action391Selected"},
        {"BtnUNpackSSCC", "Разобрать", "Полная разагрегация SSCC по 912 схеме", "ActionUNpackSSCC",
         "Разобрать SSCC (полная разагрегация) (912)", "ActionUNPACKSSCCDT",
         "Разобрать SSCC (полная разагрегация) с указанием даты (912)", "ActionUNpackSSCC", false, nullptr, nullptr, true},
    };
    // This creates the actions that the findChild calls below look up by name, so it has to come
    // before them.
    SendButtons = AddMarkSendButtons(this, sending, IncomingMarkActions());
    // The tool tip is replaced afterwards so that it differs from the menu caption given in the
    // table. The result of findChild is used directly, which requires the name to match the table
    // exactly, including case.
    findChild<QAction *>(QStringLiteral("ActionUNpackSSCC"))->setToolTip(QStringLiteral("Полная разагрегация SSCC (912)"));
    // The popup menu opens with the row acceptance, confirmation and refusal under captions of its own.
    QAction *first = pmMain->actions().value(0);
    // The three entries are all placed before the item that was first until now, so they appear in
    // the order of these calls: acceptance, confirmation, refusal. Each one stands for an existing
    // action and differs from it only in its caption.
    AddMarkSendProxy(pmMain, first, findChild<QAction *>(QStringLiteral("ActionAccept")),
                     QStringLiteral("Послать обратный акцепт поставщику по выбранной позиции"));
    AddMarkSendProxy(pmMain, first, findChild<QAction *>(QStringLiteral("ActionConfirmSelected")),
                     QStringLiteral("Подтверждение прямого акцепта от поставщика (одна позиция или выделенные) (701)"));
    AddMarkSendProxy(pmMain, first, findChild<QAction *>(QStringLiteral("ActionRefusal")), QStringLiteral("Отказ по выбранной позиции"));
    // Inserted before the same old first item, the separator falls between the three new entries
    // and the rest of the menu.
    pmMain->insertSeparator(first);

    // A failure to bind the pickers is shown as a hint and does not stop the window from opening.
    // Both bindings share one try block, so if the storage picker fails, the supplier picker is
    // not bound either.
    try {
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSupplier"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Called from this constructor and not from the base one, because only now do virtual calls
    // made by base code reach the overrides of this class, and only now do the controls they use
    // exist.
    FinishCreate();
    // An explicit call is needed because toggled is emitted only on a change. If both boxes are
    // still unchecked at this point, no signal has come and their lists would have stayed enabled.
    linkBoxesChanged();
    LinkMainOrgToStorages(EditStorage);
}

// The leading :: selects the free function of the same name. Without it the call would find this
// method again and recurse without end.
bool TCheckMarksInStoragesForm::Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable)
{
    return ::Query702TypeAndODT(ReceiveType, OperDT, DateEditable);
}

// Forwards to the free function in the same way, and needs the :: for the same reason. The chosen
// code comes back through the reference.
bool TCheckMarksInStoragesForm::QueryWithdrawalReason(QString &Code, const QString &Caption)
{
    return ::QueryWithdrawalReason(Code, Caption);
}

// Uses the same action list the buttons were created with, so the states are worked out for the
// commands that SendButtons holds.
void TCheckMarksInStoragesForm::UpdateActions() { UpdateMarkSendStates(SendButtons, IncomingMarkActions()); }

void TCheckMarksInStoragesForm::Recolour()
{
    SetReasonColours(EditColorReturnReason, EditColorReturnReason_BG, EditColorTransferReason, EditColorTransferReason_BG);
}

// Enables each status list and its fix box only while the search it depends on is switched on. A
// disabled list keeps its position, so switching the search back on brings the earlier choice
// back.
void TCheckMarksInStoragesForm::linkBoxesChanged()
{
    for (auto [box, combo, fixBox] : {std::tuple{CheckFindOutInvoice, EditStatusOutInvoice, CheckFixStatusOutInvoice},
                                      std::tuple{CheckFindInTransferInvoice, EditStatusInTransferInvoice, CheckFixStatusInTransferInvoice}}) {
        combo->setEnabled(box->isChecked());
        fixBox->setEnabled(box->isChecked());
    }
}

// Collects the state of all filter controls into a plain value, so the statement can be built
// without touching the widgets. Text fields are trimmed, so a field holding only spaces counts as
// empty.
IncomingMarksFilter TCheckMarksInStoragesForm::Filter() const
{
    IncomingMarksFilter f;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.StorageID = MarksComboID(EditStorage);
    // A picked element wins over typed text. With an ID present, StorageText stays empty; without
    // one, typing " Центр " gives StorageText "Центр". At most one of the two is therefore set,
    // and the supplier below follows the same rule.
    f.StorageText = f.StorageID ? QString() : EditStorage->text().trimmed();
    f.OrgID = MarksComboID(EditOrg);
    f.OrgText = f.OrgID ? QString() : EditOrg->text().trimmed();
    f.NumDoc = EditNumDoc->text().trimmed();
    f.NumDocOrg = EditNumDocOrg->text().trimmed();
    f.IdInvoice = EditID_INVOICE->text().trimmed();
    f.IdGoods = EditID_GOODS->text().trimmed();
    f.CodeGoods = EditCODE_GOODS->text().trimmed();
    f.NameGoods = EditNameGoods->text().trimmed();
    f.SGTIN = EditSGTIN->text().trimmed();
    f.SSCC = EditSSCC->text().trimmed();
    // A combo box without a selection reports index -1, which qMax turns into 0, the first item.
    // Index 3 stays 3. The other lists below are read the same way.
    f.IOStatus = qMax(0, EditIOStatus->currentIndex());
    f.SentType = qMax(0, EditSent_type->currentIndex());
    f.IsMarking = qMax(0, EditIsMarking->currentIndex());
    f.MarksGroups = qMax(0, EditMarksGroups->currentIndex());
    f.MainOrgID = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, true)->ID();
    // The flag and the status index are copied independently: StatusOutInvoice carries the
    // position of the list even when this box is unchecked and the list is disabled. The transfer
    // pair below behaves alike.
    f.FindOutInvoice = CheckFindOutInvoice->isChecked();
    f.StatusOutInvoice = qMax(0, EditStatusOutInvoice->currentIndex());
    f.FindInTransferInvoice = CheckFindInTransferInvoice->isChecked();
    f.StatusInTransferInvoice = qMax(0, EditStatusInTransferInvoice->currentIndex());
    return f;
}

// The condition on goods comes from the data module through a callback, so the statement builder
// itself does not depend on DM, which is reached only when the builder asks for the condition.
MarksQuery TCheckMarksInStoragesForm::BuildQuery()
{
    return BuildIncomingMarksQuery(Filter(), [](const QString &field, bool notEmpty) {
        return DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(field, notEmpty);
    });
}

void TCheckMarksInStoragesForm::SetPrintVariables()
{
    RepoManager->GroupName = QStringLiteral("МаркиПриходы");
    SetPlacePrintVariables(EditMinDate, EditMaxDate, EditStorage, EditOrg);
    // The report receives the visible captions of the lists, unlike the statement, which works
    // with their indexes.
    RepoManager->SetVariable(QStringLiteral("VarFilterIOStatus"), Variant(EditIOStatus->currentText()));
    RepoManager->SetVariable(QStringLiteral("VarFilterIsMarking"), Variant(EditIsMarking->currentText()));
    RepoManager->SetVariable(QStringLiteral("FilterMarksGroups"), Variant(EditMarksGroups->currentText()));
}


// One table of ini key, list and fix box serves both reading and writing, so the keys cannot drift
// apart. A new remembered list needs only a row here. Changing a key makes the value saved under
// the old one unreachable.
std::vector<MarksStoredIndex> TCheckMarksInStoragesForm::StoredIndexes() const
{
    return {{"IOSTATUS", EditIOStatus, CheckFixIOSTATUS},
            {"SentType", EditSent_type, CheckFixSend_Type},
            {"IsMarking", EditIsMarking, CheckFixIsMarking},
            {"StatusOutInvoice", EditStatusOutInvoice, CheckFixStatusOutInvoice},
            {"StatusInTransferInvoice", EditStatusInTransferInvoice, CheckFixStatusInTransferInvoice},
            {"MarksGroups", EditMarksGroups, CheckFixMarksGroups}};
}

// Restores the check boxes first, because the fix boxes decide whether the remembered values that
// follow are used.
void TCheckMarksInStoragesForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : {static_cast<QObject *>(CheckFixMinDate), static_cast<QObject *>(CheckFixIsMarking), static_cast<QObject *>(CheckFixIOSTATUS),
                       static_cast<QObject *>(CheckFixSend_Type), static_cast<QObject *>(CheckFixMarksGroups),
                       static_cast<QObject *>(CheckFixStatusOutInvoice), static_cast<QObject *>(CheckFixStatusInTransferInvoice),
                       static_cast<QObject *>(CheckFindOutInvoice), static_cast<QObject *>(CheckFindInTransferInvoice)})
        ReadComponent(ini, c);
    const QString section = IniSection();
    // The saved date is applied only when its fix box was restored as checked; otherwise the date
    // already in the editor stays. The end of the period is not remembered at all.
    if (CheckFixMinDate->isChecked())
        EditMinDate->SetDate(ini.ReadDateTime(section, QStringLiteral("mindataprih"), 0));
    ReadStoredIndexes(StoredIndexes());
}

// Saves the same nine check boxes that ReadSettings restores; a box added to one list has to be
// added to the other.
void TCheckMarksInStoragesForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : {static_cast<QObject *>(CheckFixMinDate), static_cast<QObject *>(CheckFixIsMarking), static_cast<QObject *>(CheckFixIOSTATUS),
                       static_cast<QObject *>(CheckFixSend_Type), static_cast<QObject *>(CheckFixMarksGroups),
                       static_cast<QObject *>(CheckFixStatusOutInvoice), static_cast<QObject *>(CheckFixStatusInTransferInvoice),
                       static_cast<QObject *>(CheckFindOutInvoice), static_cast<QObject *>(CheckFindInTransferInvoice)})
        WriteComponent(ini, c);
    const QString section = IniSection();
    // The date is written even when its fix box is unchecked. That does no harm to the next
    // opening, since ReadSettings looks at the box before it reads the date.
    ini.WriteDateTime(section, QStringLiteral("mindataprih"), EditMinDate->Date());
    WriteStoredIndexes(StoredIndexes());
}
