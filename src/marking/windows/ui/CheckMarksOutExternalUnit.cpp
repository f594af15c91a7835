/*
 * Builds the window that lists the marks of outgoing invoices and lets derived lists reshape it
 * through an OutgoingListSpec; a null spec means the external list itself. OutgoingKindSpec fills
 * such a spec for one document kind. The constructor creates the filters, columns, colour boxes
 * and sending buttons, and the overrides work on those widgets afterwards: Filter turns them into
 * plain values, BuildQuery makes the query from these, and the print and settings methods read the
 * same controls. The spec is held by pointer, so it and the button and run lists it points to must
 * outlive the window.
 */
#include "CheckMarksOutExternalUnit.h"

#include "AppIniFile.h"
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
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <iterator>
#include <QMenu>

// Fills in what the kinds share and then branches on Kind. The order matters, because the last
// branch appends to HiddenColumns and needs the three common names in place: a write-off list ends
// up with five hidden columns, a transfer list with three. Buttons and Runs are kept as addresses,
// so a caller must pass lists that live as long as the spec, not temporaries.
OutgoingListSpec OutgoingKindSpec(OutgoingMarksKind Kind, const std::vector<MarkSendButtonSpec> &Buttons,
                                  const std::vector<MarkSendAction> &Runs)
{
    OutgoingListSpec s;
    s.Buttons = &Buttons;
    s.Runs = &Runs;
    s.Query = OutgoingKindPieces(Kind);
    s.HiddenColumns = {"NAME_CONSIGNEE", "SENT_TYPE_NAME", "RECEIVER_MDLP_NOTREG"};
    // The two kinds treated as moves share a print group. Any other kind, a newly added one
    // included, gets the write-off group here and the write-off columns, titles and filters from
    // the last branch below.
    const bool moves = Kind == OutgoingMarksKind::Internal || Kind == OutgoingMarksKind::Destruction;
    s.PrintGroup = moves ? QStringLiteral("МаркиРасходыПеребросы") : QStringLiteral("МаркиРасходыСписания");
    if (Kind == OutgoingMarksKind::Internal) {
        s.BadOrgsText = QStringLiteral("- неверные типы (или атрибуты) контрагентов");
        s.PrintFilters = {"VarFilterIsMarking", "FilterMarksGroups"};
    } else if (Kind == OutgoingMarksKind::Destruction) {
        s.OrgFilter = QStringLiteral("FilterIsOutOrgs");
        s.PrintFilters = {"VarFilterIsMarking"};
    } else {
        // Write-offs and withdrawals outside the cash register: no receiver columns, their own labels.
        s.HiddenColumns << QStringLiteral("RECEIVER_STORAGE_ID") << QStringLiteral("RECEIVER_ID");
        s.Hyphen = QStringLiteral("-");
        s.PrintFilters = {"VarFilterIOStatus", "VarFilterIsMarking"};
        s.Titles = {{"IO_LAST_DOCUMENT_ID", "Последний документ|ID Документа"},
                    {"IO_LAST_DOCUMENT_DT", "Последний документ|Дата/вр. Документа"}};
    }
    // A second test on top of the last branch, not a case of its own: a Withdrawal list already
    // has the write-off titles and hyphen by now, and this adds two columns and a starting item
    // for the marking filter.
    if (Kind == OutgoingMarksKind::Withdrawal) {
        s.ExtraColumns = {{"MDLP_WITHDRAWAL_TYPE", "МДЛП - тип списания|Код"}, {"MDLP_WITHDRAWAL_TYPENAME", "МДЛП - тип списания|Наименование"}};
        s.InitialIsMarking = 1;
    }
    s.SSCCDisabled = Kind == OutgoingMarksKind::WithdrawalWOKKT;
    return s;
}

// The public constructor passes a null spec, which selects the full external list in every later
// test of Spec.
TCheckMarksOutExternalForm::TCheckMarksOutExternalForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах (внешние)"), nullptr)
{
}

// The spec is stored in the initialiser list and is consulted again after construction by Pieces,
// WaitText, BadOrgs, UpdateActions and SetPrintVariables, so it must not be a local of the caller.
// The body tests the parameter, which is the same pointer. Steps that end in FinishCreate rely on
// the widgets above them being in place.
TCheckMarksOutExternalForm::TCheckMarksOutExternalForm(QWidget *parent, const QString &caption, const OutgoingListSpec *spec)
    : TMarksListForm(parent, caption), Spec(spec)
{
    // The label prefix differs between lists, but just some labels use it: the others below have
    // "- " written out and stay the same whatever the spec says.
    const QString h = spec ? spec->Hyphen : QStringLiteral("- ");
    // The outgoing list: no goods movement, no SSCC selection; its own names for two commands.
    BtnDvig->setVisible(false);
    NSelSSCC->setVisible(false);
    ToolButton15->setObjectName(QStringLiteral("ToolButton13"));
    NMDLPOpenOriginalDoc->setObjectName(QStringLiteral("NOpenMDLPOriginalDoc"));

    CheckShowAllTypes = new QCheckBox(QStringLiteral("Показать все типы расходных документов"));
    CheckShowAllTypes->setObjectName(QStringLiteral("CheckShowAllTypes"));
    CheckShowAllTypes->setToolTip(QStringLiteral("Убрать фильтры по типам расходных документов, \r\nа также по наличию контрагента"));
    // A derived list still gets the box, merely hidden, because Filter, ReadSettings and
    // WriteSettings dereference it without a null test.
    if (!spec)
        AddFilter(QString(), CheckShowAllTypes);
    else
        CheckShowAllTypes->setVisible(false);
    AddPeriod(h + QStringLiteral("период"), EditMinDate, EditMaxDate, CheckFixMinDate = MarksFix("CheckFixMinDate"));
    EditStorage = new TzvComboEdit;
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    AddFilter(h + QStringLiteral("склад"), EditStorage);
    EditOrg = new TzvComboEdit;
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    AddFilter(h + QStringLiteral("контрагент"), EditOrg);
    AddFilter(QStringLiteral("- № накладной"), EditNumDoc = MarksEdit("EditNumDoc"));
    AddFilter(QStringLiteral("- ID накладной"), EditID_INVOICE = MarksEdit("EditID_INVOICE"));
    AddFilter(QStringLiteral("- наша организация \r\n(головное предприятие)"), EditMainOrg);
    AddFilter(h + QStringLiteral("фильтр по маркировке"), EditIsMarking = MarksCombo("EditIsMarking", IncomingIsMarkingItems, 6),
              CheckFixIsMarking = MarksFix("CheckFixIsMarking"));
    AddFilter(QStringLiteral("- фильтр по товарному коду (ID)"), EditID_GOODS = MarksEdit("EditID_GOODS"));
    AddFilter(QStringLiteral("- фильтр по товарному коду (симв.)"), EditCODE_GOODS = MarksEdit("EditCODE_GOODS"));
    AddFilter(QStringLiteral("- фильтр по наименованию товара (или его части)"), EditNameGoods = MarksEdit("EditNameGoods"));
    AddFilter(QStringLiteral("- фильтр по SGTIN (или части: если длина меньше 27 символов, \r\nили используется символ %)"),
              EditSGTIN = MarksEdit("EditSGTIN"));
    AddFilter(QStringLiteral("- фильтр по SSCC (или части: если длина меньше 18 символов, \r\nили используется символ %)"),
              EditSSCC = MarksEdit("EditSSCC"));
    AddFilter(QStringLiteral("- текущий статус"), EditIOStatus = MarksCombo("EditIOStatus", OutgoingIOStatusItems, 5),
              CheckFixIOSTATUS = MarksFix("CheckFixIOSTATUS"));
    EditSent_type = MarksCombo("EditSent_type", IncomingSentTypeItems, 4);
    CheckFixSend_Type = MarksFix("CheckFixSend_Type");
    // As with the box of all types, the sent-type combo and its check box exist in both modes:
    // Filter reads the combo's index and StoredIndexes hands out both pointers.
    if (!spec) {
        AddFilter(QStringLiteral("- тип отправки"), EditSent_type, CheckFixSend_Type);
    } else {
        EditSent_type->setVisible(false);
        CheckFixSend_Type->setVisible(false);
    }
    AddFilter(QStringLiteral("- фильтр МДЛП-марок"), EditMarksGroups = MarksCombo("EditMarksGroups", MarksGroupsItems, 3),
              CheckFixMarksGroups = MarksFix("CheckFixMarksGroups"));

    // Pairs of field name and title, in display order. A bar parts the levels of a title, up to
    // three of them, as in the result's explanation and comment. The field names are also the keys
    // that a spec's HiddenColumns and Titles are matched against, so renaming one here silently
    // detaches it from the specs.
    static const char *const columns[][2] = {{"DATE_DOC", "Накладная|Дата"},
                   {"NUMBER_DOC", "Накладная|Номер"},
                   {"CODE_DOC_REASONS", "Накладная|Осн."},
                   {"NAME_DOC_REASONS", "Накладная|Основание"},
                   {"NAME_STORAGE", "Накладная|Склад"},
                   {"NAME_ORG", "Накладная|Контрагент"},
                   {"NAME_CONSIGNEE", "Накладная|Грузополучатель"},
                   {"NAME", "Товар|Наименование"},
                   {"CODE_GOODS", "Товар|Код"},
                   {"PRICE", "Товар|Цена"},
                   {"ISMARKING", "Марка|Метка пост-ка"},
                   {"BARCODE", "Марка|Код"},
                   {"BOXNUMBER", "Марка|SSCC"},
                   {"SGTIN", "Марка|SGTIN"},
                   {"REGDT_MARKS", "Марка|Изменено"},
                   {"SENT_TYPE_NAME", "Отправка|Тип"},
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
                   {"SENDER_ID", "Поставщик в МДЛП|ID"},
                   {"SENDER_STORAGE_ID", "Поставщик в МДЛП|ID склада"},
                   {"RECEIVER_STORAGE_ID", "Покупатель в МДЛП|ID адреса"},
                   {"RECEIVER_ID", "Покупатель в МДЛП|ID"},
                   {"RECEIVER_MDLP_NOTREG", "Покупатель в МДЛП|Адрес не зарегистрирован"}};
    if (!spec) {
        AddColumns(columns, int(std::size(columns)));
    } else {
        // The derived list's columns: its own titles, some left out, its extra ones after the mark's change time.
        std::vector<const char *> list; // field, title, field, title …
        // Fields and titles alternate in one flat list, two pointers a column. A Withdrawal list,
        // for example, takes the 33 columns above, drops its five hidden ones and gains two extra,
        // which makes 30 columns and 60 pointers.
        for (const auto &c : columns) {
            if (spec->HiddenColumns.contains(QLatin1String(c[0])))
                continue;
            const char *title = c[1];
            // The loop runs to the end without a break, so if a spec names a field twice its last
            // title wins. A field without an entry keeps the title from the table.
            for (const auto &[field, own] : spec->Titles)
                if (qstrcmp(field, c[0]) == 0)
                    title = own;
            list.insert(list.end(), {c[0], title});
            // The extra columns hang on this one field. If a spec hid REGDT_MARKS, the continue
            // above would skip this step too and the extra columns would be lost with it.
            if (qstrcmp(c[0], "REGDT_MARKS") == 0)
                for (const auto &[field, t] : spec->ExtraColumns)
                    list.insert(list.end(), {field, t});
        }
        // The flat list is reinterpreted as an array of pairs, so each insert above has to add
        // exactly two pointers; a single stray one would shift every later field into a title's
        // place.
        AddColumns(reinterpret_cast<const char *const(*)[2]>(list.data()), int(list.size() / 2));
    }

    connect(ActionInvoice, &QAction::triggered, this, [this] {
        if (!CheckTable())
            return;
        // Neither key is among the grid columns, so the query has to select both ID_OUT_INVOICES
        // and ID_OUT_INVOICES_ROWS for the window to open on the right invoice and row.
        OpenInvoiceWindow(QStringLiteral("TOutInvoiceForm"), MarksCell(Table, QStringLiteral("ID_OUT_INVOICES")).toLongLong(),
                          MarksCell(Table, QStringLiteral("ID_OUT_INVOICES_ROWS")).toLongLong());
    });
    // These two boxes supply the text and background colours that Recolour hands to the grid; red
    // text and no background are the starting choice.
    EditColorBadOrgs = AddColourBox("EditColorBadOrgs", clRed, 1, 1,
                                    spec ? spec->BadOrgsText : QStringLiteral("-неверные типы (или атрибуты) контрагентов"));
    EditColorBadOrgsBG = AddColourBox("EditColorBadOrgsBG", clNone, 1, 2);
    ConnectMarkingEntries(this, false);
    if (!spec)
        AddChangeAccept(QStringLiteral("Смена акцепта"),
                        QStringLiteral("Сменить тип акцепта вручную \r\n(применяется в случае ошибок при установке типа акцепта)"));
    // Each entry pairs a plain action with a DT one that also asks for the operation's date. The
    // three whole-document commands leave the last flag at its default, the other four set it.
    static const std::vector<MarkSendButtonSpec> sending = {
        {"BtnAcceptInvoice", "Акцепт док.", "", "ActionAcceptInvoice",
         "Послать запрос прямого акцепта по всему документу в МДЛП (415), или акцепта на незарегистрированное место деятельности (441)",
         "ActionAcceptInvoiceDT",
         "Послать запрос прямого акцепта по всему документу в МДЛП (415), или акцепта на незарегистрированное место деятельности (441), с указанием даты операции",
         "ActionAcceptInvoice"},
        {"BtnAccept", "Акцепт", "", "ActionAccept",
         "Послать запрос прямого акцепта по выбранной позиции в МДЛП (415), или акцепта на незарегистрированное место деятельности (441)",
         "ActionAcceptDT", "Послать запрос прямого акцепта по выбранной позиции в МДЛП с указанием даты и времени", "ActionAccept", true},
        {"BtnConfirmInvoice", "Принять док.", "", "ActionConfirmInvoice",
         "Подтверждение обратного акцепта от покупателя (на всю накладную) (701)", "ActionConfirmInvoiceDT",
         "Подтверждение обратного акцепта от покупателя (на всю накладную) с указанием даты операции (701)", "ActionConfirmInvoice"},
        {"BtnConfirmSelected", "Принять", "", "ActionConfirmSelected",
         "Подтверждение обратного акцепта от покупателя (одна позиция или выделенные) (701)", "ActionConfirmSelectedDT",
         "Подтверждение обратного акцепта от покупателя (одна позиция или выделенные) с указанием даты операции (701)",
         "ActionConfirmSelected", true},
        {"BtnRefusal", "Отказ", "Отказ от прямого или обратного акцепта (251)", "ActionRefusal", "Отказ от прямого или обратного акцепта",
         "ActionRefusalDT", "Отказ от прямого или обратного акцепта с указанием даты операции (251)", "ActionRefusal", true},
        {"BtnAccept417Invoice", "417(док.)", "", "ActionAccept417Invoice",
         "Послать запрос возврата приостановленных лек.препаратов по всему документу в МДЛП (417)", "ActionAccept417InvoiceDT",
         "Послать запрос возврата приостановленных лек.препаратов по всему документу в МДЛП (417) с указанием даты и времени",
         "ActionAccept417Invoice"},
        {"BtnAccept417Selected", "417(выбр.)", "", "ActionAccept417Selected",
         "Послать запрос возврата приостановленных лек.препаратов по выбранным позициям в МДЛП (417)", "ActionAccept417SelectedDT",
         "Послать запрос возврата приостановленных лек.препаратов по выбранным позициям в МДЛП (417) с указанием даты и времени",
         "ActionAccept417Selected", true},
    };
    // Which runs are used here must agree with the choice in UpdateActions, since the button
    // states are worked out from the returned SendButtons together with the same runs.
    SendButtons = spec ? AddMarkSendButtons(this, *spec->Buttons, *spec->Runs) : AddMarkSendButtons(this, sending, OutgoingMarkActions());
    // The row acceptance heads the popup menu.
    if (QAction *accept = findChild<QAction *>(QStringLiteral("ActionAccept"))) {
        QAction *first = pmMain->actions().value(0);
        pmMain->insertAction(first, accept);
        pmMain->insertSeparator(first);
    }
    // A failure to bind a picker is shown as a hint and the window still opens. If binding the
    // storage picker throws, the counterparty picker is not bound either.
    try {
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(),
                               spec ? spec->OrgFilter : QStringLiteral("FilterIsInOrgs"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // This has to precede the restoring of the remembered index, which would otherwise be
    // overwritten by the starting item. The default of -1 leaves the combo as it was built.
    if (spec && spec->InitialIsMarking >= 0)
        EditIsMarking->setCurrentIndex(spec->InitialIsMarking);
    // Disabling the box stops typing, but Filter still reads its text, so a code placed there by
    // the program takes part in the query.
    if (spec && spec->SSCCDisabled)
        EditSSCC->setEnabled(false);
    FinishCreate();
    LinkMainOrgToStorages(EditStorage);
}

void TCheckMarksOutExternalForm::UpdateActions()
{
    UpdateMarkSendStates(SendButtons, Spec ? *Spec->Runs : OutgoingMarkActions());
}

// Takes the colours from the boxes at the moment of the call and names the four identifier columns
// in one semicolon list. Lists that hide the receiver columns pass the same names. The viewport
// update schedules a repaint so that visible rows show the new colours.
void TCheckMarksOutExternalForm::Recolour()
{
    // The identifier rule: the colour boxes of bad organisations.
    Grid5->SetShowColumnProperty(QStringLiteral("COLORBADORGS"), QStringLiteral("SENDER_ID;SENDER_STORAGE_ID;RECEIVER_ID;RECEIVER_STORAGE_ID"),
                                 EditColorBadOrgs->Selected(), EditColorBadOrgsBG->Selected(), zvNobold);
    Grid5->viewport()->update();
}

// Copies the widgets into a plain structure, so that the query builder needs no access to the
// window. Apart from the two pickers' texts, which are trimmed, the text filters are passed on
// exactly as typed.
OutgoingMarksFilter TCheckMarksOutExternalForm::Filter() const
{
    OutgoingMarksFilter f;
    f.ShowAllTypes = CheckShowAllTypes->isChecked();
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    // A chosen element wins over text: with an ID of 57 the text stays empty, while with an ID of
    // 0 the typed " Склад 2 " is passed as "Склад 2". The ID must be read first, since the next
    // line tests it. The counterparty below follows the same rule.
    f.StorageID = MarksComboID(EditStorage);
    f.StorageText = f.StorageID ? QString() : EditStorage->text().trimmed();
    f.OrgID = MarksComboID(EditOrg);
    f.OrgText = f.OrgID ? QString() : EditOrg->text().trimmed();
    f.NumDoc = EditNumDoc->text();
    f.IdInvoice = EditID_INVOICE->text();
    f.IdGoods = EditID_GOODS->text();
    f.CodeGoods = EditCODE_GOODS->text();
    f.NameGoods = EditNameGoods->text();
    f.SGTIN = EditSGTIN->text();
    f.SSCC = EditSSCC->text();
    f.MainOrgID = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, true)->ID();
    // Qt returns -1 as the index of a combo with nothing chosen; qMax turns that into 0, the first
    // item, so the query builder gets no negative index from these four filters.
    f.IsMarking = qMax(0, EditIsMarking->currentIndex());
    f.IOStatus = qMax(0, EditIOStatus->currentIndex());
    f.SentType = qMax(0, EditSent_type->currentIndex());
    f.MarksGroups = qMax(0, EditMarksGroups->currentIndex());
    return f;
}

// The lists differ in Pieces, which comes from the spec or is empty for the external list. The
// goods condition is passed as a callback, so the DM lookup happens here and the query builder
// just receives SQL text.
MarksQuery TCheckMarksOutExternalForm::BuildQuery()
{
    return BuildOutgoingMarksQuery(
        Filter(), [](const QString &field, bool notEmpty) { return DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(field, notEmpty); }, Pieces());
}

void TCheckMarksOutExternalForm::SetDisplayFormats()
{
    TMarksListForm::SetDisplayFormats();
    // FindField gives null for a missing field, so a query without this column is accepted. The
    // sections of the format stand for positive, negative and zero values: 1 is shown as V, 0 as a
    // blank.
    if (Field *f = Table.FindField(QStringLiteral("RECEIVER_MDLP_NOTREG")))
        f->DisplayFormat = QStringLiteral("V; ; ;");
}

// The print group and the variables have to match what the group's print forms expect. A derived
// list sets the place variables and those named in its PrintFilters, then returns; the external
// list sets its own fixed three.
void TCheckMarksOutExternalForm::SetPrintVariables()
{
    RepoManager->GroupName = Spec ? Spec->PrintGroup : QStringLiteral("МаркиРасходыОпт");
    SetPlacePrintVariables(EditMinDate, EditMaxDate, EditStorage, EditOrg);
    if (Spec) {
        for (const QString &name : Spec->PrintFilters) {
            // Any name other than the two tested falls through to the marking filter. A new name
            // in a spec's PrintFilters therefore needs its own branch here, or it will print the
            // marking filter's text.
            const QComboBox *box = name == QLatin1String("VarFilterIOStatus")   ? EditIOStatus
                                   : name == QLatin1String("FilterMarksGroups") ? EditMarksGroups
                                                                                : EditIsMarking;
            RepoManager->SetVariable(name, Variant(box->currentText()));
        }
        return;
    }
    RepoManager->SetVariable(QStringLiteral("VarFilterSentType"), Variant(EditSent_type->currentText()));
    RepoManager->SetVariable(QStringLiteral("VarFilterIsMarking"), Variant(EditIsMarking->currentText()));
    RepoManager->SetVariable(QStringLiteral("FilterMarksGroups"), Variant(EditMarksGroups->currentText()));
}


// ReadSettings and WriteSettings both go through this list, so a combo is saved and restored under
// the same name. Each entry ties the combo to the check box that stands beside it in the window.
std::vector<MarksStoredIndex> TCheckMarksOutExternalForm::StoredIndexes() const
{
    return {{"IOSTATUS", EditIOStatus, CheckFixIOSTATUS},
            {"SentType", EditSent_type, CheckFixSend_Type},
            {"IsMarking", EditIsMarking, CheckFixIsMarking},
            {"MarksGroups", EditMarksGroups, CheckFixMarksGroups}};
}

// The check boxes are read first because the steps after them depend on their state: the start
// date is restored just when CheckFixMinDate is ticked, and StoredIndexes carries the other boxes
// along.
void TCheckMarksOutExternalForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : std::initializer_list<QObject *>{CheckFixMinDate, CheckFixIsMarking, CheckFixIOSTATUS, CheckFixSend_Type,
                                                      CheckFixMarksGroups, CheckShowAllTypes})
        ReadComponent(ini, c);
    const QString section = IniSection();
    if (CheckFixMinDate->isChecked())
        EditMinDate->SetDate(ini.ReadDateTime(section, QStringLiteral("mindata"), 0));
    ReadStoredIndexes(StoredIndexes());
}

// Mirrors ReadSettings and must name the same check boxes and keys. The start date is written
// whether or not its box is ticked; the box decides at reading time. The end date is not stored
// here.
void TCheckMarksOutExternalForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : std::initializer_list<QObject *>{CheckFixMinDate, CheckFixIsMarking, CheckFixIOSTATUS, CheckFixSend_Type,
                                                      CheckFixMarksGroups, CheckShowAllTypes})
        WriteComponent(ini, c);
    const QString section = IniSection();
    ini.WriteDateTime(section, QStringLiteral("mindata"), EditMinDate->Date());
    WriteStoredIndexes(StoredIndexes());
}
