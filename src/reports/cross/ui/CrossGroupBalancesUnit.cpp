/*
 * Turns the controls into a TCrossGroupBalancesQuery, runs it and lays out both grids to match.
 * Query() collects the dates, category and ticks; CanOpen() checks that much, and
 * BuildCrossQuery() adds the tree filters, has the statements built and keeps the whole query in
 * FLastRun. Once a result is shown, CreateGridColumns() works from FLastRun and not from the
 * controls, so a tick changed after the run does not disturb the columns on screen. The category
 * and the checked reasons are kept between sessions by ReadSettings() and WriteSettings().
 */
#include "CrossGroupBalancesUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementGoodsGroupCatUnit.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// ReadSettings() and WriteSettings() share this key; a changed spelling makes the stored category
// read as 0.
const char *const GroupCatKey = "groupcat";

} // namespace

// FormCreate() comes last, when the controls exist and have been registered with Keep(); a new
// control belongs above it.
TCrossGroupBalancesForm::TCrossGroupBalancesForm(QWidget *parent)
    : TCrossReportForm(parent, Caption(), [] {
          // The options come from a lambda called on the spot, because the base constructor needs
          // them before this body can run.
          TCrossFormOptions o;
          o.FiveTrees = false;
          o.Dates = false;
          o.OpenName = "SpButtonRefresh";
          o.PrintName = "BtnPrint";
          o.OpenHint = "Открыть/обновить";
          o.SummaryHeight = 130;   // three title rows above the totals
          return o;
      }())
{
    setObjectName(QStringLiteral("CrossGroupBalancesForm"));
    // GridMain is a second name for the base's Grid, not another grid, so whatever the base does
    // to Grid shows here.
    GridMain = Grid;
    GridMain->setObjectName(QStringLiteral("GridMain"));
    AddGridColumn(GridMain, QStringLiteral("NAME"), QStringLiteral("Товарная группа|Наименование"), 195, -1);
    AddGridColumn(GridMain, QStringLiteral("ID"), QStringLiteral("Товарная группа|Код"), 66, -1);
    AddGridColumn(GridMain, QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад|Наименование"), 200, -1);
    AddGridColumn(GridMain, QStringLiteral("CODE_STORAGE"), QStringLiteral("Склад|Симв.код"), 100, -1);
    GridMain->SetFixedCols(1);

    EditDateFrom = new DateEdit(PanelCommon);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateFrom->setToolTip(QStringLiteral("Начальная дата"));
    EditDateTo = new DateEdit(PanelCommon);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    // Zero stands for an unset date. Query() passes an unset start on as 0 but replaces an unset
    // end with today.
    for (DateEdit *e : {EditDateFrom, EditDateTo}) {
        e->setSpecialValueText(QStringLiteral(" "));
        e->SetDate(0);
        Keep(e, Variant::fromDateTime(0));
    }
    FCommon->addWidget(EditDateFrom, 0, 0);
    FCommon->addWidget(EditDateTo, 0, 1);
    // The two dates were put into row 0 by hand, so the row counter moves on to 1 for the rows
    // added below.
    FCommonRow = 1;
    EditGroupCat = new TzvComboEdit(PanelCommon);
    EditGroupCat->setObjectName(QStringLiteral("EditGroupCat"));
    AddCommonRow(EditGroupCat, QStringLiteral("- категория групп"));
    CheckFilterNot0 = AddCheck("CheckFilterNot0", QStringLiteral("Убирать строки с пустыми\nсуммами в остатках и без движения"));
    Keep(CheckFilterNot0, Variant(false), QStringLiteral("filternot0"));
    AddCommonRow(new QLabel(QStringLiteral("Отобразить колонки:"), PanelCommon), QString());
    // Each entry holds the address of a member pointer, so the loop can create the box and store
    // it in its member. One flag gives both the first state and the default for Keep(), so the two
    // cannot drift apart; only the sale sum starts ticked.
    const struct
    {
        QCheckBox **box;
        const char *name, *caption, *key;
        bool on;
    } boxes[] = {{&CheckShowSummaOut, "CheckShowSummaOut", "Сумма в рознице", "showsummaout", true},
                 {&CheckShowSummaIn, "CheckShowSummaIn", "Сумма в стоимости закупки", "showsummain", false},
                 {&CheckShowSummaNacen, "CheckShowSummaNacen", "Сумма наценки", "showsummanacen", false},
                 {&CheckShowPercentNac, "CheckShowPercentNac", "Процент наценки", "showpercentnac", false},
                 {&CheckShowAmount, "CheckShowAmount", "Количество единиц", "showamount", false}};
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QString::fromUtf8(b.caption), PanelCommon);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        (*b.box)->setChecked(b.on);
        AddCommonRow(*b.box, QString(), 4);
        Keep(*b.box, Variant(b.on), QString::fromLatin1(b.key));
    }

    QWidget *storages = AddPage(QStringLiteral("Склады"), "TabSheetStorages");
    CheckDetailStorages = new QCheckBox(QStringLiteral("Включить детализацию по складам"), storages);
    CheckDetailStorages->setObjectName(QStringLiteral("CheckDetailStorages"));
    storages->layout()->addWidget(CheckDetailStorages);
    Keep(CheckDetailStorages, Variant(false), QStringLiteral("DetailStorages"));
    ListStorages = new CheckTreeView(storages);
    ListStorages->setObjectName(QStringLiteral("ListStorages"));
    storages->layout()->addWidget(ListStorages);
    ListOutDocReasons = AddTreePage(QStringLiteral("Расходы: основания"), "ListOutDocReasons");
    ListInDocReasons = AddTreePage(QStringLiteral("Приходы - основания"), "ListInDocReasons");
    RepoManager->GroupName = QStringLiteral("ТовОстаткиПоГруппамКросс");
    FormCreate();
}

void TCrossGroupBalancesForm::ReadSettings()
{
    TCrossReportForm::ReadSettings();
    // The element must be bound before the stored category is set: SetGroupCat() does nothing
    // while FGroupCat is null, and the value would be lost.
    FGroupCat = BindComboEditToElement(EditGroupCat, RefElementClass<Tp2RefElementGoodsGroupCat>());
    SetGroupCat(GetAppIniFile()->ReadInt64(SettingsSection(), QString::fromLatin1(GroupCatKey), 0));
    // The helpers are not stored in members; later code finds them through GetHelper() by their
    // tree. The list is generated before the checks are restored, since there must be items to
    // check.
    for (TTreeViewHelper *t : std::initializer_list<TTreeViewHelper *>{new TTreeViewHelperStorages(ListStorages),
                                                                       new TTreeViewHelperDocReasons(ListOutDocReasons, true, true),
                                                                       new TTreeViewHelperDocReasons(ListInDocReasons, true, true)}) {
        t->GenerateList();
        t->RestoreGrid();
        t->RestoreCheckedList();
    }
}

void TCrossGroupBalancesForm::WriteSettings()
{
    TCrossReportForm::WriteSettings();
    GetAppIniFile()->WriteInt64(SettingsSection(), QString::fromLatin1(GroupCatKey), GroupCatID());
    // The lookup may give no helper, for example when the settings were never read; such a tree is
    // passed over and its stored state stays as it was.
    for (QObject *tree : {ListOutDocReasons, ListInDocReasons})
        if (TTreeViewHelper *t = GetHelper(tree, false)) {
            t->SaveCheckedList();
            t->SaveGrid();
        }
}

// The element keeps its ID as text. " 15 " gives 15, while an empty or non-numeric text, or no
// bound element, gives 0.
qint64 TCrossGroupBalancesForm::GroupCatID() const
{
    if (!FGroupCat)
        return 0;
    bool ok = false;
    const qint64 id = FGroupCat->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void TCrossGroupBalancesForm::SetGroupCat(qint64 ID)
{
    if (FGroupCat)
        FGroupCat->SetIDInt(ID);
}

// The tree filters are left out here and added in BuildCrossQuery(), so CanOpen() judges the query
// without them.
TCrossGroupBalancesQuery TCrossGroupBalancesForm::Query() const
{
    TCrossGroupBalancesQuery q;
    q.From = EditDateFrom->Date();
    q.To = EditDateTo->Date() == 0 ? Today() : EditDateTo->Date();
    q.GroupCat = GroupCatID();
    q.Sale = CheckShowSummaOut->isChecked();
    q.Purchase = CheckShowSummaIn->isChecked();
    q.Margin = CheckShowSummaNacen->isChecked();
    q.Percent = CheckShowPercentNac->isChecked();
    q.Quantity = CheckShowAmount->isChecked();
    q.FilterNot0 = CheckFilterNot0->isChecked();
    q.DetailStorages = CheckDetailStorages->isChecked();
    return q;
}

// An empty text from the check means the run may start; any other text is shown as a hint and
// stops it.
bool TCrossGroupBalancesForm::CanOpen()
{
    const QString warning = CrossGroupBalancesCheck(Query());
    if (warning.isEmpty())
        return true;
    CreateHintW(warning);
    return false;
}

// The cast relies on the thread being a TCrossDBThread, so a CreateThread() override in this class
// would have to return one too.
void TCrossGroupBalancesForm::BuildCrossQuery(TDBThread *Thread)
{
    TCrossGroupBalancesQuery q = Query();
    q.Storages = TreeFilter(ListStorages, true);
    q.StoragesChecked = TreeFilter(ListStorages, false);
    q.InReasons = TreeFilter(ListInDocReasons, true);
    q.OutReasons = TreeFilter(ListOutDocReasons, true);
    CDSSummary->Close();
    BuildCrossGroupBalancesBlock(q, *static_cast<TCrossDBThread *>(Thread), CDSSummary);
    // Kept only after the block is built: if the builder throws, FLastRun still describes the
    // earlier run.
    FLastRun = q;
}

// Fields are matched by parts of their names, so a new measure gets its format only if its name
// contains one of these words. Sums, prices and balances show two decimals, percents and
// coefficients at most one, quantities at most three. A closed data set is skipped.
void TCrossGroupBalancesForm::ApplyFormats()
{
    for (DataSet *ds : {static_cast<DataSet *>(CDS), static_cast<DataSet *>(CDSSummary)}) {
        if (!ds->Active())
            continue;
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%;%BALANCE%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.###;; ;"), QStringLiteral("%QUANTITY%"), true);
        SetFieldsDisplayFormat(ds, QStringLiteral(",0.#;; ;"), QStringLiteral("%COEFF%"), true);
    }
}

void TCrossGroupBalancesForm::AfterShow(TDBThread *Thread)
{
    TCrossReportForm::AfterShow(Thread);
    CreateGridColumns();
}

// The thread's message is read after the base has done its part, so the base must leave Thread
// alive. Only a message that CrossGroupBalancesErrorText() has a text for brings up a hint here.
void TCrossGroupBalancesForm::DropResults(TDBThread *Thread)
{
    TCrossReportForm::DropResults(Thread);
    const QString warning = CrossGroupBalancesErrorText(Thread->ExceptionMessage());
    if (!warning.isEmpty())
        CreateHintW(warning);
}

void TCrossGroupBalancesForm::CreateGridColumns()
{
    for (TzvDBGrid *g : {GridMain, GridSum}) {
        g->StartLayout();
        // A grid still showing every field keeps only the columns added here.
        if (g->Columns().GetState() == TzvDBGridColumns::csDefault)
            g->Columns().Clear();
        // Columns with no field in the present result go, such as days of an earlier period.
        // Counting down keeps the indexes still to be visited valid after a deletion.
        for (int i = g->Columns().Count() - 1; i >= 0; --i)
            if (!g->Columns()[i]->Field())
                g->Columns().Delete(i);
    }
    // The storage pair follows the last run, since only that tells what the rows on screen were
    // asked to hold.
    const bool detail = FLastRun.DetailStorages;
    for (const char *f : {"NAME_STORAGE", "CODE_STORAGE"}) {
        const int at = FindGridColumnIndex(GridMain, QString::fromLatin1(f));
        if (at >= 0 && !detail) {
            // The fixed part is cut back first so that it reaches no further than the column about
            // to go. With NAME_STORAGE at index 2 and four fixed columns, 4 > 3, so the count
            // becomes 3 before the deletion.
            if (GridMain->FixedCols() > at + 1)
                GridMain->SetFixedCols(at + 1);
            GridMain->Columns().Delete(at);
        } else if (at < 0 && detail) {
            const bool name = QLatin1String(f) == QLatin1String("NAME_STORAGE");
            AddGridColumn(GridMain, QString::fromLatin1(f), name ? QStringLiteral("Склад|Наименование") : QStringLiteral("Склад|Симв.код"),
                          name ? 200 : 100, -1);
        }
    }
    // A totalled column goes into both grids with the same caption, width and alignment, so the
    // sums can line up with their days.
    for (const TCrossGroupColumn &c : CrossGroupBalancesColumns(FLastRun)) {
        if (!c.Shown)
            continue;
        const int align = c.Centred ? taCenter : taRightJustify;
        AddGridColumnAligned(GridMain, c.FieldName, c.Caption, c.Width, -1, align);
        if (c.Totalled)
            AddGridColumnAligned(GridSum, c.FieldName, c.Caption, c.Width, -1, align);
    }
    // These calls close the StartLayout() made for each grid at the top; a return added in between
    // would leave the layouts open.
    GridMain->StopLayout();
    GridSum->StopLayout();
    // The rebuilt columns start at the left edge, the group's name in view.
    for (TzvDBGrid *g : {GridMain, GridSum})
        g->horizontalScrollBar()->setValue(0);
}

// The values come from the controls at the moment of the call, not from FLastRun. An unset end
// date goes out as 0 here, although Query() would turn it into today. Without a helper for the
// storages tree the names are an empty string.
void TCrossGroupBalancesForm::SetPrintVariables()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    TTreeViewHelper *storages = GetHelper(ListStorages, false);
    set("VARSTORAGES", CheckedIDs(ListStorages));
    set("VARSTORAGESNAMES", Variant(storages ? storages->GetCheckedNamesAsString() : QString()));
    set("VARGroupType", Variant(GroupCatID()));
    set("VARGroupName", Variant(EditGroupCat->text()));
    set("VARDATEFROM", Variant::fromDateTime(EditDateFrom->Date()));
    set("VARDATETO", Variant::fromDateTime(EditDateTo->Date()));
    set("VARCHECKDETAILSTORAGES", Variant(CheckDetailStorages->isChecked()));
    set("VARINREASONLIST", CheckedIDs(ListInDocReasons));
    set("VAROUTREASONLIST", CheckedIDs(ListOutDocReasons));
}
