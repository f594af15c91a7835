#include "FixedPricesUnit.h"

#include "DiscountBooks.h"
#include "EditFixedPricesUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "FixedPricesBook.h"
#include "MemDataSet.h"
#include "RefListColumns.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>

namespace {

const TRefListColumns FixedPricesColumns = {
    {"CODE", "Симв.код товара"}, {"NAME", "Наименование"}, {"NAME_STORAGE", "Склад"}, {"FIXEDPRICE", "Фикс.цена"},
    {"NAME_DB_USER", "Пользователь"},
};

} // namespace

TFixedPricesForm::TFixedPricesForm(QWidget *parent)
    : TDiscountBookListForm(parent, QStringLiteral("Фиксированные цены"), discount_books_rights::FixedPricesEdit)
{
    ActionOpen = addBookAction("ActionOpen", QStringLiteral("Открыть/обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionInsert = addBookAction("ActionInsert", QStringLiteral("Добавить отдельный товарный код"), QKeySequence(Qt::Key_Insert),
                                 QKeySequence(Qt::Key_F6));
    ActionEdit = addBookAction("ActionEdit", QStringLiteral("Редактировать цену"), QKeySequence(Qt::Key_F2));
    ActionDelete = addBookAction("ActionDelete", QStringLiteral("Удалить запись"), QKeySequence(Qt::Key_Delete));
    auto *top = static_cast<QHBoxLayout *>(TopPanel->layout());
    auto *sortRow = new QHBoxLayout;
    top->insertLayout(1, sortRow);
    addOrderBox(sortRow, QStringLiteral("Сортировка:"), {QStringLiteral("Товар, склад"), QStringLiteral("Склад, товар")});
    OrderIndexes = {QStringLiteral("NAME;NAME_STORAGE"), QStringLiteral("NAME_STORAGE;NAME")};
    SetRefListColumns(Grid, FixedPricesColumns);
    Root->addWidget(Grid, 1);
    Grid->OnDblClick = [this] {
        if (ActionEdit->isEnabled())
            ActionEdit->trigger();
    };
    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionInsert, &QAction::triggered, this, [this] { Edit(0); });
    connect(ActionEdit, &QAction::triggered, this, [this] { Edit(CurrentID()); });
    connect(ActionDelete, &QAction::triggered, this, &TFixedPricesForm::ActionDeleteExecute);
    try {
        finishCreation();
        connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { Open(0); });
        Open(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

void TFixedPricesForm::Open(qint64 ID)
{
    reread(ID, [this] {
        ReadFixedPricesList(Table);
        if (Field *f = Table->FindField(QStringLiteral("FIXEDPRICE")))
            f->DisplayFormat = QStringLiteral(",0.00#####");
    });
}

void TFixedPricesForm::Edit(qint64 ID)
{
    TEditFixedPricesForm dialog(this);
    TFixedPriceValues start;
    if (ID != 0 && Table->Locate(QStringLiteral("ID"), Variant(ID))) {
        auto id = [this](const char *name) {
            const Field *f = Table->FindField(QString::fromLatin1(name));
            return f && !f->IsNull() ? f->AsLargeInt() : 0;
        };
        start.ID = ID;
        start.Storage = id("ID_STORAGE");
        start.Goods = id("ID_GOODS");
        start.Group = id("ID_GOODS_GROUPS");
        start.Price = Table->FieldByName(QStringLiteral("FIXEDPRICE"))->Value().toCurrency();
    }
    dialog.SetValues(start);
    while (dialog.exec() == QDialog::Accepted) {
        try {
            TFixedPriceValues v = dialog.Values();
            v.ID = start.ID;
            const QList<qint64> storages = dialog.Storages->Checked();
            const QString warning = CheckFixedPriceEdit(v, int(storages.size()));
            if (!warning.isEmpty()) {
                CreateHintW(warning);
                continue;
            }
            const TFixedPriceSaveResult saved = v.ID ? SaveExistingFixedPrice(v) : SaveNewFixedPrices(v, storages);
            if (!saved.Warning.isEmpty()) {
                CreateHintW(saved.Warning);
                continue;
            }
            Open(v.ID ? v.ID : 0);
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}

void TFixedPricesForm::ActionDeleteExecute()
{
    const qint64 id = CurrentID();
    if (id == 0 || GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    try {
        DeleteFixedPrice(id);
        Table->Delete();
        updateStatus();
        CreateHintI(QStringLiteral("Строка удалена"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
