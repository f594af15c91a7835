// The four summary sales statement windows: their captions, detail items and grid columns.
#include "OutSummaryGoodsDaysUnit.h"
#include "OutSummaryGoodsInOrgsUnit.h"
#include "OutSummaryGoodsOrgsUnit.h"
#include "OutSummaryGoodsStoragesUnit.h"

#include "DataModule.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "GridColumnHelpers.h"
#include "ServiceRegistry.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// A grid column as plain literals. osuColumns decodes field as Latin-1 and title as UTF-8, so
// Cyrillic text belongs in title alone.
struct OsuColumn
{
    const char *field, *title;
    int width;
};

// The columns from SUMMARY on, shared by the family.
const OsuColumn OsuSums[] = {
    {"SUMMARY", "Сумма|В ценах продажи", 90},           {"SUMMARY_SUP", "Сумма|В ценах закупки", 90},
    {"SUMMARY_MARGIN", "Наценка|Сумма", 80},             {"MARGIN_PERCENT", "Наценка|%", 50},
    {"SUMMARY_OUT", "Надбавка/скидка|Сумма без скидки", 90}, {"SUMMARY_SURCHARGE", "Надбавка/скидка|Сумма", 80},
    {"SURCHARGE_PERCENT", "Надбавка/скидка|%", 50},      {"SUMMARY_NDS", "НДС|В ценах продажи", 80},
    {"SUMMARY_NDS_SUP", "НДС|В ценах закупки", 80},
};

// Taking the array by reference lets the compiler deduce N, so no length has to be kept in step
// with a table; a plain pointer would not compile here. The caller's pos is advanced for each
// column, so successive calls continue the numbering. In the storages window the 4 own columns
// take positions 0 to 3, the 9 shared sums 4 to 12 and the 3 closing columns 13 to 15.
template <size_t N>
void osuColumns(TzvDBGrid *grid, const OsuColumn (&cols)[N], int &pos)
{
    for (const OsuColumn &c : cols)
        AddGridColumn(grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, pos++);
}

} // namespace

TOutSummaryGoodsOrgsForm::TOutSummaryGoodsOrgsForm(QWidget *parent)
    : TOutSummaryFamilyForm(parent, TOutSummaryKind::Buyers, QStringLiteral("Суммарная ведомость реализации по покупателям"),
                            {QStringLiteral("Покупатели"), QStringLiteral("Покупатели и грузополучатели"),
                             QStringLiteral("Покупатели и склады"), QStringLiteral("Покупатели, склады, грузополучатели")},
                            QStringLiteral("Наименование контрагента"))
{
    setObjectName(QStringLiteral("OutSummaryGoodsOrgsForm"));
    // FormCreate is called from the end of this constructor because the base part is complete by
    // then and virtual calls reach this class's overrides. Called from the base constructor, it
    // would not see them.
    FormCreate();
}

void TOutSummaryGoodsOrgsForm::AddColumns()
{
    // The discount and accumulated-sum columns describe a buyer, so they stand here and not in the
    // shared table. These 7 columns take positions 0 to 6 and the shared sums follow from 7.
    static const OsuColumn own[] = {{"ID", "№", 60},
                                    {"NAME", "Контрагент|Наименование", 220},
                                    {"DISCOUNT_PERCENT", "Контрагент|Розн. скидка %", 60},
                                    {"MG_DISCOUNT_PERCENT", "Контрагент|% скидки от суммы наценки", 60},
                                    {"CASH_SUMMARY", "Контрагент|Накоплена сумма", 80},
                                    {"NAME_CONSIGNEE", "Контрагент|Грузополучатель", 150},
                                    {"NAME_STORAGE", "Склад", 150}};
    int pos = 0;
    osuColumns(Grid, own, pos);
    osuColumns(Grid, OsuSums, pos);
}

TOutSummaryGoodsInOrgsForm::TOutSummaryGoodsInOrgsForm(QWidget *parent)
    : TOutSummaryFamilyForm(parent, TOutSummaryKind::Suppliers, QStringLiteral("Суммарная ведомость реализации по поставщикам"),
                            {QStringLiteral("Поставщики"), QStringLiteral("Поставщики и грузоотправители"),
                             QStringLiteral("Поставщики и склады"), QStringLiteral("Поставщики, склады, грузоотправители")},
                            QStringLiteral("Наименование поставщика"))
{
    setObjectName(QStringLiteral("OutSummaryGoodsInOrgsForm"));
    FormCreate();
}

void TOutSummaryGoodsInOrgsForm::AddColumns()
{
    // The 4 columns here take positions 0 to 3, and the shared sums follow from 4.
    static const OsuColumn own[] = {
        {"ID", "№", 60}, {"NAME", "Поставщик", 220}, {"NAME_CONSIGNOR", "Грузоотправитель", 150}, {"NAME_STORAGE", "Склад", 150}};
    int pos = 0;
    osuColumns(Grid, own, pos);
    osuColumns(Grid, OsuSums, pos);
}

// A row per day has no detail variants and no counterparty name, hence the empty list and the null
// string passed to the base.
TOutSummaryGoodsDaysForm::TOutSummaryGoodsDaysForm(QWidget *parent)
    : TOutSummaryFamilyForm(parent, TOutSummaryKind::Days, QStringLiteral("Суммарная ведомость реализации по дням"), {}, QString())
{
    setObjectName(QStringLiteral("OutSummaryGoodsDaysForm"));
    FormCreate();
}

void TOutSummaryGoodsDaysForm::AddColumns()
{
    // With the date as the one column of its own, the shared sums start at position 1.
    static const OsuColumn own[] = {{"DATE_DOC", "Дата", 80}};
    int pos = 0;
    osuColumns(Grid, own, pos);
    osuColumns(Grid, OsuSums, pos);
}

// Starts with a single fixed detail item; the body appends the others from the database. Without a
// data module or a database that step is skipped, and the window is still created with "Склады"
// alone.
TOutSummaryGoodsStoragesForm::TOutSummaryGoodsStoragesForm(QWidget *parent)
    : TOutSummaryFamilyForm(parent, TOutSummaryKind::Storages, QStringLiteral("Суммарная ведомость реализации по складам"),
                            {QStringLiteral("Склады")}, QStringLiteral("Наименование"))
{
    setObjectName(QStringLiteral("OutSummaryGoodsStoragesForm"));
    // One detail item per goods-group category, carrying its ID.
    if (const auto dm = GetService<IDMInterface>(); dm && dm->GetDB()) {
        MemDataSet cats;
        fib::FIBReadQueryDB(&cats, QStringLiteral("select id,name from goods_groups_cat"), {}, dm->GetDB());
        // Filling the list must not notify handlers of a changed selection while the window is
        // still half built, before FormCreate has run.
        CheckDetail->blockSignals(true);
        // The query sets no order, so the position of a category can differ between openings; the
        // ID kept as item data is what identifies it. An apostrophe in the name is doubled because
        // the caption puts the name in single quotes: A'B is shown as 'A''B'.
        for (cats.First(); !cats.Eof(); cats.Next())
            CheckDetail->addItem(QStringLiteral("Склад и категория '") + cats.Fields(1)->AsString().replace(QLatin1Char('\''), QStringLiteral("''"))
                                     + QLatin1Char('\''),
                                 QVariant(cats.Fields(0)->AsLargeInt()));
        CheckDetail->blockSignals(false);
    }
    // Runs after the categories are added, so that the set-up meets the complete detail list.
    FormCreate();
}

void TOutSummaryGoodsStoragesForm::AddColumns()
{
    static const OsuColumn own[] = {{"ID", "№", 60},
                                    {"NAME", "Наименование склада", 200},
                                    {"NAME_GOODS_GROUPS", "Деталиация по группе|Группа", 110},
                                    {"GOODS_GROUPS_MAX_PRICE", "Деталиация по группе|Макс. цена", 60}};
    // These per-storage averages and the forecast are not part of the shared sums, so they are
    // added after them, at the right end of the grid.
    static const OsuColumn tail[] = {{"PRICE_AVG", "Средняя цена", 70},
                                     {"SUMMARY_OUT_PER_DAY", "Вых.Сумма|В день", 80},
                                     {"SUMMARY_FORECAST_OF_MONTH", "Вых.Сумма|Прогноз на 30 дней", 90}};
    int pos = 0;
    osuColumns(Grid, own, pos);
    osuColumns(Grid, OsuSums, pos);
    osuColumns(Grid, tail, pos);
}
