/*
 * Shows barcodes that were not recognised and lets the user assign goods to them. FItems is the
 * real data; Table is only a display copy that fill() rebuilds from it after each change. Choosing
 * goods goes from FindGoods to SetGoods(), which finds the item through the row's IDX, updates it
 * from the database and calls fill() again. Saving only closes the dialog as accepted and writes
 * nothing to the database itself.
 */
#include "GetBadBCUnit.h"

#include "DMQueries.h"
#include "Rational.h"
#include "DataSource.h"
#include "FindCodeUnit.h"
#include "GridColumnHelpers.h"
#include "UiPort.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

// lists is kept as a pointer and used later by SetGoods() for prices, so it has to outlive the
// dialog. The items are taken over by value.
TGetBadBCForm::TGetBadBCForm(TInventoryBarcodes *lists, std::vector<UnidentifiedBarcode> items, QWidget *parent)
    : QDialog(parent), FLists(lists), FItems(std::move(items))
{
    setObjectName(QStringLiteral("GetBadBCForm"));
    setWindowTitle(QStringLiteral("Просмотр неопознанных штрих-кодов"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    ActionChoose = bar->addAction(QStringLiteral("Выбрать товар"));
    ActionChoose->setObjectName(QStringLiteral("ActionChoose"));
    ActionChoose->setShortcut(Qt::Key_F2);
    ActionSave = bar->addAction(QStringLiteral("Сохранить данные"));
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    layout->addWidget(bar);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    const char *const cols[][2] = {{"BARCODE", "Штрих-код"}, {"NAME", "Наименование"}, {"CODE", "Код симв."},
                                   {"ID_GOODS", "Код товара"}, {"PRICE", "Ориент. цена"}, {"AMOUNT_STRING", "Остаток"}};
    int pos = 0;
    for (const auto &c : cols)
        AddGridColumn(Grid, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]), pos == 1 ? 240 : 90, pos), ++pos;
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);
    // A replaceable function that returns the chosen goods ID, with 0 for no choice. The 1
    // compared with exec() is QDialog::Accepted.
    FindGoods = [this]() -> qint64 {
        TFindCodeForm find(nullptr, this);
        find.SetCurrName(QString());
        if (find.exec() != 1)
            return 0;
        return find.ID().toLongLong();
    };
    connect(ActionChoose, &QAction::triggered, this, [this] {
        if (!Table.Active() || Table.IsEmpty())
            return;
        if (const qint64 id = FindGoods ? FindGoods() : 0)
            SetGoods(id);
    });
    connect(ActionSave, &QAction::triggered, this, [this] {
        // An item counts as matched only with both an ID and a name. With no items the flag stays
        // true and no question is asked.
        bool all = true;
        for (const UnidentifiedBarcode &u : FItems)
            all = all && u.IDGoods != 0 && !u.Name.isEmpty();
        if (!all && GetConfirm(QStringLiteral("Не все коды согласованы.\rОни будут пропущены.\rПродолжить?")) != mrConfirmOk)
            return;
        accept();
    });
    fill();
    resize(760, 400);
}

// Table is a member and is destroyed before the child FDS, so the link is cut here.
TGetBadBCForm::~TGetBadBCForm() { FDS->SetDataSet(nullptr); }

void TGetBadBCForm::fill()
{
    // Remembers the row number, so the user stays on the same line after an assignment; the first
    // call starts at 1.
    const int at = Table.Active() ? Table.RecNo() : 1;
    FieldDefs defs;
    // Position in FItems, which leads from a row back to its item. It has no grid column.
    defs.Add(QStringLiteral("IDX"), ftInteger);
    defs.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    defs.Add(QStringLiteral("BARCODE"), ftString, 50);
    defs.Add(QStringLiteral("NAME"), ftString, 200);
    defs.Add(QStringLiteral("CODE"), ftString, 30);
    defs.Add(QStringLiteral("AMOUNT"), ftLargeint);
    defs.Add(QStringLiteral("PRICE"), ftCurrency);
    defs.Add(QStringLiteral("AMOUNT_DNMR"), ftInteger);
    defs.Add(QStringLiteral("AMOUNT_STRING"), ftString, 50);
    std::vector<std::vector<Variant>> rows;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TRational a = FItems[i].Amount;
        // The values must follow the order of defs. Unassigned goods are stored as null, not 0,
        // and an amount of 5/2 becomes 5 in AMOUNT and 2 in AMOUNT_DNMR.
        rows.push_back({Variant(int(i)), FItems[i].IDGoods ? Variant(FItems[i].IDGoods) : Variant::null(), Variant(FItems[i].Barcode),
                        Variant(FItems[i].Name), Variant(FItems[i].Code), Variant(a.Numerator), FItems[i].Price,
                        Variant(int(a.Denominator)), Variant(RationalToString(a, true))});
    }
    FDS->SetDataSet(nullptr);
    Table.Close();
    Table.AssignData(defs, std::move(rows));
    FDS->SetDataSet(&Table);
    if (at > 0 && at <= Table.RecordCount())
        Table.SetRecNo(at);
}

void TGetBadBCForm::SetGoods(qint64 idGoods)
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    // The reference stays valid through fill(), which reads FItems without resizing it.
    UnidentifiedBarcode &u = FItems[size_t(Table.FieldByName(QStringLiteral("IDX"))->AsInteger())];
    const fb::VarArr g = uib::UIBQueryValuesDB(QStringLiteral("select code, name from goods where id = :id"), {Variant(idGoods)},
                                               DMDB());
    // An ID missing from goods leaves the item as it was.
    if (g.empty())
        return;
    u.IDGoods = idGoods;
    u.Code = g[0].toString();
    u.Name = g[1].toString();
    u.Price = FLists->GoodsPrice(idGoods, false);
    fill();
}
