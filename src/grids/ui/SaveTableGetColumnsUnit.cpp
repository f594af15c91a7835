/*
 * Lets the user choose which columns go to a file, in which order and under which titles, then
 * writes the file and shows the result. FRows holds the true state: FormShow fills it, the
 * buttons, marks, drags and variant files change it, and fillGrid redraws the grid from it, while
 * typed titles travel back through itemChanged. The caller sets the public fields first, then
 * calls FormShow, then either exec or BtnOkClick directly. BtnOkClick does the writing, and with
 * exec it arranges a second modal run after a failure. The small chooser dialog turns a variant
 * name into a file path.
 */
#include "SaveTableGetColumnsUnit.h"

#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "FileExecute.h"
#include "StringList.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvSeeDocUnit.h"
#include "zvSeeTableUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Only the display of a mark; TExportRow::Checked is what the export and the variants read.
const QString kMark = QStringLiteral(" v");

// Builds the key of one value in a variant file, with the row padded to three digits: row 7 and
// "Field" give "Column007Field". SaveVar passes the item with a trailing "=" to form the whole
// line start, LoadVar passes it without one to look the value up.
QString columnKey(int row, const char *item)
{
    return QStringLiteral("Column%1%2").arg(row, 3, 10, QLatin1Char('0')).arg(QLatin1String(item));
}
} // namespace

// Builds the controls with an empty grid and connects them. Rows, the version box and the text
// encoding box depend on the caller's fields, so they are settled later in FormShow.
TSaveTableGetColumnsForm::TSaveTableGetColumnsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveTableGetColumnsForm"));
    setWindowTitle(QStringLiteral("Сохранить колонки:"));
    setFixedWidth(420);
    auto *lay = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto tool = [&](const char *name, const char *text, const char *hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        tools->addWidget(b);
        return b;
    };
    SpeedButtonUp = tool("SpeedButtonUp", "▲", "Переместить выше (поставить колонку левее)");
    SpeedButtonDown = tool("SpeedButtonDown", "▼", "Переместить ниже (поставить колонку правее)");
    SpeedButtonRestore = tool("SpeedButtonRestore", "Загрузить", "Загрузить настройки");
    SpeedButtonSave = tool("SpeedButtonSave", "Сохранить", "Сохранить настройки");
    tools->addStretch();
    lay->addLayout(tools);

    FormGrid = new QTableWidget(0, 2, this);
    FormGrid->setObjectName(QStringLiteral("FormGrid"));
    FormGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Заголовок колонки")});
    FormGrid->horizontalHeader()->setStretchLastSection(true);
    FormGrid->setColumnWidth(0, 24);
    FormGrid->verticalHeader()->hide();
    FormGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FormGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles are edited from the keyboard only. A double click is left out because it toggles the
    // mark.
    FormGrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Without tracking, cellEntered would come only while a button is held, and the status line
    // would not follow the pointer.
    FormGrid->setMouseTracking(true);
    // The viewport, not the table itself, receives the mouse events, so the row drag has to be
    // filtered there.
    FormGrid->viewport()->installEventFilter(this);
    // With this policy the actions added to the grid become its context menu, so no menu has to be
    // built.
    FormGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    NPlus = new QAction(QStringLiteral("Пометить все"), FormGrid);
    NPlus->setObjectName(QStringLiteral("NPlus"));
    NMinus = new QAction(QStringLiteral("Снять все пометки"), FormGrid);
    NMinus->setObjectName(QStringLiteral("NMinus"));
    FormGrid->addAction(NPlus);
    FormGrid->addAction(NMinus);
    lay->addWidget(FormGrid);

    auto *opts = new QHBoxLayout;
    CheckShowResult = new QCheckBox(QStringLiteral("Показать результирующую таблицу"), this);
    CheckShowResult->setObjectName(QStringLiteral("CheckShowResult"));
    CheckShowResult->setChecked(true);
    opts->addWidget(CheckShowResult);
    EditVersion = new QSpinBox(this);
    EditVersion->setObjectName(QStringLiteral("EditVersion"));
    // The range starts at -1 because FormShow stores -1 for formats without a version; a minimum
    // of 0 would clamp it.
    EditVersion->setRange(-1, 99);
    opts->addWidget(EditVersion);
    LabVersion = new QLabel(QStringLiteral("- версия таблицы"), this);
    LabVersion->setObjectName(QStringLiteral("LabVersion"));
    opts->addWidget(LabVersion);
    CheckUseBDEDriver = new QCheckBox(this);
    CheckUseBDEDriver->setObjectName(QStringLiteral("CheckUseBDEDriver"));
    CheckUseBDEDriver->setEnabled(false);
    CheckUseBDEDriver->hide();
    lay->addLayout(opts);
    CheckTextAnsi = new QCheckBox(QStringLiteral("Текст в кодировке Windows-1251 (иначе UTF-8)"), this);
    CheckTextAnsi->setObjectName(QStringLiteral("CheckTextAnsi"));
    CheckTextAnsi->hide();
    lay->addWidget(CheckTextAnsi);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    SpeedButtonCancel = new QPushButton(QStringLiteral("Отменить"), this);
    SpeedButtonCancel->setObjectName(QStringLiteral("SpeedButtonCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(SpeedButtonCancel);
    lay->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusText = new QLabel(StatusBar);
    StatusBar->addWidget(StatusText, 1);
    lay->addWidget(StatusBar);

    // Marks change in FRows first, and the grid is then rebuilt from it; setting the cell text
    // alone would not reach the export.
    connect(NPlus, &QAction::triggered, this, [this] {
        for (TExportRow &r : FRows)
            r.Checked = true;
        fillGrid();
    });
    connect(NMinus, &QAction::triggered, this, [this] {
        for (TExportRow &r : FRows)
            r.Checked = false;
        fillGrid();
    });
    connect(SpeedButtonUp, &QToolButton::clicked, this, [this] {
        const int r = CurrentRow();
        // With no current row r is -1, so this one test covers both that case and the top row,
        // which has nowhere to go.
        if (r > 0) {
            swapRows(r, r - 1);
            // The selection follows the moved row, so repeated clicks carry the same column
            // further.
            SetCurrentRow(r - 1);
        }
    });
    connect(SpeedButtonDown, &QToolButton::clicked, this, [this] {
        const int r = CurrentRow();
        if (r >= 0 && r + 1 < int(FRows.size())) {
            swapRows(r, r + 1);
            SetCurrentRow(r + 1);
        }
    });
    connect(SpeedButtonRestore, &QToolButton::clicked, this, [this] { chooseVariant(false); });
    connect(SpeedButtonSave, &QToolButton::clicked, this, [this] { chooseVariant(true); });
    connect(FormGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // One click toggles only in the mark column; in the title column it just selects, and
        // toggling takes a double click.
        if (col == 0)
            ToggleMark(row);
    });
    connect(FormGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == 1)
            ToggleMark(row);
    });
    connect(FormGrid, &QTableWidget::cellEntered, this, [this](int row, int) { showRowHint(row); });
    connect(FormGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { showRowHint(row); });
    connect(FormGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Takes over titles typed by the user or set through SetTitle. FFilling shuts out changes
        // made by fillGrid itself, which would only copy FRows back while the grid is half built.
        if (!FFilling && item->column() == 1 && item->row() < int(FRows.size()))
            FRows[size_t(item->row())].Title = item->text();
    });
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        // The dialog closes as accepted only after a written file; on a refusal or a failed write
        // BtnOkClick has already told the user.
        if (BtnOkClick())
            accept();
    });
    connect(SpeedButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Nothing in the dialog calls this on showing: the caller runs it after setting Grid or ThData and
// TableName, before exec or BtnOkClick. Calling it again drops the marks, titles and order made so
// far.
void TSaveTableGetColumnsForm::FormShow()
{
    FRows.clear();
    // The grid wins over the data set when both are set, because it supplies the captions and the
    // order the user sees. Hidden columns are left out altogether, so they cannot be marked here.
    if (Grid) {
        for (int i = 0; i < Grid->Columns().Count(); ++i) {
            TzvColumn *c = Grid->Columns()[i];
            if (!c->Visible())
                continue;
            TExportRow r;
            r.Title = c->Title().Caption;
            r.FieldRef = c->Field();
            // A column may have no field; its name then stays empty, and the null pointer is not
            // followed.
            r.FieldName = r.FieldRef ? r.FieldRef->FieldName() : QString();
            FRows.push_back(r);
        }
    } else if (ThData) {
        // Without a grid each field of the data set becomes a row, titled with its own name.
        for (int i = 0; i < ThData->FieldCount(); ++i) {
            TExportRow r;
            r.FieldRef = ThData->Fields(i);
            r.FieldName = r.Title = r.FieldRef->FieldName();
            FRows.push_back(r);
        }
    }
    fillGrid();
    const QString name = QFileInfo(TableName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot stays in the extension and case is dropped: "report.dbf" gives ".DBF", and "report"
    // gives an empty string.
    const QString EXT = dot < 0 ? QString() : name.mid(dot).toUpper();
    int version = -1;
    // A name without an extension gets the same version as a ".DB" table. Any other extension but
    // ".DBF" keeps -1, which hides the version box below.
    if (EXT.isEmpty() || EXT == QLatin1String(".") || EXT == QLatin1String(".DB"))
        version = 5;
    else if (EXT == QLatin1String(".DBF"))
        version = 0;
    // The hidden state is more than looks: BtnOkClick and SaveTableWithDialog read isHidden to
    // learn whether the choice applies to this format. It works for a dialog not on screen too,
    // since isHidden reports the control's own state and not its parent's.
    CheckTextAnsi->setHidden(EXT != QLatin1String(".TXT") && EXT != QLatin1String(".CSV"));
    EditVersion->setValue(version);
    EditVersion->setHidden(version < 0);
    LabVersion->setHidden(version < 0);
    StatusText->setText(QLatin1Char(' ') + TableName);
}

// Rebuilds all cells from FRows; row i of the grid is FRows[i], and the other methods rely on that
// match. Call it after each change of FRows made in code.
void TSaveTableGetColumnsForm::fillGrid()
{
    FFilling = true;
    FormGrid->setRowCount(int(FRows.size()));
    for (int i = 0; i < int(FRows.size()); ++i) {
        const TExportRow &r = FRows[size_t(i)];
        auto *mark = new QTableWidgetItem(r.Checked ? kMark : QString());
        // The editable flag is left out, so typing on a mark cell cannot replace its text.
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        FormGrid->setItem(i, 0, mark);
        auto *title = new QTableWidgetItem(r.Title);
        // Unmarked columns are greyed but keep their titles, ready to be marked again.
        title->setForeground(r.Checked ? palette().text() : QBrush(Qt::gray));
        FormGrid->setItem(i, 1, title);
    }
    FFilling = false;
}

int TSaveTableGetColumnsForm::CurrentRow() const { return FormGrid->currentRow(); }

void TSaveTableGetColumnsForm::SetCurrentRow(int row)
{
    // Rows out of range are ignored, among them the -1 that stands for no row. Column 1 is made
    // current so that typing starts editing the title.
    if (row >= 0 && row < FormGrid->rowCount())
        FormGrid->setCurrentCell(row, 1);
}

void TSaveTableGetColumnsForm::ToggleMark(int row)
{
    // The row comes from grid signals or from a caller, so it is checked before FRows is indexed.
    if (row < 0 || row >= int(FRows.size()))
        return;
    FRows[size_t(row)].Checked = !FRows[size_t(row)].Checked;
    fillGrid();
    SetCurrentRow(row);
}

void TSaveTableGetColumnsForm::SetTitle(int row, const QString &title)
{
    // Writes to the cell and leaves FRows to the itemChanged handler, the same way a typed title
    // goes. The rows must have been filled before, since the cell has to exist.
    if (row >= 0 && row < int(FRows.size()))
        FormGrid->item(row, 1)->setText(title);
}

// Takes the row out and puts it back at its final index. With A B C D, moving 0 to 2 leaves B C D
// after the erase and gives B C A D; moving 3 to 1 gives A D B C. The target needs no correction
// for the erased row.
void TSaveTableGetColumnsForm::MoveRow(int from, int to)
{
    const int n = int(FRows.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // The row is moved out before the erase, which would otherwise destroy it.
    TExportRow row = std::move(FRows[size_t(from)]);
    FRows.erase(FRows.begin() + from);
    FRows.insert(FRows.begin() + to, std::move(row));
    fillGrid();
    SetCurrentRow(to);
}

// The grid's own row move: press on a row, move past the drag distance, let go over another row
// (plain mouse events, so the move needs no drag-and-drop session).
bool TSaveTableGetColumnsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Events of other watched objects go on to the base class untouched.
    if (watched != FormGrid->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton) {
            // rowAt gives -1 below the last row, and the move branch then starts no drag. The
            // press itself is passed on, so the grid still selects the row.
            FDragRow = FormGrid->rowAt(m->position().toPoint().y());
            FDragStart = m->position().toPoint();
            FDragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        // A drag begins only beyond the system's start distance, so a slightly shaky click still
        // counts as a click.
        if (FDragRow >= 0 && (m->buttons() & Qt::LeftButton) &&
            (m->position().toPoint() - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
            FormGrid->viewport()->setCursor(Qt::DragMoveCursor);
            return true; // no selection sweep while a row is carried
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton)
            break;
        // The drag state is copied and cleared first, so the next press starts clean whichever way
        // this branch ends.
        const int from = FDragRow;
        const bool dragged = FDragging;
        FDragRow = -1;
        FDragging = false;
        FormGrid->viewport()->unsetCursor();
        if (dragged) {
            // rowAt also gives -1 above the first row; the sign of y tells the two apart, so a
            // release above goes to the top and one below goes to the end.
            int to = FormGrid->rowAt(m->position().toPoint().y());
            if (to < 0) // let go below the last row
                to = m->position().toPoint().y() < 0 ? 0 : int(FRows.size()) - 1;
            MoveRow(from, to);
            // The release is kept from the grid, so ending a drag over a mark cell does not also
            // toggle that mark.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TSaveTableGetColumnsForm::swapRows(int a, int b)
{
    // Both indexes must be valid here; the up and down handlers check them before the call.
    std::swap(FRows[size_t(a)], FRows[size_t(b)]);
    fillGrid();
}

void TSaveTableGetColumnsForm::showRowHint(int row)
{
    // Also reached with row -1 when the grid loses its current cell; the last hint then stays.
    if (row < 0 || row >= int(FRows.size()))
        return;
    const TExportRow &r = FRows[size_t(row)];
    if (Grid)
        StatusText->setText(QStringLiteral("Колонка : ") + r.Title);
    else
        StatusText->setText(QStringLiteral("Поле : ") + r.FieldName);
}

// Writes three lines for each row, in the current order and numbered from 1, so the numbering
// itself records the column order. Unmarked rows are written too, with Visible=0. An empty file
// name means there is no place to save, and nothing happens.
void TSaveTableGetColumnsForm::SaveVar(const QString &FileName)
{
    if (FileName.isEmpty())
        return;
    StringList lines;
    for (int i = 0; i < int(FRows.size()); ++i) {
        const TExportRow &r = FRows[size_t(i)];
        lines.Add(columnKey(i + 1, "Field=") + r.FieldName);
        lines.Add(columnKey(i + 1, "Visible=") + (r.Checked ? QStringLiteral("1") : QStringLiteral("0")));
        lines.Add(columnKey(i + 1, "Title=") + r.Title);
    }
    try {
        // The folder is created if needed, because the file may be the first variant saved there.
        QDir().mkpath(QFileInfo(FileName).absolutePath());
        lines.SaveToFile(FileName);
    } catch (const std::exception &) {
        // The variant is a convenience: a failed write changes nothing else.
    }
}

// Applies the stored entries one by one: entry k looks for its field among the rows, takes over
// the mark and title, and is swapped into place k. With rows A B C and entries C, A, the first
// step gives C B A and the second C A B. Rows the file does not name keep their mark and title.
void TSaveTableGetColumnsForm::LoadVar(const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo::exists(FileName))
        return;
    StringList lines;
    try {
        lines.LoadFromFile(FileName);
    } catch (const std::exception &) {
        return;
    }
    const int n = int(FRows.size());
    for (int k = 1;; ++k) {
        // Entries are numbered without gaps, so the first number without a field name ends the
        // list.
        const QString field = lines.Values(columnKey(k, "Field"));
        if (field.isEmpty())
            break;
        bool ok = false;
        const int visible = lines.Values(columnKey(k, "Visible")).toInt(&ok);
        // An entry whose Visible is not a number stops the reading; entries applied before it stay
        // applied.
        if (!ok)
            break;
        const QString title = lines.Values(columnKey(k, "Title"));
        // The search starts at the entry's own place, so rows placed by earlier entries are not
        // moved again, and two columns on one field can each take their own entry.
        for (int i = k - 1; i < n; ++i) {
            if (FRows[size_t(i)].FieldName != field)
                continue;
            FRows[size_t(i)].Checked = visible != 0;
            FRows[size_t(i)].Title = title;
            if (i != k - 1)
                std::swap(FRows[size_t(i)], FRows[size_t(k - 1)]);
            break;
        }
    }
    fillGrid();
}

// Loading offers only the listed variants; saving makes the box editable so a new name can be
// typed.
void TSaveTableGetColumnsForm::chooseVariant(bool editable)
{
    TTableSaverReadVarColumnsForm f(this);
    f.EditVar->setEditable(editable);
    // The list must be filled before the dialog runs, as it also sets the file name from which
    // Result builds its path.
    f.CheckList(SaverFileName);
    if (f.exec() != QDialog::Accepted)
        return;
    const QString file = f.Result();
    if (file.isEmpty())
        return;
    if (editable)
        SaveVar(file);
    else
        LoadVar(file);
}

int TSaveTableGetColumnsForm::exec()
{
    // hide() inside BtnOkClick ends the inner run. After a success accept() has set the result and
    // the loop ends; after a failure FRunAgain is set, and the dialog opens again with the user's
    // choices intact.
    int result = Rejected;
    do {
        FRunAgain = false;
        FInExec = true;
        result = QDialog::exec();
        FInExec = false;
    } while (FRunAgain);
    return result;
}

// Writes the file with the dialog out of the way, then shows the result. It also works without the
// dialog ever having been shown. On false the dialog stays in use, and neither the variant file
// nor a viewer is touched.
bool TSaveTableGetColumnsForm::BtnOkClick()
{
    // A format without a writer here is refused before anything is hidden, waited on or written.
    const QString refusal = ExportRefusal(TableName, Flags);
    if (!refusal.isEmpty()) {
        zvMessageError(refusal);
        return false;
    }
    // For formats where the box is hidden the flag is forced off, whatever the box holds.
    Flags.TextAnsi = !CheckTextAnsi->isHidden() && CheckTextAnsi->isChecked();
    const bool wasShown = isVisible();
    // Controls are switched off only if they were on, and switched back only in that case, so a
    // caller that had disabled them keeps its state.
    const bool disabledHere = ThData && !ThData->ControlsDisabled();
    if (disabledHere)
        ThData->DisableControls();
    // The visibility was noted above because it is lost here; pending events then run so the
    // dialog leaves the screen before the long write.
    hide();
    QApplication::processEvents();
    bool ok = false;
    QString failure;
    {
        // Only the writing runs under the wait: every message comes after the wait window is
        // gone and the data's controls are back, so a message box never shares the screen
        // with a wait that holds the mouse.
        TMyWait wait(QStringLiteral("Идет сохранение таблицы..."));
        try {
            // A hidden version box is passed as -1. isHidden is right even now that the dialog is
            // hidden, since it looks at the box's own state.
            const TExportResult r = WriteTableExport(TableName, FRows, ThData, Flags,
                                                     EditVersion->isHidden() ? -1 : EditVersion->value(), &wait,
                                                     CheckShowResult->isChecked());
            FLastShow = r.Show;
            ok = true;
        } catch (const std::exception &e) {
            // The program's own exceptions carry their text as a QString; for others what() is
            // read as UTF-8.
            const auto *ex = dynamic_cast<const Exception *>(&e);
            failure = QStringLiteral("Не могу сохранить данные\n\nСообщение: ")
                      + (ex ? ex->message() : QString::fromUtf8(e.what()));
        }
    }
    if (disabledHere)
        ThData->EnableControls();
    QApplication::processEvents();
    if (!ok) {
        zvMessageError(failure);
        // A dialog that was on screen comes back: through exec when that is running, otherwise by
        // a plain show. A run that never showed it gets only the message.
        if (wasShown) {
            if (FInExec)
                FRunAgain = true;
            else
                show();
        }
        return false;
    }
    // The columns of a successful export become the default variant, which the chooser lists
    // first.
    SaveVar(SaverFileName);
    fillGrid();
    if (FLastShow == TExportShow::Shell)
        FileExecute(TableName, QString(), QFileInfo(TableName).absolutePath());
    else if (FLastShow == TExportShow::Table) {
        // The viewers are created without a parent, so they outlive this dialog. This one is
        // deleted at once if it could not take the table.
        auto *view = new TSeeTableForm;
        if (!view->SetTable(TableName))
            delete view;
    } else if (FLastShow == TExportShow::Document) {
        auto *doc = new TSeeDocForm;
        doc->SetFileName(TableName);
        doc->SpButtonOpen->click();
        doc->show();
    }
    return true;
}

// Builds the chooser with an empty list; CheckList must follow before it is run.
TTableSaverReadVarColumnsForm::TTableSaverReadVarColumnsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableSaverReadVarColumnsForm"));
    setWindowTitle(QStringLiteral("Вариант:"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Вариант:"), this));
    EditVar = new QComboBox(this);
    EditVar->setObjectName(QStringLiteral("EditVar"));
    lay->addWidget(EditVar);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Принять"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Result is empty both for a refused name and for no name at all. Only the first is
        // reported; an empty box is accepted, and chooseVariant then does nothing.
        if (Result().isEmpty() && !EditVar->currentText().isEmpty()) {
            zvMessageError(QStringLiteral("Недопустимое имя варианта"));
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Lists the variants lying beside the default file. For "Orders.ini" the base is "Orders.", seven
// characters, and "Orders.Short.ini" has sixteen, so 16 - 7 - 4 = 5 characters are cut out:
// "Short". "Orders.ini" itself does not match the pattern.
void TTableSaverReadVarColumnsForm::CheckList(const QString &DefaultFileName)
{
    FName = DefaultFileName;
    EditVar->clear();
    EditVar->addItem(QStringLiteral("{По умолчанию}"));
    const QFileInfo info(DefaultFileName);
    const QString base = info.completeBaseName() + QLatin1Char('.');
    const QStringList files = QDir(info.absolutePath()).entryList({base + QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        const QString variant = f.mid(base.size(), f.size() - base.size() - 4);
        // A name such as "Orders..ini" leaves nothing between the dots and is skipped.
        if (!variant.isEmpty())
            EditVar->addItem(variant);
    }
    EditVar->setCurrentIndex(0);
}

// Reverses the cut made in CheckList: "Short" with "Orders.ini" gives "Orders.Short.ini" in the
// same folder.
QString TTableSaverReadVarColumnsForm::Result() const
{
    const QString chosen = EditVar->currentText();
    // The default entry is recognised by its text, so this caption must match the one added in
    // CheckList.
    if (chosen == QStringLiteral("{По умолчанию}"))
        return FName;
    if (chosen.isEmpty() || chosen.contains(QLatin1Char('/')) || chosen.contains(QLatin1Char('\\'))
        || chosen.contains(QLatin1String("..")))
        return QString();
    const QFileInfo info(FName);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + chosen
           + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
}
