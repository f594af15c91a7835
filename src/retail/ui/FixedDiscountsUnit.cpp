/*
 * Shows the list of fixed surcharges and discounts and lets the user filter, sort, mark, edit and
 * delete its rows. The constructor builds four pages, connects the actions and runs the first
 * read. Open() is the common path for refreshing: it either refreshes one row or rereads the list
 * using the checks in the storage and group trees. Edit() runs the dialog and then calls Open(),
 * while deletion works on the marked rows, or on the current one when none is marked. Marks are
 * kept in Selection under the row ID written as a decimal string.
 */
#include "FixedDiscountsUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "CompHelpersUi.h"
#include "DM.h"
#include "DiscountBookNeeds.h"
#include "DiscountBooks.h"
#include "EditFixedDiscountsUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "FixedDiscountsBook.h"
#include "MemDataSet.h"
#include "RefListColumns.h"
#include "SelectionRowsHelper.h"
#include "TreeViewHelperRef.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Each entry pairs a dataset field with its caption, whose parts run from the outer heading to the
// column itself: DISCOUNT is "%" under "Фикс. надбавка/скидка" under "Действие". The field names
// must match those of the list that is read into Table.
const TRefListColumns FixedDiscountsColumns = {
    {"NAME", "Условия активации|Наименование"},
    {"NAME_STORAGE", "Условия активации|Склад"},
    {"CODE_DOC_REASONS", "Действие|Чек розницы|Основание|Симв. код"},
    {"NAME_DOC_REASONS", "Действие|Чек розницы|Основание|Наименование"},
    {"SECTION", "Действие|Чек розницы|Отдел"},
    {"DISCOUNT", "Действие|Фикс. надбавка/скидка|%"},
    {"DISCOUNT_SUMMARY", "Действие|Фикс. надбавка/скидка|Сумма"},
    {"BARCODE", "Условия активации|Штрихкод"},
    {"FIRST_DATE", "Условия активации|Период действия|Начало"},
    {"LAST_DATE", "Условия активации|Период действия|Окончание"},
    {"CODE_DOC_REASONS_IN", "Условия активации|Основание прихода|Симв. код"},
    {"NAME_DOC_REASONS_IN", "Условия активации|Основание прихода|Наименование"},
    {"FIRST_SHELF_LIFE", "Условия активации|Срок|Начало"},
    {"LAST_SHELF_LIFE", "Условия активации|Срок|Окончание"},
    {"FIRST_DATE_IN", "Условия активации|Дата прихода|Начало"},
    {"LAST_DATE_IN", "Условия активации|Дата прихода|Окончание"},
    {"TIME_START", "Условия активации|Время активности|Начало"},
    {"TIME_END", "Условия активации|Время активности|Окончание"},
    {"CODE_DOC_REASONS_OUT", "Условия активации|Основание в расходной накладной|Симв. код"},
    {"NAME_DOC_REASONS_OUT", "Условия активации|Основание в расходной накладной|Наименование"},
    {"DR_DSC_OFF", "Условия активации|Неактивно|На дисконтных программах"},
    {"DISABLED_IN_CASHFORM", "Условия активации|Неактивно|В чеках розницы"},
    {"DISABLED_WITH_MARKS", "Условия активации|Неактивно|На товарах с марками"},
};
// Used both when the columns are set up and after each reread by ShowFlagsAsV(), so a new flag
// column has to be added here as well as to the table above.
const QStringList FixedDiscountsFlags = {QStringLiteral("DR_DSC_OFF"), QStringLiteral("DISABLED_IN_CASHFORM"), QStringLiteral("DISABLED_WITH_MARKS")};

} // namespace

// Creation order matters: the grid and both trees must exist before the selection helper and
// filters that wrap them, and the filters before the first Open(0), which reads their checks.
TFixedDiscountsForm::TFixedDiscountsForm(QWidget *parent)
    : TDiscountBookListForm(parent, QStringLiteral("Фиксированные надбавки/скидки"), discount_books_rights::FixedDiscountsEdit)
{
    ActionOpen = addBookAction("ActionOpen", QStringLiteral("Открыть/обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionInsert = addBookAction("ActionInsert", QStringLiteral("Добавить отдельный товарный код"), QKeySequence(Qt::Key_Insert),
                                 QKeySequence(Qt::Key_F6));
    ActionInsert->setIconText(QStringLiteral("Добавить"));
    ActionEdit = addBookAction("ActionEdit", QStringLiteral("Редактировать цену"), QKeySequence(Qt::Key_F2));
    ActionDelete = addBookAction("ActionDelete", QStringLiteral("Удалить запись"), QKeySequence(Qt::Key_Delete));
    ActionSelect = addBookAction("ActionSelect", QStringLiteral("Выделить позицию"), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Pages behind flat buttons.
    auto *buttons = new QHBoxLayout;
    Root->addLayout(buttons);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto *group = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("Данные"), QStringLiteral("Настройки"), QStringLiteral("Склады"), QStringLiteral("Товарные группы")};
    // The button id is also the page index, so the captions must stay in the order in which the
    // pages are added below: grid 0, settings 1, storages 2, groups 3.
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("BtnPage%1").arg(i));
        b->setText(captions[i]);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setChecked(i == 0);
        group->addButton(b, i);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    connect(group, &QButtonGroup::idClicked, Pages, &QStackedWidget::setCurrentIndex);
    // The reverse link keeps the buttons right when the page is changed from code, as Open() does.
    // It cannot loop, because setChecked() does not emit idClicked.
    connect(Pages, &QStackedWidget::currentChanged, group, [group](int i) { group->button(i)->setChecked(true); });
    Root->addWidget(Pages, 1);
    Pages->addWidget(Grid);
    auto *settings = new QWidget(Pages);
    auto *sl = new QHBoxLayout(settings);
    addOrderBox(sl, QStringLiteral("- сортировка"), {QStringLiteral("Товар, склад"), QStringLiteral("Склад, товар")});
    sl->addStretch(1);
    // Parallel to the choices of the order box above: choice 1, "Склад, товар", sorts by
    // NAME_STORAGE and then NAME. Change both lists together.
    OrderIndexes = {QStringLiteral("NAME;NAME_STORAGE"), QStringLiteral("NAME_STORAGE;NAME")};
    Pages->addWidget(settings);
    auto tree = [this](const char *name) {
        auto *t = new CheckTreeView(Pages);
        t->setObjectName(QString::fromLatin1(name));
        t->SetColumns({QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("ID")});
        Pages->addWidget(t);
        return t;
    };
    ListStorages = tree("ListStorages");
    ListGroups = tree("ListGroups");

    SetRefListColumns(Grid, FixedDiscountsColumns, FixedDiscountsFlags);
    Selection = new TSelectionRowsHelper(Grid, 50);
    ActionSelectAll = new QAction(QStringLiteral("Выделить все"), this);
    ActionSelectAll->setObjectName(QStringLiteral("ActionSelectAll"));
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionInvert = new QAction(QStringLiteral("Обратить отметки"), this);
    ActionInvert->setObjectName(QStringLiteral("ActionInvert"));
    ActionUnselect = new QAction(QStringLiteral("Снять отметки"), this);
    ActionUnselect->setObjectName(QStringLiteral("ActionUnselect"));
    auto *menu = new QMenu(Grid);
    menu->addActions({ActionSelect, ActionSelectAll, ActionInvert, ActionUnselect});
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint &p) { menu->popup(Grid->mapToGlobal(p)); });
    Grid->OnDblClick = [this] { ActionSelect->trigger(); };
    Grid->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), GetAppIniFile()->ColorSelected(), GetAppIniFile()->ColorSelectedBG(),
                                zvUnassigned);
    // Marked rows take the SELECTED colours, except in highlighted cells, which keep their own.
    // The lookup key must have the same form as the one ActionSelect stores, the decimal text of
    // the ID.
    Grid->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &background, bool highlight) {
        if (!highlight && field && CurrentID() != 0 && Selection->IsSelected(QString::number(CurrentID())))
            Grid->GetShowColumnProperty(QStringLiteral("SELECTED"), field, font, background);
    };

    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionInsert, &QAction::triggered, this, [this] { Edit(0); });
    connect(ActionEdit, &QAction::triggered, this, [this] { Edit(CurrentID()); });
    connect(ActionDelete, &QAction::triggered, this, &TFixedDiscountsForm::ActionDeleteExecute);
    // Toggles the mark of the current row; a double click on the grid triggers the same action. ID
    // 0 means there is no row to mark.
    connect(ActionSelect, &QAction::triggered, this, [this] {
        if (CurrentID() != 0)
            Selection->InvertSelection(QString::number(CurrentID()));
    });
    connect(ActionSelectAll, &QAction::triggered, this, [this] { Selection->SetSelectionAll(TSelectionType::stAll, QStringLiteral("ID")); });
    connect(ActionInvert, &QAction::triggered, this, [this] { Selection->SetSelectionAll(TSelectionType::stInvert, QStringLiteral("ID")); });
    connect(ActionUnselect, &QAction::triggered, this, [this] { Selection->Clear(); });
    // Evaluated on demand, so it tests the data module and its settings each time and gives an
    // empty text while either is absent.
    NeedsText = [] { return DM() && DM()->Ini() ? FixedDiscountsNeeds(*DM()->Ini()) : QString(); };
    // An exception in this block skips the steps after it, including the first read, and is shown
    // as a hint; the form object itself is still constructed.
    try {
        StoragesFilter = new TTreeViewHelperStorages(ListStorages);
        StoragesFilter->GenerateList();
        StoragesFilter->RestoreGrid();
        GroupsFilter = new TTreeViewHelperGoodsGroups(ListGroups);
        GroupsFilter->GenerateList();
        finishCreation();
        // Connected after finishCreation(), so index changes made there do not reach this handler.
        // With the table closed the choice is ignored here, and an index of -1 gives an empty sort
        // order through value().
        connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] {
            if (Table->Active())
                Table->SetIndexFieldNames(OrderIndexes.value(EditOrder->currentIndex()));
        });
        Open(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

bool TFixedDiscountsForm::IsOpened() const { return Table->Active(); }

void TFixedDiscountsForm::ShowForm()
{
    ShowFormInFront(this);
}

// A nonzero ID with an open table refreshes just that row and leaves the current page alone;
// Open(0), or any ID while the table is closed, rereads the list. Exceptions are caught here and
// shown, so callers cannot tell from the return that a read failed.
void TFixedDiscountsForm::Open(qint64 ID)
{
    try {
        if (ID != 0 && Table->Active()) {
            RefreshFixedDiscountRow(Table, ID);
            updateStatus();
            return;
        }
        // The checks are collected when the read runs, so changes in the trees take effect at the
        // next full read. A filter that does not exist is passed as an empty list.
        reread(0, [this] {
            ReadFixedDiscountsList(Table, StoragesFilter ? StoragesFilter->GetCheckedIDsArr() : QList<qint64>(),
                                   GroupsFilter ? GroupsFilter->GetCheckedIDsArr() : QList<qint64>());
            // Flag display and formats are applied after the read, on every reread, because they
            // are set on the fields of the table just loaded. A field that is not found is
            // skipped.
            ShowFlagsAsV(Table, FixedDiscountsFlags);
            if (Field *f = Table->FindField(QStringLiteral("DISCOUNT_SUMMARY")))
                f->DisplayFormat = QStringLiteral(",0.00##;; ;");
            for (const char *name : {"TIME_START", "TIME_END"})
                if (Field *f = Table->FindField(QString::fromLatin1(name)))
                    f->DisplayFormat = QStringLiteral("hh:nn");
        });
        // Returns the user from the filter or settings pages to the grid, but only after a
        // successful full read; the currentChanged link then checks button 0.
        Pages->setCurrentIndex(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Handles both adding and editing. The rule counts as existing only if the ID is nonzero, the
// table is open and the row is located; otherwise the dialog starts empty and acceptance inserts.
// Locate() also places the table on the row that FixedDiscountRuleFromRow() reads.
void TFixedDiscountsForm::Edit(qint64 ID)
{
    TEditFixedDiscountsForm dialog(this);
    const bool existing = ID != 0 && Table->Active() && Table->Locate(QStringLiteral("ID"), Variant(ID));
    if (existing)
        dialog.SetRule(FixedDiscountRuleFromRow(*Table), true);
    // The same dialog object is shown again after a warning or a failed save, so the input
    // survives. The loop ends when the user cancels or the save goes through.
    while (dialog.exec() == QDialog::Accepted) {
        try {
            const TFixedDiscountRule rule = dialog.Rule();
            const QList<qint64> storages = dialog.Storages->Checked(), groups = dialog.CheckedGroups();
            // Receives the counts of checked storages and groups besides the rule; an empty text
            // means the input may be saved.
            const QString warning = CheckFixedDiscountEdit(rule, existing, int(storages.size()), int(groups.size()));
            if (!warning.isEmpty()) {
                CreateHintW(warning);
                continue;
            }
            TWaitCursor wait;
            if (existing) {
                UpdateFixedDiscount(ID, rule);
                // Open() handles its own exceptions, so a failed refresh after a successful save
                // does not bring the dialog back and cause a second save.
                Open(ID);
            } else {
                // The insert takes the rule with both lists of checks and hands back no ID here,
                // so the whole list is reread instead of a single row.
                InsertNewFixedDiscounts(rule, storages, groups);
                Table->Close();
                Open(0);
            }
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}

// Marked rows take precedence over the current one: marks 12 and 15 with the cursor on 20 give 12,
// 15; with no marks the result is 20. Keys that do not convert to a nonzero number are dropped,
// and the list is empty when there is no current row either.
QList<qint64> TFixedDiscountsForm::SelectedIDs() const
{
    QList<qint64> ids;
    for (const QString &key : Selection->GetSelectionIDArray())
        if (const qint64 id = key.toLongLong())
            ids << id;
    if (ids.isEmpty() && CurrentID() != 0)
        ids << CurrentID();
    return ids;
}

// The IDs are collected once, before the question, so the rows deleted are the ones the user was
// asked about. Nothing happens without rows or unless the confirmation returns 1.
void TFixedDiscountsForm::ActionDeleteExecute()
{
    const QList<qint64> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    if (GetConfirm(ids.size() == 1 ? QStringLiteral("Удалить запись?") : QStringLiteral("Удалить все выделенные записи?")) != 1)
        return;
    try {
        TWaitCursor wait;
        DeleteFixedDiscounts(ids, Table);
        // Marks are cleared only after the deletion succeeds, so that no deleted ID stays
        // selected; if it raises, they remain and the user can try again.
        Selection->Clear();
        updateStatus();
        CreateHintI(QStringLiteral("Строки удалены"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
