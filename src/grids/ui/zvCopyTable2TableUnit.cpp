/*
 * Lets the user map source fields to the columns of a receiving table, then hands the result back
 * to the copying code. The mapping form works directly on the model it is given: each change goes
 * into the model first, and the receiving grid is then refilled from it, except for edits made in
 * a mapping cell, which flow from the cell to the model. Mappings can also come from a saved
 * variant or from matching equal names. A second small form asks where variants are stored. Two
 * callbacks registered at the end connect both forms to the copy code, and a helper runs the copy
 * into the dataset behind a grid.
 */
#include "zvCopyTable2TableUnit.h"

#include <algorithm>

#include "DataSource.h"
#include "Tab2TabVariants.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QBitmap>
#include <QTextCursor>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Carries the field name as UTF-8 from the source grid to the receiving one. The drop looks for
// this format first and falls back to plain text.
const QString DragMime = QStringLiteral("application/x-vex-tab2tab-field");

// The mapping cell: the source fields to choose from by click or keyboard (an empty line unmaps).
class TTab2TabSourceDelegate : public QStyledItemDelegate
{
public:
    TTab2TabSourceDelegate(QObject *parent, QStringList names) : QStyledItemDelegate(parent), FNames(std::move(names)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("EditSourceField"));
        box->addItem(QString());
        box->addItems(FNames);
        // A choice by click or key is taken at once.
        auto *self = const_cast<TTab2TabSourceDelegate *>(this);
        // The commit must come before the close, because it reads the chosen text from the box.
        // Signals are not const while createEditor is, hence the cast pointer.
        QObject::connect(box, &QComboBox::activated, self, [self, box] {
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // Index 0 is the empty line, so the source names start at 1. A name that is not in the
        // list gives -1, which is raised to 0 and shows as unmapped.
        box->setCurrentIndex(std::max(0, box->findText(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Changing the cell makes the table emit itemChanged, and the form's handler for it stores
        // the text in the model's row.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    // The delegate's own copy, taken when the form is built. The source grid is filled from the
    // same list at that time, so both offer the same names.
    QStringList FNames;
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}
} // namespace

// Keeps a reference to Model, which must outlive the form. Widgets are filled before their signals
// are connected, so the initial filling does not come back as user edits. Mapping and filter
// changes reach the model at once, so Cancel only reports a refusal and does not roll them back.
TCopyTab2TabForm::TCopyTab2TabForm(TCopyTab2TabModel &Model, QWidget *parent) : QDialog(parent), FModel(Model)
{
    setObjectName(QStringLiteral("CopyTab2TabForm"));
    setWindowTitle(QStringLiteral("Копирование таблиц  (<--)"));
    setMinimumSize(700, 400);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    LabVar = new QLabel(QStringLiteral("Вариант:"), this);
    LabVar->setObjectName(QStringLiteral("LabVar"));
    EditVarName = new QComboBox(this);
    EditVarName->setObjectName(QStringLiteral("EditVarName"));
    EditVarName->setEditable(true);
    EditVarName->setInsertPolicy(QComboBox::InsertAlphabetically);
    EditVarName->setToolTip(QStringLiteral("Вариант настройки\r\n(новые варианты просто вписываются от руки).\r\nСохранение производится автоматически."));
    EditVarName->setMinimumWidth(220);
    SpeedButtonGetVar = toolButton(this, "SpeedButtonGetVar", QStringLiteral("<"), QStringLiteral("Восстановить вариант набора полей"));
    SpeedButtonSetVar = toolButton(this, "SpeedButtonSetVar", QStringLiteral(">"), QStringLiteral("Сохранить вариант набора полей"));
    SpeedButtonDelete = toolButton(this, "SpeedButtonDelete", QStringLiteral("x"), QStringLiteral("Удалить вариант набора данных"));
    BtnFindEqual = new QPushButton(QStringLiteral("="), this);
    BtnFindEqual->setObjectName(QStringLiteral("BtnFindEqual"));
    BtnFindEqual->setToolTip(QStringLiteral("Сопоставить поля с одинаковыми наименованиями"));
    top->addWidget(LabVar);
    top->addWidget(EditVarName, 1);
    top->addWidget(SpeedButtonGetVar);
    top->addWidget(SpeedButtonSetVar);
    top->addWidget(SpeedButtonDelete);
    top->addWidget(BtnFindEqual);
    lay->addLayout(top);

    // The three panes join the splitter in the order they are created, and the stretch factors and
    // the sizes set in fitToTitles go by that order: receiving grid, source grid, memo.
    auto *split = new QSplitter(this);
    GridDestination = new QTableWidget(0, 3, split);
    GridDestination->setObjectName(QStringLiteral("GridDestination"));
    GridDestination->setHorizontalHeaderLabels({QStringLiteral("Поля в приемнике"), QStringLiteral("Сопоставить поля:"), QString()});
    // Column 2 holds the Loaded text of each row and stays hidden. fillDestination still writes
    // it, so the column count must remain 3.
    GridDestination->setColumnHidden(2, true);
    GridDestination->horizontalHeader()->setStretchLastSection(false);
    // The captions of the receiving fields stay whole; the mapping column takes what is left.
    GridDestination->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    GridDestination->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    GridDestination->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDestination->setAcceptDrops(true);
    GridDestination->viewport()->setAcceptDrops(true);
    // Mouse and drop events of a table arrive at its viewport, not at the table itself, so
    // eventFilter is installed there and compares against the viewport.
    GridDestination->viewport()->installEventFilter(this);
    GridSource = new QTableWidget(0, 1, split);
    GridSource->setObjectName(QStringLiteral("GridSource"));
    GridSource->setHorizontalHeaderLabels({QStringLiteral("Поля в источнике")});
    GridSource->horizontalHeader()->setStretchLastSection(true);
    GridSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSource->viewport()->installEventFilter(this);
    Memo = new QPlainTextEdit(split);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 1);
    lay->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    LabFilterFields = new QLabel(QStringLiteral("Фильтр") + QLatin1Char(':'), this);
    LabFilterFields->setObjectName(QStringLiteral("LabFilterFields"));
    EditFilterName = new QComboBox(this);
    EditFilterName->setObjectName(QStringLiteral("EditFilterName"));
    EditFilterName->addItems(FModel.FilterNames);
    EditFilterValue = new QComboBox(this);
    EditFilterValue->setObjectName(QStringLiteral("EditFilterValue"));
    EditFilterValue->setEditable(true);
    EditFilterValue->setMinimumWidth(160);
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    bottom->addWidget(LabFilterFields);
    bottom->addWidget(EditFilterName);
    bottom->addWidget(EditFilterValue);
    bottom->addStretch(1);
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCancel);
    lay->addLayout(bottom);

    NSet = new QAction(QStringLiteral("Сопоставить выделенные колонки"), this);
    NSet->setObjectName(QStringLiteral("NSet"));
    NDelete = new QAction(QStringLiteral("Открепить выделенные колонки"), this);
    NDelete->setObjectName(QStringLiteral("NDelete"));
    NClearAll = new QAction(QStringLiteral("Очистить все"), this);
    NClearAll->setObjectName(QStringLiteral("NClearAll"));
    // Both grids share the same three actions. Unmapping is enabled only when the menu is opened
    // over the receiving grid, since it acts on that grid's current row.
    for (QTableWidget *g : {GridDestination, GridSource}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &at) {
            NDelete->setEnabled(g == GridDestination);
            QMenu menu(this);
            menu.addActions({NSet, NDelete, NClearAll});
            // For a scrolling view the requested point is given in viewport coordinates. Mapping
            // it from the grid would shift the menu by the size of the headers.
            menu.exec(g->viewport()->mapToGlobal(at));
        });
    }

    // A mapping is chosen in its cell (a click, F2 or typing opens the list), dropped, or set
    // by a double click.
    GridDestination->setItemDelegateForColumn(1, new TTab2TabSourceDelegate(GridDestination, FModel.SourceNames));
    // DoubleClicked is left out on purpose: a double click triggers NSet, and opening the cell
    // editor at the same time would compete with it.
    GridDestination->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    for (const QString &n : FModel.SourceNames) {
        const int r = GridSource->rowCount();
        GridSource->insertRow(r);
        GridSource->setItem(r, 0, new QTableWidgetItem(n));
    }
    fillDestination();
    fillVariants(FModel.VariantName);

    // Works on the current row of each grid, not on the whole selection. With no current row in
    // either grid the index is -1 and nothing happens.
    connect(NSet, &QAction::triggered, this, [this] {
        const int d = GridDestination->currentRow();
        const int s = GridSource->currentRow();
        if (d >= 0 && s >= 0)
            DropOn(d, GridSource->item(s, 0)->text());
    });
    connect(GridDestination, &QTableWidget::cellDoubleClicked, NSet, &QAction::trigger);
    connect(GridSource, &QTableWidget::cellDoubleClicked, NSet, &QAction::trigger);
    connect(NDelete, &QAction::triggered, this, [this] {
        const int d = GridDestination->currentRow();
        if (d >= 0)
            DropOn(d, QString());
    });
    connect(NClearAll, &QAction::triggered, this, [this] {
        FModel.ClearAll();
        fillDestination();
    });
    // Catches edits made through the cell's list. Only column 1 is stored, and the row is checked
    // against the model before indexing. fillDestination blocks the grid's signals, so a refill
    // does not pass through here.
    connect(GridDestination, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 1 && item->row() < int(FModel.Rows.size()))
            FModel.Rows[size_t(item->row())].Source = item->text().trimmed();
    });
    connect(BtnFindEqual, &QPushButton::clicked, this, [this] {
        FModel.FindEqual();
        fillDestination();
    });
    connect(SpeedButtonGetVar, &QToolButton::clicked, this, &TCopyTab2TabForm::RestoreVariant);
    // The activated signal comes only from the user's choice, so refilling the list or removing an
    // entry in code does not restore a variant.
    connect(EditVarName, qOverload<int>(&QComboBox::activated), this, [this](int) { RestoreVariant(); });
    connect(SpeedButtonSetVar, &QToolButton::clicked, this, &TCopyTab2TabForm::SaveVariant);
    connect(SpeedButtonDelete, &QToolButton::clicked, this, &TCopyTab2TabForm::DeleteVariant);
    connect(EditFilterName, &QComboBox::currentTextChanged, this, [this] { filterNameChanged(); });
    connect(EditFilterValue, &QComboBox::currentTextChanged, this, [this] { filterValueChanged(); });
    // The name in the box may have been typed without saving or restoring, so it is copied into
    // the model before the dialog closes.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        FModel.VariantName = EditVarName->currentText();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FSaver = new TzvFormSaver(this);
    fitToTitles();
}

// Wide enough for the longest caption of a receiving field and a readable mapping column, never
// wider than the screen; the source list and the sample values share the rest.
void TCopyTab2TabForm::fitToTitles()
{
    // The mapping column stretches and has no natural width of its own, so a fixed share is
    // reserved for it in the sum below.
    constexpr int mappingColumn = 140;
    GridDestination->resizeColumnToContents(0);
    const int frame = 2 * GridDestination->frameWidth();
    const int destination = GridDestination->verticalHeader()->sizeHint().width() + GridDestination->columnWidth(0) + mappingColumn
                            + GridDestination->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + frame;
    // Falls back to the primary screen, and to a 1024 by 768 area if there is none, so the limits
    // below always have a size to work from.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int rest = 240;
    // For example, with destination 478 and margins 22 the sum is 478 + 240 + 22 + 12 = 752, which
    // is raised to the lower limit of 760.
    const int width = std::clamp(destination + rest + margins + 2 * 6, 760, area.width() - 40);
    const int height = std::min(480, area.height() - 80);
    // The constructor's minimum of 700 by 400 has to be lowered first, or resize could not go
    // below it. With 460 pixels of available height, height becomes 380 and the minimum follows to
    // 380.
    setMinimumSize(std::min(700, width), std::min(400, height));
    resize(width, height);
    if (auto *split = qobject_cast<QSplitter *>(GridDestination->parentWidget())) {
        // What the receiving grid does not need is split two to one between source list and memo.
        // Continuing the example, 760 - 22 - 12 - 478 = 248 gives 165 and 82. The max keeps the
        // sizes from going negative when the window was cut to the screen.
        const int left = std::max(0, width - margins - 2 * 6 - destination);
        split->setSizes({destination, left * 2 / 3, left / 3});
    }
}

// Rebuilds the receiving grid from FModel.Rows, with grid row r showing model row r; other code
// here relies on that match. Signals are blocked so that the new cells are not written back to the
// model as edits. The current row is remembered and selected again if it still exists.
void TCopyTab2TabForm::fillDestination()
{
    QSignalBlocker block(GridDestination);
    const int current = GridDestination->currentRow();
    GridDestination->setRowCount(int(FModel.Rows.size()));
    for (int r = 0; r < int(FModel.Rows.size()); ++r) {
        const Tab2TabRow &row = FModel.Rows[size_t(r)];
        auto *title = new QTableWidgetItem(row.Title);
        // Captions are for reading only. Without this the edit triggers would open an editor on
        // them too.
        title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        GridDestination->setItem(r, 0, title);
        GridDestination->setItem(r, 1, new QTableWidgetItem(row.Source));
        GridDestination->setItem(r, 2, new QTableWidgetItem(row.Loaded));
    }
    if (current >= 0 && current < GridDestination->rowCount())
        GridDestination->setCurrentCell(current, 1);
}

// Rereads the stored variants and shows select in the box, even when no variant has that name. In
// that case the index becomes -1, which clears the text, so the edit text must be set last.
void TCopyTab2TabForm::fillVariants(const QString &select)
{
    QSignalBlocker block(EditVarName);
    EditVarName->clear();
    QStringList names = ListTab2TabVariants();
    names.sort(Qt::CaseInsensitive);
    EditVarName->addItems(names);
    EditVarName->setCurrentIndex(EditVarName->findText(select));
    EditVarName->setEditText(select);
}

// The common path for the menu, double clicks and drops; an empty Name unmaps the row. The whole
// grid is refilled, so anything SetMapping changes in other rows shows as well. The row is then
// made current because a drop may land on a different one.
void TCopyTab2TabForm::DropOn(int Row, const QString &Name)
{
    FModel.SetMapping(Row, Name);
    fillDestination();
    GridDestination->setCurrentCell(Row, 1);
}

// Prepares a drag: puts up to ten non-empty sample values of the field into the memo and returns
// the picture to drag. If the source is absent or closed, or lacks the field, the memo keeps its
// previous text and only the picture is made.
QPixmap TCopyTab2TabForm::BeginDrag(const QString &Name)
{
    DataSet *src = FModel.Source();
    if (src && src->Active() && src->FindField(Name)) {
        Field *f = src->FindField(Name);
        QStringList values;
        const Bookmark bm = src->GetBookmark();
        // Attached controls are held still while the scan moves the source's cursor. The old
        // position is restored before they are enabled again, so they do not follow the scan.
        src->DisableControls();
        // Empty values do not count towards the ten. If 3 of the first 13 records are empty, all
        // 13 are read; a field that is mostly empty may be scanned to the end.
        for (src->First(); !src->Eof() && values.size() < 10; src->Next())
            if (!f->AsString().isEmpty())
                values << f->AsString();
        if (!bm.isNull() && src->BookmarkValid(bm))
            src->GotoBookmark(bm);
        src->EnableControls();
        Memo->setPlainText(values.join(QLatin1Char('\n')));
        Memo->moveCursor(QTextCursor::Start);
    }
    const QFontMetrics fm(GridSource->font());
    // The text starts at x = 23, which leaves 3 pixels on the right, and has 3 above and below. A
    // name 60 wide and 16 high gives an 86 by 22 picture.
    QPixmap image(fm.horizontalAdvance(Name) + 26, fm.height() + 6);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(GridSource->font());
    p.drawText(23, 3 + fm.ascent(), Name);
    p.end();
    // Makes the white background transparent, leaving just the text. The painter has to be
    // finished before the mask is set.
    image.setMask(image.createMaskFromColor(Qt::white));
    return image;
}

// Starts drags from the source grid and takes drops on the receiving one. Returning true keeps the
// event from the table; everything else goes on to the base class, including the press, so rows
// are still selected as usual.
bool TCopyTab2TabForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GridSource->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            FPressPos = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            // A drag starts only after the pointer has moved far enough with the left button held.
            // With a start distance of 10, a move of 6 and 4 starts it, while 5 and 4 does not.
            if ((me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // The row is taken from where the button was pressed, as the pointer may already
                // be over another row by now.
                int row = GridSource->rowAt(FPressPos.y());
                if (row < 0)
                    row = 0;
                if (row < GridSource->rowCount()) {
                    const QString name = GridSource->item(row, 0)->text();
                    auto *drag = new QDrag(GridSource);
                    auto *mime = new QMimeData;
                    mime->setData(DragMime, name.toUtf8());
                    mime->setText(name);
                    drag->setMimeData(mime);
                    // The samples must be in the memo before exec, which does not return until the
                    // drag ends. Qt disposes of the drag object, and the drag owns its mime data.
                    drag->setPixmap(BeginDrag(name));
                    drag->exec(Qt::CopyAction);
                    return true;
                }
            }
        }
    } else if (watched == GridDestination->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves them. Any
            // content is accepted here; the name and row are examined only on the drop.
            auto *de = static_cast<QDropEvent *>(event);
            de->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *de = static_cast<QDropEvent *>(event);
            const QString name = de->mimeData()->hasFormat(DragMime) ? QString::fromUtf8(de->mimeData()->data(DragMime))
                                                                       : de->mimeData()->text();
            // Below the last row this gives -1, and the drop then changes nothing. The event is
            // still consumed, so the table's own drop handling does not insert cells.
            const int row = GridDestination->rowAt(de->position().toPoint().y());
            if (row >= 0 && !name.isEmpty())
                DropOn(row, name);
            de->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The grid is refilled only when the model reports success; otherwise the shown mapping stays as
// it was.
void TCopyTab2TabForm::RestoreVariant()
{
    const QString name = EditVarName->currentText();
    if (FModel.RestoreVariant(name)) {
        fillDestination();
    }
}

void TCopyTab2TabForm::SaveVariant()
{
    const QString name = EditVarName->currentText().trimmed();
    if (FModel.SaveVariantAsked(name)) {
        // The list is reread and the name is taken from the model, not from the box, so the box
        // shows the name the model holds after saving.
        fillVariants(FModel.VariantName);
        fillDestination();
    }
}

void TCopyTab2TabForm::DeleteVariant()
{
    const QString name = EditVarName->currentText().trimmed();
    // Only a name that matches a list entry exactly, including case, can be deleted. Typed text
    // that was never saved gets the hint instead.
    if (name.isEmpty() || EditVarName->findText(name) < 0) {
        CreateHint(QStringLiteral("Не указан вариант, который требуется удалить"));
        return;
    }
    try {
        DeleteTab2TabVariant(name);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    // Reached only if the deletion did not throw, so after an error the entry stays in the list.
    // The current mapping is not touched.
    EditVarName->removeItem(EditVarName->findText(name));
    EditVarName->setEditText(QString());
}

// Offers the values that belong to the chosen filter field. Signals are blocked because clearing
// and refilling the box would otherwise apply the filter for passing texts; the direct call at the
// end applies it once, with the first value.
void TCopyTab2TabForm::filterNameChanged()
{
    FModel.FilterName = EditFilterName->currentText();
    QSignalBlocker block(EditFilterValue);
    EditFilterValue->clear();
    EditFilterValue->addItems(FModel.FilterValues(FModel.FilterName));
    EditFilterValue->setCurrentIndex(0);
    filterValueChanged();
}

// Also runs on each change of the typed text, so the filter follows the typing. Both parts are
// read from the boxes again before applying.
void TCopyTab2TabForm::filterValueChanged()
{
    FModel.FilterName = EditFilterName->currentText();
    FModel.FilterValue = EditFilterValue->currentText();
    FModel.ApplyFilter();
}

// The three radio buttons share one parent, so checking one clears the others. The local choice is
// preset here, and the caller may check another before showing the form.
TzvTable2TableConfirmDirTypeForm::TzvTable2TableConfirmDirTypeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zvTable2TableConfirmDirTypeForm"));
    setWindowTitle(QStringLiteral("Запрос варианта полей:"));
    auto *lay = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Укажите место хранения файла настроек полей:"), this);
    lay->addWidget(label);
    CheckLocal = new QRadioButton(QStringLiteral("Локальный каталог (варианты доступны только данному пользователю)"), this);
    CheckLocal->setObjectName(QStringLiteral("CheckLocal"));
    CheckGlobal = new QRadioButton(QStringLiteral("Общий каталог (варианты доступны всем пользователям этой базы данных)"), this);
    CheckGlobal->setObjectName(QStringLiteral("CheckGlobal"));
    CheckDBGlobal = new QRadioButton(QStringLiteral("Внутренняя файловая база (варианты доступны всем пользователям этой базы данных)"), this);
    CheckDBGlobal->setObjectName(QStringLiteral("CheckDBGlobal"));
    CheckLocal->setChecked(true);
    lay->addWidget(CheckLocal);
    lay->addWidget(CheckGlobal);
    lay->addWidget(CheckDBGlobal);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    lay->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies Source into the dataset behind Grid and returns what CopyTab2Tab reports. Throws if there
// is no grid, data source or dataset. A dataset that was closed is opened for the copy and closed
// again, both on return and when the copy throws; one that was already open stays open.
bool CopyTab2TabToGrid(DataSet *Source, TzvDBGrid *Grid, const StringList *Mappings, QString &VariantName)
{
    DataSet *dest = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!dest)
        throw Exception(QStringLiteral("Неподходящий приемник данных"));
    const bool wasOpen = dest->Active();
    if (!wasOpen)
        dest->Open();
    std::vector<Tab2TabDestColumn> columns;
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        TzvColumn *c = Grid->Columns()[i];
        // Only visible columns bound to a field of kind fkData can receive values. The grid's
        // caption goes along, so the mapping can show the titles the user knows from the grid.
        if (c->Visible() && c->Field() && c->Field()->Kind() == fkData)
            columns.push_back({c->Field(), c->Title().Caption});
    }
    bool ok = false;
    try {
        ok = CopyTab2Tab(Source, dest, Mappings, true, VariantName, &columns);
    } catch (...) {
        if (!wasOpen)
            dest->Close();
        throw;
    }
    if (!wasOpen)
        dest->Close();
    return ok;
}

// Registers the forms as callbacks. Each form is built for a single call on the stack and runs
// modally, so the references it uses stay valid until it closes.
void InstallCopyTab2TabDialogs()
{
    SetCopyTab2TabDialog([](TCopyTab2TabModel &model) {
        TCopyTab2TabForm form(model, QApplication::activeWindow());
        return form.exec() == QDialog::Accepted;
    });
    SetTab2TabPlaceDialog([](Tab2TabPlace &place, bool storeAvailable) {
        TzvTable2TableConfirmDirTypeForm form(QApplication::activeWindow());
        // Without the store its button cannot be chosen. If place is Database at that moment, the
        // selection falls back to the local button, and accepting then returns Local.
        form.CheckDBGlobal->setEnabled(storeAvailable);
        (place == Tab2TabPlace::Common ? form.CheckGlobal
         : place == Tab2TabPlace::Database && storeAvailable ? form.CheckDBGlobal
                                                             : form.CheckLocal)
            ->setChecked(true);
        if (form.exec() != QDialog::Accepted)
            return false;
        // place is written only after acceptance; a cancelled dialog returns false and leaves the
        // caller's value alone.
        place = form.CheckGlobal->isChecked() ? Tab2TabPlace::Common
                : form.CheckDBGlobal->isChecked() ? Tab2TabPlace::Database
                                                  : Tab2TabPlace::Local;
        return true;
    });
}
