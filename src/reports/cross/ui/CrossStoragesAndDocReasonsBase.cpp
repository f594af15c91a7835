/*
 * Builds a storages-by-reasons report whose row key can grow by a date, and attaches a menu of
 * script commands to its result. CreateThread supplies the special thread type that
 * BuildCrossQuery casts to, and BuildCrossQuery also reshapes both grids to fit the query.
 * EditDetail drives three things that must agree: the query, the DATE_DOC column and the sort key.
 * The script menu is filled in ReadSettings, and each command ends in ScriptActionExecute.
 */
#include "CrossStoragesAndDocReasonsBase.h"

#include "CheckTreeView.h"
#include "CrossReportQueries.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "ReportFrameUnit.h"
#include "RepoManager.h"
#include "TreeViewHelper.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TCrossStoragesAndDocReasonsBase::TCrossStoragesAndDocReasonsBase(QWidget *parent, const QString &Caption, TCrossDirection Dir,
                                                                 const QString &PrintGroup, const QString &ScriptsSection)
    : TCrossReportForm(parent, Caption), FDir(Dir), FScriptsSection(ScriptsSection)
{
    BtnScript = new QToolButton(ToolBar);
    BtnScript->setObjectName(QStringLiteral("BtnScript"));
    BtnScript->setText(QStringLiteral("Скрипты"));
    BtnScript->setToolTip(QStringLiteral("Скрипты"));
    // InstantPopup opens the menu on a plain click, so the button needs no action of its own.
    BtnScript->setPopupMode(QToolButton::InstantPopup);
    pmScripts = new QMenu(this);
    pmScripts->setObjectName(QStringLiteral("pmScripts"));
    BtnScript->setMenu(pmScripts);
    ToolBar->addWidget(BtnScript);
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));

    AddGridColumnAligned(Grid, QStringLiteral("ID_STORAGE"), QStringLiteral("№"), 48, -1, taCenter);
    AddGridColumn(Grid, QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад"), 198, -1);
    AddGridColumnAligned(Grid, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 108, -1, taRightJustify);
    AddGridColumnAligned(GridSum, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 116, -1, taRightJustify);

    EditPrices = AddCombo("EditPrices", CrossPriceItems(), QStringLiteral("- выбор цены"));
    EditDetail = AddCombo("EditDetail", {QStringLiteral("Склад"), QStringLiteral("Склад, дата")}, QStringLiteral("- детализация"));
    EditOrder = AddCombo("EditOrder", {QStringLiteral("Склад"), QStringLiteral("Суммы итого (-)")}, QStringLiteral("- сортировка"));
    RepoManager->GroupName = PrintGroup;
}

// The script menu is filled after the inherited settings are read. When ReportDatabaseIni gives
// null the menu stays empty, and adding its empty action list to the window changes nothing.
void TCrossStoragesAndDocReasonsBase::ReadSettings()
{
    TCrossReportForm::ReadSettings();
    if (CustomIniFile *ini = ReportDatabaseIni())
        AddIniMenuItems(*ini, FScriptsSection, pmScripts, [this](QAction *a) { ScriptActionExecute(a); }, ActionList1);
    // The commands' hot keys work in the window, not only in the open menu.
    addActions(pmScripts->actions());
}

// The concrete type matters: BuildCrossQuery downcasts the thread to
// TCrossStoragesDocReasonsDBThread without a check, so the two methods have to change together.
TDBThread *TCrossStoragesAndDocReasonsBase::CreateThread()
{
    auto *t = new TCrossStoragesDocReasonsDBThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

void TCrossStoragesAndDocReasonsBase::BuildCrossQuery(TDBThread *Thread)
{
    TCrossStoragesReasonsQuery q;
    q.Dir = FDir;
    q.Prices = EditPrices->currentIndex();
    q.Detail = EditDetail->currentIndex();
    q.Reasons = ReasonList();
    q.Filter = CrossFilter();
    q.Filter.HasStorageEdit = false;
    LastColumns = BuildCrossStoragesReasonsSQL(q, *static_cast<TCrossStoragesDocReasonsDBThread *>(Thread), CDSSummary);
    // The date column follows the detail.
    const int date = FindGridColumnIndex(Grid, QStringLiteral("DATE_DOC"));
    // Only a mismatch between grid and detail changes the column. Going from "Склад, дата" (1) to
    // "Склад" (0) deletes DATE_DOC, going back adds it at the index NAME_STORAGE holds, and a
    // second run with the same detail touches nothing, so the column is never doubled.
    if (date >= 0 && q.Detail == 0)
        Grid->Columns().Delete(date);
    else if (date < 0 && q.Detail == 1)
        AddGridColumnAligned(Grid, QStringLiteral("DATE_DOC"), QStringLiteral("Дата"), 80, FindGridColumnIndex(Grid, QStringLiteral("NAME_STORAGE")),
                             taCenter);
    // Both grids take the same LastColumns, which keeps the reason columns of the totals in step
    // with those of the rows.
    RebuildGeneratedColumns(Grid, QStringLiteral("SUMMARY"), LastColumns);
    RebuildGeneratedColumns(GridSum, QStringLiteral("SUMMARY"), LastColumns);
}

void TCrossStoragesAndDocReasonsBase::ApplySort()
{
    // With detail 1 a storage can fill several rows, one per date, so DATE_DOC joins the key to
    // order the rows inside a storage.
    CrossSortResult(CDS, EditOrder->currentIndex() == 1,
                    EditDetail->currentIndex() == 1 ? QStringLiteral("NAME_STORAGE;DATE_DOC") : QStringLiteral("NAME_STORAGE"));
}

void TCrossStoragesAndDocReasonsBase::ScriptActionExecute(QAction *Sender)
{
    // The action's text and tooltip are read right below, so a null sender has to leave first.
    if (!Sender)
        return;
    TReportScriptRun run{Sender->text(), Sender->toolTip(), CDS, {}};
    // "DatasetSUM" is the result as well, not the totals.
    run.DataAliases = {QStringLiteral("DatasetSUM")};
    run.WithoutData = true;
    // A date of 0 means that no bound is set and goes to the script as an empty string, not as a
    // date value. The combos go as their zero-based indexes, for example VARDetail = 1 for "Склад,
    // дата".
    run.Vars = {{QStringLiteral("VARDateMin"), EditMinDate->Date() == 0 ? Variant(QString()) : Variant::fromDateTime(EditMinDate->Date())},
                {QStringLiteral("VARDateMax"), EditMaxDate->Date() == 0 ? Variant(QString()) : Variant::fromDateTime(EditMaxDate->Date())},
                {QStringLiteral("VARPrices"), Variant(EditPrices->currentIndex())},
                {QStringLiteral("VARDetail"), Variant(EditDetail->currentIndex())},
                {QStringLiteral("VARStorageList"), CheckedIDs(ListStorages)},
                {QStringLiteral("VARReasonList"), CheckedIDs(ListDocReasons)},
                {QStringLiteral("VARUsersList"), CheckedIDs(ListUsers)}};
    RunReportExportScript(run);
}
