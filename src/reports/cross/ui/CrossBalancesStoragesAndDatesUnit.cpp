/*
 * Sets up a cross report with one row per storage and generated value columns. The constructor
 * fixes the two leading columns and the price and period choices; on each run BuildCrossQuery
 * turns those choices into SQL and rebuilds the columns of both grids, and ApplySort orders the
 * rows by storage name.
 */
#include "CrossBalancesStoragesAndDatesUnit.h"

#include "CrossReportQueries.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"

#include <QComboBox>

TCrossBalancesStoragesAndDatesForm::TCrossBalancesStoragesAndDatesForm(QWidget *parent)
    : TCrossReportForm(parent, Caption(), [] {
          TCrossFormOptions o;
          o.ReasonsPage = "Основания первичных приходов";
          return o;
      }())
{
    setObjectName(QStringLiteral("CrossBalancesStoragesAndDatesForm"));
    AddGridColumnAligned(Grid, QStringLiteral("ID_STORAGE"), QStringLiteral("№"), 48, -1, taCenter);
    AddGridColumn(Grid, QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад"), 200, -1);
    EditPrices = AddCombo("EditPrices", CrossPriceItems(), QStringLiteral("- выбор цены"));
    EditDetail = AddCombo("EditDetail", CrossPeriodItems(), QStringLiteral("- детализация диапазонов дат"));
    RepoManager->GroupName = QStringLiteral("КроссОтчетСкладыИДатыВОстатках");
    FormCreate();
}

void TCrossBalancesStoragesAndDatesForm::BuildCrossQuery(TDBThread *Thread)
{
    // Both combos are passed as bare indexes, so the item order must agree with what the SQL
    // builder expects.
    TCrossBalancesPointsQuery q;
    q.Prices = EditPrices->currentIndex();
    q.Detail = EditDetail->currentIndex();
    q.Filter = CrossFilter();
    LastColumns = BuildCrossBalancesPointsSQL(q, *static_cast<TCrossDBThread *>(Thread), CDSSummary);
    // Both grids are rebuilt from the same LastColumns, so each total has a matching column above
    // it.
    CrossGuardFields([this] {
        RebuildGeneratedColumns(Grid, QStringLiteral("SUMMARY"), LastColumns, false, 100, taRightJustify);
        RebuildGeneratedColumns(GridSum, QStringLiteral("SUMMARY"), LastColumns, false, 100, taRightJustify);
    });
}

void TCrossBalancesStoragesAndDatesForm::ApplySort() { CrossSortResult(CDS, false, QStringLiteral("NAME_STORAGE")); }
