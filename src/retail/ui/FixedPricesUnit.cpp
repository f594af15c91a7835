/*
 * Shows the fixed-price rules in a grid and runs the commands that add, change and delete them.
 * Open rereads the table and is what the constructor, a change of sort order and a finished save
 * all end in. Edit takes its starting values from a row of that table, keeps one editor dialog
 * going until a save succeeds or the user cancels, and leaves the checks and the writing to the
 * book functions.
 */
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
    // The index lists stand in the same order as the captions of the sort box: item 0, "Товар,
    // склад", goes with NAME;NAME_STORAGE.
    OrderIndexes = {QStringLiteral("NAME;NAME_STORAGE"), QStringLiteral("NAME_STORAGE;NAME")};
    SetRefListColumns(Grid, FixedPricesColumns);
    Root->addWidget(Grid, 1);
    connectBookActions([this](qint64 ID) { Edit(ID); }, [this] { ActionDeleteExecute(); });
    try {
        finishCreation();
        // Connected only after finishCreation, so an order index set during creation does not
        // start a read; the first read is the explicit Open(0).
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
    // An ID that is not in the table leaves start at its defaults, so the editor then opens just
    // as it does for Edit(0).
    if (ID != 0 && Table->Locate(QStringLiteral("ID"), Variant(ID))) {
        start.ID = ID;
        start.Storage = BookID(*Table, "ID_STORAGE");
        start.Goods = BookID(*Table, "ID_GOODS");
        start.Group = BookID(*Table, "ID_GOODS_GROUPS");
        start.Price = BookMoney(*Table, "FIXEDPRICE");
    }
    dialog.SetValues(start);
    while (dialog.exec() == QDialog::Accepted) {
        try {
            TFixedPriceValues v = dialog.Values();
            // The ID comes from the row the editor was opened on, not from the dialog; it decides
            // below between changing a rule and adding new ones.
            v.ID = start.ID;
            const QList<qint64> storages = dialog.Storages->Checked();
            const QString warning = CheckFixedPriceEdit(v, int(storages.size()));
            if (!warning.isEmpty()) {
                CreateHintW(warning);
                continue;
            }
            // A changed rule is saved without the checked storages; they are passed on only when
            // adding. A warning in the result keeps the editor open just as a failed check does.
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
    deleteCurrentRow(QStringLiteral("Удалить запись?"), DeleteFixedPrice, QStringLiteral("Строка удалена"));
}
