/*
 * Builds the grids and option combos, turns their state into a query, and lays out the value
 * columns that the query yields. BuildCrossQuery stores the column list in LastColumns and
 * rebuilds the main grid and the totals grid from that one list, so both show the same value
 * columns. ApplySort then orders the result by the choice in EditOrder.
 */
#include "CrossStoragesAndDatesBase.h"

#include "CrossReportQueries.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"

#include <QComboBox>

TCrossStoragesAndDatesBase::TCrossStoragesAndDatesBase(QWidget *parent, const QString &Caption, TCrossDirection Dir,
                                                       const QString &PrintGroup)
    : TCrossReportForm(parent, Caption), FDir(Dir)
{
    AddGridColumnAligned(Grid, QStringLiteral("ID_STORAGE"), QStringLiteral("№"), 48, -1, taCenter);
    AddGridColumn(Grid, QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад"), 198, -1);
    AddGridColumnAligned(Grid, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 108, -1, taRightJustify);
    AddGridColumnAligned(GridSum, QStringLiteral("SUMMARYALL"), QStringLiteral("Итого"), 116, -1, taRightJustify);
    EditDetail = AddCombo("EditDetail", CrossPeriodItems(), QStringLiteral("- детализация диапазонов дат"));
    EditPrices = AddCombo("EditPrices", CrossPriceItems(), QStringLiteral("- выбор цены"));
    EditOrder = AddCombo("EditOrder", {QStringLiteral("Склад"), QStringLiteral("Суммы итого (-)")}, QStringLiteral("- сортировка"));
    RepoManager->GroupName = PrintGroup;
}

void TCrossStoragesAndDatesBase::BuildCrossQuery(TDBThread *Thread)
{
    TCrossStoragesDatesQuery q;
    q.Dir = FDir;
    q.Prices = EditPrices->currentIndex();
    q.Detail = EditDetail->currentIndex();
    q.Filter = CrossFilter();
    // This has to follow the assignment from CrossFilter, which would overwrite the flag.
    q.Filter.HasStorageEdit = false;
    // The cast is unchecked, so Thread must really be a TCrossDBThread.
    LastColumns = BuildCrossStoragesDatesSQL(q, *static_cast<TCrossDBThread *>(Thread), CDSSummary);
    CrossGuardFields([this] {
        RebuildGeneratedColumns(Grid, QStringLiteral("SUMMARY"), LastColumns, true, 0, taRightJustify);
        RebuildGeneratedColumns(GridSum, QStringLiteral("SUMMARY"), LastColumns, true, 0, taRightJustify);
    });
}

// Index 1 is "Суммы итого (-)" and sets the flag; NAME_STORAGE is passed for both orders.
void TCrossStoragesAndDatesBase::ApplySort() { CrossSortResult(CDS, EditOrder->currentIndex() == 1, QStringLiteral("NAME_STORAGE")); }
