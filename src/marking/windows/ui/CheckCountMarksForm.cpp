/*
 * Builds the windows that compare invoice quantities with their mark counts, one class serving
 * both directions through FOutgoing. The constructor trims the inherited marks list form and adds
 * the filter editors; FinishCountCreate must follow with the direction's column table, as it adds
 * the columns, binds the organisation pickers and completes the base form. After that, Filter
 * gathers the editors into a plain structure from which BuildQuery makes the query. The "fix"
 * check boxes decide which filter values come back from the ini file.
 */
#include "CheckCountMarksForm.h"

#include "AppIniFile.h"
#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarkingWindowEntries.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "SelectionRowsHelper.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QToolBar>

// Pairs of dataset field and column title, where the part before "|" is the heading shared by
// neighbouring columns. CheckCountOutColumns derives its table from this one and finds
// DATE_DOC_ORGS, NUMBER_DOC_ORGS and NAME_ORG by their text, so renaming or removing one of them
// here also changes the outgoing window.
const char *const CheckCountInColumns[23][2] = {{"DATE_DOC", "Накладная|Дата"},
                                                {"NUMBER_DOC", "Накладная|Номер"},
                                                {"CODE_DOC_REASONS", "Накладная|Осн."},
                                                {"NAME_DOC_REASONS", "Накладная|Основание"},
                                                {"DATE_DOC_ORGS", "Накладная|Дата накл. поставщика"},
                                                {"NUMBER_DOC_ORGS", "Накладная|Номер накл.пост."},
                                                {"NAME_STORAGE", "Накладная|Склад"},
                                                {"NAME_ORG", "Накладная|Поставщик /Грузоотпр-ль"},
                                                {"NAME", "Товар|Наименование"},
                                                {"CODE_GOODS", "Товар|Код"},
                                                {"PRICE", "Товар|Цена"},
                                                {"PRICE_OUT", "Товар|Цена прод."},
                                                {"QUANTITY_STRING", "Товар|Количество"},
                                                {"BALANCE_STRING", "Товар|Остаток"},
                                                {"ISMARKING", "Товар|Метка пост-ка"},
                                                {"COUNT_MARKS", "Количество марок|Марок всего"},
                                                {"COUNT_SGTIN", "Количество марок|SGTIN"},
                                                {"COUNT_SSCC", "Количество марок|SSCC"},
                                                {"SENDER_STORAGE_ID", "Поставщик в МДЛП|ID склада"},
                                                {"SENDER_ID", "Поставщик в МДЛП|ID"},
                                                {"RECEIVER_STORAGE_ID", "Покупатель в МДЛП|ID адреса"},
                                                {"RECEIVER_ID", "Покупатель в МДЛП|ID"},
                                                {"NAME_PARENT_ORG", "Головное предприятие"}};

const CheckCountOutColumnTable &CheckCountOutColumns()
{
    // The incoming columns with the supplier's two invoice columns replaced by the additional
    // number, and the buyer's title.
    static CheckCountOutColumnTable t{};
    // The static initialiser fills the table once, on the first call. It runs in release builds
    // too, where Q_ASSERT does not evaluate its condition.
    static const bool filled = [] {
        int k = 0;
        for (const auto &c : CheckCountInColumns) {
            // Skipping happens before k is advanced, so later columns move up by one:
            // NUMBER_DOC_ORGS is at index 5 in the incoming table and lands at index 4 here, as
            // NUMBER_DOC_EXT.
            if (QByteArray(c[0]) == "DATE_DOC_ORGS")
                continue;
            t[k][0] = c[0];
            t[k][1] = c[1];
            if (QByteArray(c[0]) == "NUMBER_DOC_ORGS") {
                t[k][0] = "NUMBER_DOC_EXT";
                t[k][1] = "Накладная|Номер накл. доп.";
            } else if (QByteArray(c[0]) == "NAME_ORG") {
                // Only the title changes; the field stays NAME_ORG, already copied above.
                t[k][1] = "Накладная|Покупатель /Грузопол-ль";
            }
            ++k;
        }
        // 23 incoming rows less the one skipped make 22. Adding a row to the incoming table
        // requires changing this number and the size of the outgoing table as well.
        return k == 22;
    }();
    Q_ASSERT(filled);
    return t;
}

namespace {
// The pattern also accepts empty text, so the filter can be cleared. A validator restricts typing
// but not setText(), and the value remains text, so leading zeros are kept. The edit owns its
// validator and deletes it with itself.
QLineEdit *digitsEdit(const char *name)
{
    QLineEdit *e = MarksEdit(name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}
} // namespace

// Creates the widgets only; the pickers stay unbound and the columns absent until
// FinishCountCreate runs.
TCheckCountMarksForm::TCheckCountMarksForm(QWidget *parent, const QString &caption, bool outgoing)
    : TMarksListForm(parent, caption), FOutgoing(outgoing)
{
    // What the marks lists have and these windows do not: the log, the scanner, the movement
    // buttons, the SSCC selection and the MDLP lookups.
    MemoLog->hide();
    delete Scanner;
    // Cleared at once, so the inherited member does not point to the deleted object.
    Scanner = nullptr;
    for (QAction *a : {BtnDvig, ToolButton15})
        ToolBar->removeAction(a);
    // actions() returns a list of its own, so removing entries does not disturb the loop.
    // removeAction() takes an action out of the menu without deleting it, which is why the
    // selection actions can be added again below.
    for (QAction *a : pmMain->actions())
        pmMain->removeAction(a);
    pmMain->addAction(ActionInvoice);
    pmMain->addSeparator();
    for (QAction *a : {NSelectOne, NSelAllPos, NSelNonePos, NSelInvertPos})
        pmMain->addAction(a);
    PageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is in PageControl's coordinates, while popup() expects screen
    // coordinates.
    connect(PageControl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmMain->popup(PageControl->mapToGlobal(p)); });

    // The assignment inside the argument list also sets the member, which ReadSettings and
    // WriteSettings use later. The other filters with a "fix" box below do the same.
    AddPeriod(QStringLiteral("- даты"), EditMinDate, EditMaxDate, CheckFixMinDataPrih = MarksFix("CheckFixMinDataPrih"));
    EditStorage = new TzvComboEdit;
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    AddFilter(QStringLiteral("- склад"), EditStorage);
    AddFilter(QStringLiteral("- наша организация \r\n(головное предприятие)"), EditMainOrg);
    EditOrg = new TzvComboEdit;
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    AddFilter(outgoing ? QStringLiteral("- покупатель") : QStringLiteral("- поставщик"), EditOrg);
    AddFilter(QStringLiteral("- фильтр по метке поставщика"),
              EditIsMarking = MarksCombo("EditIsMarking", CheckCountIsMarkingItems, 3),
              CheckFixIsMarking = MarksFix("CheckFixIsMarking"));
    // The starting choice is the second item, not the first. The combo is listed in storedIndexes,
    // so ReadSettings can replace this value with a stored one; the marks count filter below works
    // alike.
    EditIsMarking->setCurrentIndex(1);
    AddFilter(QStringLiteral("- фильтр по количеству марок"),
              EditMarksCount = MarksCombo("EditMarksCount", CheckCountMarksCountItems, 6),
              CheckFixMarksCount = MarksFix("CheckFixMarksCount"));
    EditMarksCount->setCurrentIndex(1);
    AddFilter(QStringLiteral("- № накладной внутренний"), EditDocNum = digitsEdit("EditDocNum"));
    AddFilter(outgoing ? QStringLiteral("- № накладной доп.") : QStringLiteral("- № накладной поставщика"),
              EditDocNumOrg = MarksEdit("EditDocNumOrg"));
    AddFilter(QStringLiteral("- ID накладной"), EditID_INVOICE = digitsEdit("EditID_INVOICE"));

    AddReasonColourBoxes(EditColorReturnReason, EditColorReturnReason_BG, EditColorTransferReason, EditColorTransferReason_BG);

    // The colours of these windows: the selection, then the return or transfer reason.
    Grid5->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        // The key and the invoice type are read from the table's current row, so there is nothing
        // to look up while the table is closed or empty.
        if (!f || !Table.Active() || Table.IsEmpty())
            return;
        if (Selection && Selection->IsSelected(CurrentKey()))
            Grid5->GetShowColumnProperty(QStringLiteral("SELECTED"), f, font, bg);
        // Type "2" takes the return colours and "1" the transfer colours; other values leave the
        // cell as it is. This comes after the selection colours, so on a selected row of either
        // type the reason properties are applied last.
        const QString type = MarksCell(Table, QStringLiteral("INVOICE_TYPE"));
        if (type == QLatin1String("2"))
            Grid5->GetShowColumnProperty(QStringLiteral("ReturnReasons"), f, font, bg);
        else if (type == QLatin1String("1"))
            Grid5->GetShowColumnProperty(QStringLiteral("TransferReasons"), f, font, bg);
    };
    connect(ActionInvoice, &QAction::triggered, this, [this] {
        if (!CheckTable())
            return;
        // The window is chosen by class name and receives two keys: the invoice, from a field that
        // depends on the direction, and the ID of the current row.
        OpenInvoiceWindow(FOutgoing ? QStringLiteral("TOutInvoiceForm") : QStringLiteral("TInInvoiceForm"),
                          MarksCell(Table, FOutgoing ? QStringLiteral("ID_OUT_INVOICES") : QStringLiteral("ID_IN_INVOICES")).toLongLong(),
                          MarksCell(Table, QStringLiteral("ID")).toLongLong());
    });
}

// The second step of creation, to be called once the constructor is done, with the column table
// and row count that suit the direction.
void TCheckCountMarksForm::FinishCountCreate(const char *const (*columns)[2], int count)
{
    AddColumns(columns, count);
    try {
        // An Exception from the first binding also skips the second. It is shown as a hint and
        // creation goes on, so the window still opens, with one or both pickers unbound.
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(),
                               FOutgoing ? QStringLiteral("FilterIsInOrgs") : QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(),
                               FOutgoing ? QStringLiteral("FilterIsSupplier") : QStringLiteral("FilterIsInOrgs"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    FinishCreate();
    // Needs the storage picker created in the constructor, and runs even when the binding above
    // failed.
    LinkMainOrgToStorages(EditStorage);
}

// Takes a snapshot of the editors; nothing here writes back to them. The three number filters are
// passed on as typed text.
CheckCountMarksFilter TCheckCountMarksForm::Filter() const
{
    CheckCountMarksFilter f;
    f.Outgoing = FOutgoing;
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.StorageID = MarksComboID(EditStorage);
    f.OrgID = MarksComboID(EditOrg);
    // Without a helper on the editor, MainOrgID keeps the default of the structure.
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false))
        f.MainOrgID = h->ID();
    f.NumDoc = EditDocNum->text();
    f.NumDocOrg = EditDocNumOrg->text();
    f.IdInvoice = EditID_INVOICE->text();
    // A combo box without a current item reports -1; qMax turns that into 0, the first item, so
    // the query builder gets no negative index from either combo.
    f.IsMarking = qMax(0, EditIsMarking->currentIndex());
    f.MarksCount = qMax(0, EditMarksCount->currentIndex());
    FillFilter(f);
    return f;
}

MarksQuery TCheckCountMarksForm::BuildQuery() { return BuildCheckCountMarksQuery(Filter()); }

// Passes the report the period, the storage and organisation as IDs, and the marking filter as its
// displayed text. The other filters of the window are not among the variables set here.
void TCheckCountMarksForm::SetPrintVariables()
{
    RepoManager->GroupName = QStringLiteral("ПроверкаКоличестваМарокВПрихНакладных");
    RepoManager->SetVariable(QStringLiteral("MinDate"), Variant::fromDateTime(EditMinDate->Date()));
    RepoManager->SetVariable(QStringLiteral("MaxDate"), Variant::fromDateTime(EditMaxDate->Date()));
    RepoManager->SetVariable(QStringLiteral("Storage"), Variant(MarksComboID(EditStorage)));
    RepoManager->SetVariable(QStringLiteral("Org"), Variant(MarksComboID(EditOrg)));
    RepoManager->SetVariable(QStringLiteral("FilterIsMarking"), Variant(EditIsMarking->currentText()));
}

// One list of key, combo and "fix" box for both reading and writing, so the two cannot use
// different keys. A further remembered combo needs an entry here, and its box a place in the loops
// of ReadSettings and WriteSettings.
std::vector<MarksStoredIndex> TCheckCountMarksForm::storedIndexes() const
{
    return {{"IsMarking", EditIsMarking, CheckFixIsMarking}, {"MarksCount", EditMarksCount, CheckFixMarksCount}};
}

void TCheckCountMarksForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // The boxes are read first because their state decides what follows: the minimum date is
    // restored only if its box is checked, and the index entries carry their boxes with them.
    for (QObject *c : {static_cast<QObject *>(CheckFixMinDataPrih), static_cast<QObject *>(CheckFixIsMarking),
                       static_cast<QObject *>(CheckFixMarksCount)})
        ReadComponent(ini, c);
    if (CheckFixMinDataPrih->isChecked())
        EditMinDate->SetDate(ini.ReadDateTime(IniSection(), QStringLiteral("mindate"), 0));
    ReadStoredIndexes(storedIndexes());
}

void TCheckCountMarksForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : {static_cast<QObject *>(CheckFixMinDataPrih), static_cast<QObject *>(CheckFixIsMarking),
                       static_cast<QObject *>(CheckFixMarksCount)})
        WriteComponent(ini, c);
    // The date is written whether or not its box is checked; the box takes effect on reading. The
    // maximum date is neither stored nor restored here.
    ini.WriteDateTime(IniSection(), QStringLiteral("mindate"), EditMinDate->Date());
    WriteStoredIndexes(storedIndexes());
}

// Passes the four boxes in the order used for AddReasonColourBoxes in the constructor: return,
// return background, transfer, transfer background. Swapping them would exchange the colours of
// the two reasons.
void TCheckCountMarksForm::Recolour()
{
    SetReasonColours(EditColorReturnReason, EditColorReturnReason_BG, EditColorTransferReason, EditColorTransferReason_BG);
}
