/*
 * Serves receipts and issues with one body of code, where FDir picks the captions and the
 * consignor or consignee fields. The constructor lays down the lasting columns and the controls;
 * BuildCrossQuery() then adjusts the detail columns for each run, has the SQL built and puts the
 * same period columns into the main and totals grids. Sorting is left to ApplySort(), which works
 * on the result and not in the query.
 */
#include "CrossOrgsAndDatesBase.h"

#include "CrossReportQueries.h"
#include "GridColumnHelpers.h"
#include "RadioGroup.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// Both names share the SUMMARY prefix with the period fields, so placePeriods() has to exempt them
// by name.
const QString OrgsRowTotal = QStringLiteral("SUMMARYALL");
const QString OrgsAverage = QStringLiteral("SUMMARYAVG");

// The columns of the totals figures, in both grids.
void addFigures(TzvDBGrid *g)
{
    AddGridColumnAligned(g, OrgsRowTotal, QStringLiteral("Итого"), 108, -1, taRightJustify);
    AddGridColumnAligned(g, OrgsAverage, QStringLiteral("Сумма средняя"), 98, -1, taRightJustify);
    AddGridColumnAligned(g, QStringLiteral("PERCENT_PRIOR"), QStringLiteral("Последняя сумма|% роста от предыдущей"), 85, -1, taCenter);
    AddGridColumnAligned(g, QStringLiteral("PERCENT_AVG"), QStringLiteral("Последняя сумма|% роста от средней"), 71, -1, taCenter);
}

// The period columns right after SUMMARYALL, in time order; earlier ones go.
void placePeriods(TzvDBGrid *g, const std::vector<TCrossColumn> &cols)
{
    g->StartLayout();
    TzvColumn *all = FindGridColumn(g, OrgsRowTotal);
    // The total column is the anchor and gives the periods their width, so it is put back if the
    // grid has lost it.
    if (!all)
        all = AddGridColumnAligned(g, OrgsRowTotal, QStringLiteral("ИТОГО"), 64, -1, taRightJustify);
    for (int i = g->Columns().Count() - 1; i >= 0; --i) {
        const QString f = g->Columns()[i]->FieldName().toUpper();
        // Any other SUMMARY field is taken for a period of an earlier run. The name was put in
        // upper case first, so the case of the field name does not matter.
        if (f.startsWith(QStringLiteral("SUMMARY")) && f != OrgsRowTotal && f != OrgsAverage)
            g->Columns().Delete(i);
    }
    // The position is looked up after the deletions, which may have shifted it. It then advances
    // with each column to keep time order: with the total at 4, three periods land at 5, 6 and 7.
    int at = FindGridColumnIndex(g, OrgsRowTotal);
    const int width = all->Width();
    for (const TCrossColumn &c : cols)
        AddGridColumnAligned(g, c.FieldName(), c.Caption, width, at++, taRightJustify);
    g->StopLayout();
}

} // namespace

// FormCreate() is left to the derived constructor, which first sets its own object name.
TCrossOrgsAndDatesBase::TCrossOrgsAndDatesBase(QWidget *parent, const QString &Caption, TCrossDirection Dir, const QString &PrintGroup)
    : TCrossReportForm(parent, Caption), FDir(Dir)
{
    const bool in = Dir == TCrossDirection::In;
    const QString party = in ? QStringLiteral("Контрагент (поставщик)|") : QStringLiteral("Контрагент (покупатель)|");
    AddGridColumnAligned(Grid, QStringLiteral("ID_ORGS"), QStringLiteral("№"), 48, -1, taCenter);
    AddGridColumn(Grid, QStringLiteral("NAME_ORG"), party + QStringLiteral("Наименование"), 198, -1);
    AddGridColumn(Grid, QStringLiteral("NAME_PARENT_ORG"), party + QStringLiteral("Головное предприятие"), 117, -1);
    AddGridColumn(Grid, QStringLiteral("NAME_ORG_CITY"), party + QStringLiteral("Город"), 67, -1);
    addFigures(Grid);
    Grid->SetFixedCols(2);
    addFigures(GridSum);

    EditDetail = AddCombo("EditDetail", CrossPeriodItems(), QStringLiteral("- детализация диапазонов дат"));
    EditPrices = AddCombo("EditPrices", CrossPriceItems(), QStringLiteral("- выбор цены"));
    EditOrder = AddCombo("EditOrder", {QStringLiteral("Контрагент"), QStringLiteral("Суммы итого (-)")}, QStringLiteral("- сортировка"));
    AddCommonRow(new QLabel(QStringLiteral("Детализация по строкам: "), PanelCommon), QString());
    // One member stands for either box; the object name and caption tell the directions apart.
    EditDetailNameParty = in ? AddCheck("EditDetailNameConsignor", QStringLiteral("Детализация по грузоотправителю"))
                             : AddCheck("EditDetailNameConsignee", QStringLiteral("Детализация по грузополучателю"));
    EditDetailNameSubAgent = AddCheck("EditDetailNameSubAgent", QStringLiteral("Детализация по агентам"));
    RGSubAgentType = new RadioGroup(PanelCommon);
    RGSubAgentType->setObjectName(QStringLiteral("RGSubAgentType"));
    RGSubAgentType->setTitle(QStringLiteral(" Поле \"Агент\": "));
    const QString whose = in ? QStringLiteral(" в справочнике контрагентов для поставщика") : QStringLiteral(" в справочнике контрагентов для покупателя");
    // The index of the chosen item goes into the query as AgentType, so the order of these items
    // is part of the contract with the SQL builder.
    RGSubAgentType->SetItems({QStringLiteral("По фактическому полю в накладной"),
                              QStringLiteral("По полю \"Агент по-умолчанию\"") + whose,
                              QStringLiteral("По полю \"Агент по-умолчанию\"") + (in ? QStringLiteral(" для грузоотправителя") : QStringLiteral(" для грузополучателя"))});
    RGSubAgentType->SetItemIndex(0);
    AddCommonRow(RGSubAgentType, QString(), 4);
    Keep(RGSubAgentType, Variant(0));
    RepoManager->GroupName = PrintGroup;
}

void TCrossOrgsAndDatesBase::BuildCrossQuery(TDBThread *Thread)
{
    const bool in = FDir == TCrossDirection::In;
    // The detail columns after the counterparty's own.
    Grid->StartLayout();
    // Finds the rightmost of the counterparty's own columns still in the grid. With all four in
    // their first order, NAME_ORG_CITY at 3 decides; a missing one gives a negative index and
    // never wins.
    int position = 0;
    for (const char *f : {"NAME_ORG_CITY", "NAME_PARENT_ORG", "NAME_ORG", "ID_ORGS"})
        position = std::max(position, FindGridColumnIndex(Grid, QString::fromLatin1(f)));
    const bool party = EditDetailNameParty->isChecked();
    // One tick governs both the party's name and its city, so the two columns come and go
    // together.
    ToggleColumn(Grid, party, in ? QStringLiteral("NAME_CONSIGNOR") : QStringLiteral("NAME_CONSIGNEE"),
                 in ? QStringLiteral("Грузоотправитель|Наименование") : QStringLiteral("Грузополучатель|Наименование"), 150, position, true);
    ToggleColumn(Grid, party, in ? QStringLiteral("NAME_CONSIGNOR_CITY") : QStringLiteral("NAME_CONSIGNEE_CITY"),
                 in ? QStringLiteral("Грузоотправитель|Город") : QStringLiteral("Грузополучатель|Город"), 150, position, true);
    ToggleColumn(Grid, EditDetailNameSubAgent->isChecked(), QStringLiteral("NAME_AGENT"), QStringLiteral("Менеджер/Агент"), 150, position,
                 false);
    Grid->StopLayout();

    TCrossOrgsDatesQuery q;
    q.Dir = FDir;
    q.Prices = EditPrices->currentIndex();
    q.Detail = EditDetail->currentIndex();
    q.DetailParty = party;
    q.DetailAgent = EditDetailNameSubAgent->isChecked();
    q.AgentType = RGSubAgentType->ItemIndex();
    q.Filter = CrossFilter();
    // Switched off whatever CrossFilter() returned, so this report's query never claims a storage
    // edit.
    q.Filter.HasStorageEdit = false;
    // The builder needs a TCrossDBThread and also receives the totals data set. Its column list
    // must be stored before the guarded step, which reads LastColumns.
    LastColumns = BuildCrossOrgsDatesSQL(q, *static_cast<TCrossDBThread *>(Thread), CDSSummary);
    // Both grids get the same list, so each period's total has a column of its own in GridSum.
    CrossGuardFields([this] {
        placePeriods(Grid, LastColumns);
        placePeriods(GridSum, LastColumns);
    });
}

// Only item 1 of the list asks for the order by totals; any other index, also -1 for no choice,
// passes false along with NAME_ORG.
void TCrossOrgsAndDatesBase::ApplySort() { CrossSortResult(CDS, EditOrder->currentIndex() == 1, QStringLiteral("NAME_ORG")); }
