/*
 * Shows the list of discount codes and lets the user filter, sort, edit, delete and print it. The
 * constructor adds the actions, the order box and the storage filter, sets up the grid and then
 * opens the list. Changes of filter and order, and a saved edit, all come back to Open, which
 * reads the table again through the base class's reread. Errors from creation and reading end as
 * hints, so the window stays usable.
 */
#include "CashDiscountsByBarcodesUnit.h"

#include "DiscountBarcodesBook.h"
#include "DiscountBooks.h"
#include "EditDiscountsByBarcodesUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "RefListColumns.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>

namespace {

const TRefListColumns BarcodesColumns = {
    {"ID", "ID"},
    {"BARCODE", "Штрихкод"},
    {"NAME_STORAGE", "Склад"},
    {"PERCENT", "% надб/скидки (+/-)"},
    {"DATE_FROM", "Дата начала действия"},
    {"DATE_TO", "Дата окончания действия"},
    {"ISENABLED", "Активно"},
    {"PERCENT_ISLIVENEED", "Процент (ЖНВЛС)"},
    {"PERCENT_MG", "Процент от наценки"},
    {"PERCENT_MG_ISLIVENEED", "Процент от наценки (ЖНВЛС)"},
};

} // namespace

TCashDiscountsByBarcodesForm::TCashDiscountsByBarcodesForm(QWidget *parent)
    : TDiscountBookListForm(parent, QStringLiteral("Розница: общие скидки в чеке, набираемые по штрихкоду"), discount_books_rights::BarcodesEdit)
{
    ActionOpen = addBookAction("ActionOpen", QStringLiteral("Открыть/обновить информацию"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionEdit = addBookAction("ActionEdit", QStringLiteral("Редактировать строку в выделенной таблице"), QKeySequence(Qt::Key_F2));
    ActionInsert = addBookAction("ActionInsert", QStringLiteral("Добавить элемент в выделенной таблице"), QKeySequence(Qt::Key_Insert));
    ActionDelete = addBookAction("ActionDelete", QStringLiteral("Удалить элемент из выделенной таблицы"), QKeySequence(Qt::Key_Delete));
    ActionPrint = addBookAction("ActionPrint", QStringLiteral("Печать"), QKeySequence(Qt::Key_F4));
    // The cast is unchecked: the top panel must already have a horizontal layout. The filter row
    // goes in at position 1, after its first item.
    auto *top = static_cast<QHBoxLayout *>(TopPanel->layout());
    auto *row = new QHBoxLayout;
    top->insertLayout(1, row);
    addOrderBox(row, QStringLiteral("- сортировка"), {QStringLiteral("Штрихкод"), QStringLiteral("Склад")});
    auto *sf = new QFormLayout;
    row->addLayout(sf);
    EditStorage = AddBookRef(this, sf, "EditStorage", QStringLiteral("- склад"), RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                             [this](QObject *) {
                                 // A storage set before the table is first opened causes no
                                 // reading; the first Open picks it up anyway.
                                 if (Table->Active())
                                     Open(0);
                             });
    EditStorage->setToolTip(QStringLiteral("Фильтр по складу"));
    Root->addWidget(Grid, 1);
    SetRefListColumns(Grid, BarcodesColumns, {QStringLiteral("ISENABLED")});
    paintDisabled(QStringLiteral("ISENABLED"), 0);
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Общие скидки в чеках по штрихкодам");

    connectBookActions([this](qint64 ID) { Edit(ID); }, [this] { ActionDeleteExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] {
        RepoManager->SetDataSet(Table);
        RepoManager->Execute(0);
    });
    try {
        finishCreation();
        // Connected only after finishCreation, so an order index changed during creation does not
        // read the list; the single Open(0) below does.
        connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { Open(0); });
        Open(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

void TCashDiscountsByBarcodesForm::Open(qint64 ID)
{
    try {
        reread(ID, [this] {
            const qint64 storage = BookRefID(EditStorage);
            // A chosen storage filters by its ID and the text is left out; with ID 0 the typed
            // text is passed instead. The combo index is cast straight to the order type, so the
            // captions given to addOrderBox must stay in the order of that enumeration.
            ReadDiscountBarcodesList(Table, storage, storage ? QString() : EditStorage->text(), TDiscountBarcodesOrder(EditOrder->currentIndex()));
            ShowFlagsAsV(Table, {QStringLiteral("ISENABLED")});
        });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие данных"));
    }
}

void TCashDiscountsByBarcodesForm::Edit(qint64 ID)
{
    // A result of 0 leaves the list as it is; any other ID is handed to Open, so the new values
    // are read.
    const qint64 saved = SaveDiscountByBarcodeDialog(ID, this);
    if (saved != 0)
        Open(saved);
}

void TCashDiscountsByBarcodesForm::ActionDeleteExecute()
{
    deleteCurrentRow(QStringLiteral("Вы хотите удалить запись"), DeleteDiscountByBarcode, QString());
}
