/*
 * Shows the gift rules in one grid and lets the user sort, filter, edit and delete them. The
 * constructor builds the actions, the sort box and the filter box, restores the saved filter and
 * fills the table through Open, which also runs again after a filter change or a stored edit. Edit
 * takes a rule ID, 0 for a new rule, and ends when the rule is saved or the user cancels. The
 * filter is written back to the local settings on destruction.
 */
#include "GoodsGiftsUnit.h"

#include "AppIniFile.h"
#include "DiscountBooks.h"
#include "EditGoodsGiftsUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "GoodsGiftsBook.h"
#include "MemDataSet.h"
#include "RefListColumns.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

namespace {

const TRefListColumns GiftsColumns = {
    {"CODE_GOODS", "Код"},
    {"NAME", "Наименование"},
    {"NAME_GIFT", "Подарок"},
    {"PRICE", "Атрибуты подарка|Цена"},
    {"PERCENT", "Атрибуты подарка|% скидки"},
    {"SUMMARY_COMPENSATION", "Атрибуты подарка|Сумма компенсации"},
    {"DATE_START", "Период акции|Начало"},
    {"DATE_END", "Период акции|Конец"},
    {"ISDISABLED", "Отключено"},
    {"NAME_STORAGE", "Склад"},
    {"QUANTITY_STRING", "Количество|Единиц товара"},
    {"QUANTITY_GIFT_STRING", "Количество|Единиц подарка"},
    {"MULTIPLE_QNT", "Количество|Выдавать кратно"},
};
const char *const KeyOnlyEnabled = "OnlyEnabled";

} // namespace

TGoodsGiftsForm::TGoodsGiftsForm(QWidget *parent)
    : TDiscountBookListForm(parent, QStringLiteral("Подарки в рознице"), discount_books_rights::GiftsEdit)
{
    ActionOpen = addBookAction("ActionOpen", QStringLiteral("Открыть/обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionInsert = addBookAction("ActionInsert", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F6));
    ActionEdit = addBookAction("ActionEdit", QStringLiteral("Редактировать"), QKeySequence(Qt::Key_F2));
    ActionDelete = addBookAction("ActionDelete", QStringLiteral("Удалить запись"), QKeySequence(Qt::Key_Delete));
    auto *top = static_cast<QHBoxLayout *>(TopPanel->layout());
    auto *row = new QHBoxLayout;
    top->insertLayout(1, row);
    addOrderBox(row, QStringLiteral("Сортировка:"), {QStringLiteral("Товар-подарок, склад"), QStringLiteral("Склад, товар-подарок")});
    // Parallel to the captions above: the position in the box picks the index, so position 1 sorts
    // by NAME_STORAGE, then NAME, then NAME_GIFT. Both lists must keep the same order.
    OrderIndexes = {QStringLiteral("NAME;NAME_GIFT;NAME_STORAGE"), QStringLiteral("NAME_STORAGE;NAME;NAME_GIFT")};
    CheckOnlyEnabled = new QCheckBox(QStringLiteral("Только активные"), this);
    CheckOnlyEnabled->setObjectName(QStringLiteral("CheckOnlyEnabled"));
    row->addWidget(CheckOnlyEnabled);
    Root->addWidget(Grid, 1);
    SetRefListColumns(Grid, GiftsColumns, {QStringLiteral("ISDISABLED"), QStringLiteral("MULTIPLE_QNT")});
    paintDisabled(QStringLiteral("ISDISABLED"), 1);
    connectBookActions([this](qint64 ID) { Edit(ID); }, [this] { ActionDeleteExecute(); });
    try {
        // Restored before the toggled handler is connected, so setting the box does not cause a
        // read of its own; Open(0) below does the first one.
        CheckOnlyEnabled->setChecked(GetAppIniFile()->ReadBool(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(KeyOnlyEnabled), false));
        finishCreation();
        // A new sort only changes the index of the rows already loaded, while the filter below is
        // applied by the read itself and needs a new one.
        connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] {
            if (Table->Active())
                Table->SetIndexFieldNames(OrderIndexes.value(EditOrder->currentIndex()));
        });
        connect(CheckOnlyEnabled, &QCheckBox::toggled, this, [this] {
            if (Table->Active())
                Open(0);
        });
        Open(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

TGoodsGiftsForm::~TGoodsGiftsForm()
{
    // An exception leaving a destructor would end the program, so a failed write only loses the
    // setting.
    try {
        GetAppIniFile()->WriteBool(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(KeyOnlyEnabled), CheckOnlyEnabled->isChecked());
    } catch (const Exception &) {
        // the window goes all the same
    }
}

void TGoodsGiftsForm::Open(qint64 ID)
{
    reread(ID, [this] {
        Table->Close();
        ReadGoodsGiftsList(Table, CheckOnlyEnabled->isChecked());
        ShowFlagsAsV(Table, {QStringLiteral("ISDISABLED"), QStringLiteral("MULTIPLE_QNT")});
        for (Field *f : Table->FieldList()) {
            const QString name = f->FieldName().toUpper();
            // The upper-cased name makes the match independent of case. SUMMARY_COMPENSATION
            // contains SUMMA and so gets the two-decimal format.
            if (name.contains(QLatin1String("SUMMA")) || name.contains(QLatin1String("PRICE")))
                f->DisplayFormat = QStringLiteral(",0.00;; ;");
            else if (name.contains(QLatin1String("PERCENT")))
                f->DisplayFormat = QStringLiteral(",0.#;; ;");
        }
    });
}

void TGoodsGiftsForm::Edit(qint64 ID)
{
    TEditGoodsGiftsForm dialog(this);
    try {
        // A rule that cannot be loaded ends the method before the dialog is shown, so an empty
        // dialog can never be saved over an existing ID.
        if (ID != 0)
            dialog.SetGift(LoadGoodsGift(ID), true);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    // The same dialog object is shown again after a failed save, so the user's input is kept for
    // another try.
    while (dialog.exec() == QDialog::Accepted) {
        try {
            const QList<qint64> ids = SaveGoodsGiftRule(ID, dialog.Gift(), dialog.Storages->Checked(), dialog.Storages->AllCount());
            // value(0) gives 0 for an empty list, where indexing would be out of range.
            Open(ids.value(0));
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}

void TGoodsGiftsForm::ActionDeleteExecute()
{
    deleteCurrentRow(QStringLiteral("Удалить запись?"), DeleteGoodsGift, QStringLiteral("Строка удалена"));
}
