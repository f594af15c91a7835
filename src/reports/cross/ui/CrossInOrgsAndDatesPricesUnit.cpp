/*
 * Shows how incoming prices change, with one column per period beside the average.
 * BuildCrossQuery() first brings the descriptive columns in line with the ticks and removes the
 * former periods, then has the SQL built and adds a column for each period the builder returns.
 * PRICE_AVG outlives all this and serves as the anchor for the new columns.
 */
#include "CrossInOrgsAndDatesPricesUnit.h"

#include "CrossReportQueries.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

TCrossInOrgsAndDatesPricesForm::TCrossInOrgsAndDatesPricesForm(QWidget *parent)
    : TCrossReportForm(parent, Caption(), [] {
          TCrossFormOptions o;
          o.Summary = false;
          return o;
      }())
{
    setObjectName(QStringLiteral("CrossInOrgsAndDatesPricesForm"));
    Grid->SetFixedCols(2);
    EditDetail = AddCombo("EditDetail", CrossPeriodItems(), QStringLiteral("- детализация диапазонов дат"));
    EditPrices = AddCombo("EditPrices", CrossPriceItems(), QStringLiteral("- выбор цены"));
    EditOrder = AddCombo("EditOrder", {QStringLiteral("Товар-Склад-Поставщик"), QStringLiteral("Товар-Поставщик-Склад")},
                         QStringLiteral("- сортировка"));
    AddCommonRow(new QLabel(QStringLiteral("Детализация по строкам: "), PanelCommon), QString());
    CheckDetailStorages = AddCheck("CheckDetailStorages", QStringLiteral("Детализация по складам"));
    CheckDetailOrgs = AddCheck("CheckDetailOrgs", QStringLiteral("Детализация по поставщикам"));
    RepoManager->GroupName = QStringLiteral("КроссОтчетДинамикаЦенВПриходныхНакладных");
    FormCreate();
}

// A plain TDBThread is enough because UsesRowHook() is false here. BuildCrossQuery() must
// therefore not cast it to TCrossDBThread, as the sibling reports do.
TDBThread *TCrossInOrgsAndDatesPricesForm::CreateThread()
{
    auto *t = new TDBThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

void TCrossInOrgsAndDatesPricesForm::BuildCrossQuery(TDBThread *Thread)
{
    Grid->StartLayout();
    // The goods columns come first when the kept layout has none.
    if (FindGridColumnIndex(Grid, QStringLiteral("NAME_GOODS")) < 0)
        AddGridColumn(Grid, QStringLiteral("NAME_GOODS"), QStringLiteral("Товар"), 250, -1);
    if (FindGridColumnIndex(Grid, QStringLiteral("CODE_GOODS")) < 0)
        AddGridColumn(Grid, QStringLiteral("CODE_GOODS"), QStringLiteral("Код"), 70, FindGridColumnIndex(Grid, QStringLiteral("NAME_GOODS")));
    // The detail columns go in behind the rightmost descriptive column present. With NAME_GOODS at
    // 0, CODE_GOODS at 1 and the others absent (a negative index), position is 1.
    int position = 0;
    for (const char *f : {"NAME_GOODS", "NAME_ORG", "NAME_STORAGE", "CODE_GOODS"})
        position = std::max(position, FindGridColumnIndex(Grid, QString::fromLatin1(f)));
    ToggleColumn(Grid, CheckDetailStorages->isChecked(), QStringLiteral("NAME_STORAGE"), QStringLiteral("Склад"), 200, position, true);
    ToggleColumn(Grid, CheckDetailOrgs->isChecked(), QStringLiteral("NAME_ORG"), QStringLiteral("Поставщик"), 200, position, false);
    TzvColumn *avg = FindGridColumn(Grid, QStringLiteral("PRICE_AVG"));
    if (!avg)
        avg = AddGridColumnAligned(Grid, QStringLiteral("PRICE_AVG"), QStringLiteral("Цена средняя"), 80, -1, taRightJustify);
    // Every other field starting with PRICE counts as a period of an earlier run, so a lasting
    // column must not be given such a name. Counting down keeps the remaining indexes valid.
    for (int i = Grid->Columns().Count() - 1; i >= 0; --i)
        if (Grid->Columns()[i] != avg && Grid->Columns()[i]->FieldName().startsWith(QStringLiteral("PRICE"), Qt::CaseInsensitive))
            Grid->Columns().Delete(i);
    Grid->StopLayout();

    TCrossPricesDatesQuery q;
    q.Prices = EditPrices->currentIndex();
    q.Detail = EditDetail->currentIndex();
    q.DetailStorages = CheckDetailStorages->isChecked();
    q.DetailOrgs = CheckDetailOrgs->isChecked();
    q.Order = EditOrder->currentIndex();
    q.Filter = CrossFilter();
    // The columns must be known before the guarded step below reads them. The avg pointer stays
    // usable there because the deletion loop spared it.
    LastColumns = BuildCrossPricesDatesSQL(q, *Thread);
    // Each period right after the average: the latest stands next to it.
    CrossGuardFields([this, avg] {
        Grid->StartLayout();
        // The index is taken once and not advanced, so each new column pushes the earlier ones to
        // the right: periods 1, 2, 3 end up as 3, 2, 1 after the average.
        const int at = avg->Index();
        for (const TCrossColumn &c : LastColumns)
            AddGridColumnAligned(Grid, c.FieldName(), c.Caption, avg->Width(), at, taRightJustify);
        Grid->StopLayout();
    });
}
