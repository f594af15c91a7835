/*
 * Builds the page for ЖНВЛС markups: a grid of percent bands held in a memory table, two percents
 * for the narcotic group, and combos for the formula and price priority. Loading fills the table
 * from the database store, and saving writes it back before the single values. After a save the
 * stock service is told to refresh its bands. The page owns the table, while grid and data source
 * are its children, which decides the order of teardown.
 */
#include "ParamsFrameDocsInvoicesInPricesFirstIsLiveneedUnit.h"

#include "DM.h"
#include "StockService.h"
#include "DataSource.h"
#include "GNVLSPercentTable.h"
#include "MemDataSet.h"
#include "zvDBGridControl.h"

TParamsFrameDocsInvoicesInPricesFirstIsLveneed::TParamsFrameDocsInvoicesInPricesFirstIsLveneed(QWidget *Owner)
    : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesInPricesFirstIsLveneed"));
    QCheckBox *enabled = AddCheck(QStringLiteral("CheckIsLiveNeedPercEnabled"), QStringLiteral("Включить отдельный учет ЖНВЛС"));
    QCheckBox *whs = AddCheck(QStringLiteral("CheckIsLiveNeedPercWHSStorages"),
                              QStringLiteral("Склады, помеченные как оптовые - макс.% брать из колонки  \"%нац. "
                                             "опт.звена\""));
    TzvDBGrid *grid = AddGrid(QStringLiteral("GridGNVLS"), QStringLiteral("Таблица процентов для ЖНВЛС"));
    // Created without a parent, so the destructor must delete it.
    FTable = new MemDataSet();
    // The columns are defined before the source and grid are attached, so the grid meets a table
    // that already has its fields.
    gnvls::DefineTable(*FTable);
    auto *source = new DataSource(this, FTable);
    grid->SetDataSource(source);
    AddGroup(QStringLiteral("Наркотические и психотропные ЖНВЛС:"));
    QLineEdit *opt = AddIntEdit(QStringLiteral("EditIsLiveneedNarcoticPercentOpt"), QStringLiteral("% Опт:"));
    QLineEdit *retail = AddIntEdit(QStringLiteral("EditIsLiveneedNarcoticPercent"), QStringLiteral("% Розн:"));
    // Positions match the numbers in the captions. With ЦЗ 100, ЦП 80, ЦР 70 and 10%, caption 0
    // gives 108 and caption 1 gives 107.
    QComboBox *formula = AddCombo(QStringLiteral("CheckFirstPercentFormulaGNVLS"),
                                  QStringLiteral("Формула расчета наценки от производителя для ЖНВЛС:"),
                                  {QStringLiteral("0) ЦЗ +  ЦП * %нац"), QStringLiteral("1) ЦЗ +  мин(ЦП,ЦР) * %нац"),
                                   QStringLiteral("2) ЦП * (1 +  %нац)"), QStringLiteral("3) мин(ЦП,ЦР) * ( 1 + %нац)"),
                                   QStringLiteral("4) мин(ЦП, ЦЗ)+min(ЦП,ЦР)*%нац"),
                                   QStringLiteral("5) ЦЗ +  мин(ЦП,ЦР,ЦЗ) * %нац")});
    SetHint(formula, FormulaHint());
    // Here the captions count from 1 but combo positions from 0, so "1) ЦРНП, ЦРС" is index 0.
    QComboBox *priority = AddCombo(QStringLiteral("CheckMaxOutPriceFromReestrPriority"),
                                   QStringLiteral("Расчет максимальной цены \r\nот цены реестра, приоритеты:"),
                                   {QStringLiteral("1) ЦРНП, ЦРС"), QStringLiteral("2) ЦРС,ЦРНП")});
    SetHint(priority, QStringLiteral("Приоритет выбора цен реестра в расчете \r\nмаксимальной цены от цены "
                                     "реестра\r\nРасшифровка:\r\nЦРНП - цена реестра в накладной поставщика\r\nЦРС - цена "
                                     "реестра справочника\r\n"));

    // The table is written first, then the other values.
    MemDataSet *table = FTable;
    // The whole table is bound as one section. Emptying it before the load keeps a repeated load
    // from adding to old rows. The lambdas hold the table pointer, which stays valid until the
    // page is destroyed.
    BindSection(
        grid, TParamsStorage::RawSection, true, gnvls::kSection,
        [table] {
            table->EmptyDataSet();
            gnvls::Load(*ParamsDBIniStore(), *table);
        },
        [table] { gnvls::Save(*ParamsDBIniStore(), *table); });
    BindIndex(formula, PARAMS_DB(FirstPercentFormulaGNVLS));
    BindCheck(enabled, PARAMS_DB(IsLiveNeedPercEnabled));
    BindCheck(whs, PARAMS_DB(IsLiveNeedPercWHSStorages));
    BindIntEdit(opt, PARAMS_DB(IsLiveneedNarcoticPercentOpt));
    BindIntEdit(retail, PARAMS_DB(IsLiveneedNarcoticPercent));
    BindIndex(priority, PARAMS_DB(MaxOutPriceFromRegistryPriority));
}

TParamsFrameDocsInvoicesInPricesFirstIsLveneed::~TParamsFrameDocsInvoicesInPricesFirstIsLveneed()
{
    // The children still exist here, since Qt deletes them after this body, so the grid is
    // detached before its table goes.
    if (auto *grid = findChild<TzvDBGrid *>(QStringLiteral("GridGNVLS")))
        grid->SetDataSource(nullptr);
    delete FTable;
}

void TParamsFrameDocsInvoicesInPricesFirstIsLveneed::Save()
{
    // The base save must come first so that the refresh follows the write. Without a data module
    // the refresh is skipped, yet the values are already stored.
    TParamsFrameDocsBase::Save();
    // The bands take effect at once.
    if (TDM *dm = DM())
        dm->Stock().UpdateGNVLS();
}
