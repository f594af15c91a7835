/*
 * Shows the marks recorded for one inventory row in a separate window and lets the user scan,
 * type, select and delete them. ShowInventoryRowMarks is the entry point: it reuses or builds the
 * window, then loads it through Refresh. The marks live in FMarks, whose List reaches the grid
 * through FDS. Operations that change the marks follow one pattern: detach FDS from List, let
 * FMarks do the work, attach List again. The constructor attaches no data, so the grid stays empty
 * until the first Refresh.
 */
#include "InventarMarksUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetInventarUsersUnit.h"
#include "GetValStringForm.h"
#include "GridColumnHelpers.h"
#include "InventarUnit.h"
#include "InventoryMarks.h"
#include "QueryDialogs.h"
#include "ScannerReceiver.h"
#include "SelectionRowsHelper.h"
#include "SelectionType.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// field is read as Latin-1 and caption as UTF-8, so field names must stay plain ASCII-like while
// captions may be Cyrillic. The order of the array entries is the order of the grid columns.
struct MarksColumn { const char *field; const char *caption; int width; };
const MarksColumn kMarksColumns[] = {
    {"BARCODE", "Марка", 260},
    {"SGTIN", "SGTIN", 200},
    {"BOXNUMBER", "Коробка (SSCC)", 140},
    {"BALANCE_PART_TEXT", "Остаток (часть)|по документам", 90},
    {"BALANCE_REAL_PART_TEXT", "Остаток (часть)|по факту", 90},
    {"NAME_USER", "Пользователь", 120},
};

} // namespace

TInventarMarksForm::TInventarMarksForm(TInventarForm *owner, qint64 rowId) : QWidget(owner, Qt::Window), FOwner(owner)
{
    setObjectName(QStringLiteral("InventarMarksForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Список марок к данной позиции:"));
    // The owner is dereferenced here, so it must not be null, although closeEvent tests it again.
    FMarks = std::make_unique<TInventoryRowMarks>(::DM(), &owner->Sheet(), rowId);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto action = [&](const QString &caption, const char *name, const QKeySequence &key) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // An empty sequence leaves the action without a shortcut, reachable from the toolbar only.
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    ActionAdd = action(QStringLiteral("Добавить"), "ActionAdd", QKeySequence(Qt::Key_Insert));
    ActionChangeReal = action(QStringLiteral("Изменить фактическое количество марок"), "ActionChangeReal", QKeySequence());
    ActionDelete = action(QStringLiteral("Удалить"), "ActionDelete", QKeySequence(Qt::Key_Delete));
    ActionUsers = action(QStringLiteral("Пользователи"), "ActionUsers", QKeySequence());
    ActionClose = new QAction(QStringLiteral("Закрыть"), this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::Key_Escape)});
    // Close has no toolbar button, so it is added to the window itself; without this F11 and
    // Escape would not reach it.
    addAction(ActionClose);
    layout->addWidget(bar);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    int pos = 0;
    for (const MarksColumn &c : kMarksColumns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, pos++);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);
    Selection = new TSelectionRowsHelper(Grid, 50);
    Grid->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), clNone, TColor(GetAppIniFile()->ColorSelected()), zvUnassigned);
    // Marks a filled SGTIN whose length is not 27 characters in red: 26 characters turn red, and
    // so does an empty but non-null value, while null keeps the normal colour.
    Grid->OnGetCellParams = [](QObject *, Field *f, CellFont &font, TColor &, bool) {
        if (f && f->FieldName().compare(QLatin1String("SGTIN"), Qt::CaseInsensitive) == 0 && !f->IsNull() && f->AsString().size() != 27)
            font.Color = clRed;
    };
    // Lets the user start typing straight on the actual-balance column; on other columns the key
    // is left to the grid.
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) {
        const Field *f = Grid->SelectedField();
        if (!f || f->FieldName().compare(QLatin1String("BALANCE_REAL_PART_TEXT"), Qt::CaseInsensitive) != 0)
            return;
        if ((Key < Qt::Key_0 || Key > Qt::Key_9) && Key != Qt::Key_Backspace)
            return;
        // Qt codes for the digit keys equal the character codes, so Key_5 becomes the text "5".
        // Backspace opens the editor with an empty value instead.
        const QString first = Key == Qt::Key_Backspace ? QString() : QString(QChar(Key));
        // The text has to be taken from Key before this line, since Key refers to the caller's
        // variable and is zeroed to consume the keystroke.
        Key = 0;
        TypePart(first);
    };

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupSelection"));
    ActionSelect = popup->addAction(QStringLiteral("Выделить позицию"));
    ActionSelect->setObjectName(QStringLiteral("ActionSelect"));
    ActionSelect->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    ActionSelectAll = popup->addAction(QStringLiteral("Выделить все"));
    ActionSelectAll->setObjectName(QStringLiteral("ActionSelectAll"));
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionUnselect = popup->addAction(QStringLiteral("Снять пометки с выделенных"));
    ActionUnselect->setObjectName(QStringLiteral("ActionUnselect"));
    ActionInvert = popup->addAction(QStringLiteral("Инвертировать выделенные"));
    ActionInvert->setObjectName(QStringLiteral("ActionInvert"));
    Grid->SetPopupMenu(popup);
    // Common guard of the four selection actions. They outlive the constructor, so each handler
    // captures its own copy of this lambda.
    auto listed = [this] { return FMarks->List.Active() && !FMarks->List.IsEmpty() && Selection->Enabled(); };
    connect(ActionSelect, &QAction::triggered, this, [this, listed] {
        if (listed())
            Selection->InvertSelection(FMarks->List.FieldByName(QStringLiteral("ID"))->AsString());
    });
    connect(ActionSelectAll, &QAction::triggered, this, [this, listed] {
        if (listed())
            Selection->SetSelectionAll(TSelectionType::stAll, QStringLiteral("ID"));
    });
    connect(ActionUnselect, &QAction::triggered, this, [this, listed] {
        if (listed())
            Selection->SetSelectionAll(TSelectionType::stNone, QStringLiteral("ID"));
    });
    connect(ActionInvert, &QAction::triggered, this, [this, listed] {
        if (listed())
            Selection->SetSelectionAll(TSelectionType::stInvert, QStringLiteral("ID"));
    });

    zvBarCodeScanerReceiver1 = new ScannerReceiver(this);
    zvBarCodeScanerReceiver1->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    // The string is passed by reference, so ScanCode empties the receiver's own copy of the code.
    connect(zvBarCodeScanerReceiver1, &ScannerReceiver::scanned, this, [this](QString &code) { ScanCode(code); });
    connect(ActionAdd, &QAction::triggered, this, [this] {
        QString code;
        if (QueryString(code, QStringLiteral("Введите код марки"), true))
            ScanCode(code);
    });
    connect(ActionChangeReal, &QAction::triggered, this, [this] { changeReal(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { deleteMarks(); });
    connect(ActionUsers, &QAction::triggered, this, [this] {
        auto *users = new TGetInventarUsersForm(this);
        users->Open(::DM(), RowID());
    });
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    resize(900, 420);
}

// FDS is a child object and is destroyed only after the members, FMarks among them. Detaching here
// keeps it from pointing at a List that no longer exists.
TInventarMarksForm::~TInventarMarksForm() { FDS->SetDataSet(nullptr); }

qint64 TInventarMarksForm::RowID() const { return FMarks->RowID(); }

// Both arguments go straight to FMarks; the window itself only keeps the grid off List while it is
// being reloaded.
void TInventarMarksForm::Refresh(bool RefreshParent, qint64 markId)
{
    FDS->SetDataSet(nullptr);
    FMarks->Refresh(RefreshParent, markId);
    FDS->SetDataSet(&FMarks->List);
}

// Serves both the scanner and manual entry. An Exception from the scan is shown as a hint and not
// passed on, and the code is cleared on success and on failure alike.
void TInventarMarksForm::ScanCode(QString &code)
{
    try {
        FDS->SetDataSet(nullptr);
        FMarks->Scan(code);
        FDS->SetDataSet(&FMarks->List);
    } catch (const Exception &e) {
        // The failed scan skipped the attach above, so it is repeated here; otherwise the grid
        // would stay empty after a bad code.
        FDS->SetDataSet(&FMarks->List);
        CreateHintE(e.message());
    }
    code.clear();
}

// Edits the actual quantity of the current mark, starting from the key already pressed. It does
// nothing without the edit policy or when the list is inactive or empty.
void TInventarMarksForm::TypePart(const QString &firstChar)
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("OPER:INVENTAR:EDITMARKS")) || !FMarks->List.Active() || FMarks->List.IsEmpty())
        return;
    QString value = firstChar;
    int lastKey = 0;
    // Repeats until the value is accepted or the dialog is cancelled. If "57" is refused, a new
    // dialog opens with "57" still in it, so the user corrects it rather than retyping.
    for (;;) {
        TGetValStringForm d(this);
        d.SetCoord(Grid->viewport(), Grid->SelectedCoord(), true, true);
        d.EditText->setText(value);
        if (TInventarForm::ExecDialog()(&d) != QDialog::Accepted)
            return;
        value = d.EditText->text();
        lastKey = d.LastKey;
        FDS->SetDataSet(nullptr);
        const bool ok = FMarks->TypePart(value);
        FDS->SetDataSet(&FMarks->List);
        if (ok)
            break;
    }
    // The key that ended the dialog picks the direction: Up goes to the previous mark, anything
    // else to the next, which allows a column to be filled in one pass.
    if (lastKey == Qt::Key_Up)
        FMarks->List.Prior();
    else
        FMarks->List.Next();
}

void TInventarMarksForm::changeReal()
{
    if (!FMarks->List.Active() || FMarks->List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const int answer = GetConfirm(QStringLiteral("Изменить фактическое наличие марок:"), QStringLiteral("= расчетному"),
                                  QStringLiteral("Очистить"));
    // Two answers lead to a change, and any other one leaves the marks as they are. SetAllParts
    // receives true for mrConfirmIgnore and false for mrConfirmOk.
    if (answer != mrConfirmOk && answer != mrConfirmIgnore)
        return;
    FDS->SetDataSet(nullptr);
    FMarks->SetAllParts(answer == mrConfirmIgnore);
    FDS->SetDataSet(&FMarks->List);
}

void TInventarMarksForm::deleteMarks()
{
    if (!FMarks->List.Active() || FMarks->List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    std::vector<qint64> ids;
    // A selection takes precedence over the current row: with three marks selected exactly those
    // three are deleted, and with none only the current one.
    if (Selection->SelectionCount() > 0) {
        if (GetConfirm(QStringLiteral("Вы хотите удалить выделенные марки из списка?")) != mrConfirmOk)
            return;
        for (const QString &id : Selection->GetSelectionIDArray())
            ids.push_back(id.toLongLong());
        // Cleared after the IDs are copied, so the selection does not keep marks about to be
        // deleted. Declining the question leaves it intact.
        Selection->Clear();
    } else {
        if (GetConfirm(QStringLiteral("Вы хотите удалить марку из списка?")) != mrConfirmOk)
            return;
        // The ID must be read before the deletion, while the cursor is still on the chosen mark.
        ids.push_back(FMarks->List.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
    FDS->SetDataSet(nullptr);
    FMarks->DeleteMarks(ids);
    FDS->SetDataSet(&FMarks->List);
}

void TInventarMarksForm::closeEvent(QCloseEvent *e)
{
    // Marks may have changed while the window was open, so the owner's sum is shown anew if it is
    // set to do that automatically.
    if (FOwner && FOwner->AutoShowSumma())
        FOwner->ShowSumma();
    QWidget::closeEvent(e);
}

// Keeps one marks window per owner: a window already showing rowId is raised without reloading,
// and windows for other rows met before it are closed. Returns null if the form was not created or
// an Exception was caught and shown as a hint.
TInventarMarksForm *ShowInventoryRowMarks(TInventarForm *owner, qint64 rowId)
{
    try {
        for (TInventarMarksForm *open : owner->findChildren<TInventarMarksForm *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (open->RowID() == rowId) {
                open->show();
                open->raise();
                return open;
            }
            // WA_DeleteOnClose defers the deletion to the event loop, and findChildren returned a
            // separate list, so closing does not disturb the iteration.
            open->close();
        }
        QWidget *w = CreateFormWithWaitCursor([owner, rowId](QWidget *) { return new TInventarMarksForm(owner, rowId); }, owner, false);
        auto *form = qobject_cast<TInventarMarksForm *>(w);
        if (!form)
            return nullptr;
        QString caption = QStringLiteral("Список марок к данной позиции:");
        // The fields are read from the sheet's current row, so they are used only after the row
        // was located. The title then looks like "125: name"; otherwise the general one stays.
        if (owner->Sheet().LocateRow(rowId))
            caption = owner->Sheet().Table.FieldByName(QStringLiteral("ID_GOODS"))->AsString() + QStringLiteral(": ") +
                      owner->Sheet().Table.FieldByName(QStringLiteral("NAME"))->AsString();
        form->setWindowTitle(caption);
        form->Refresh(false, 0);
        form->show();
        return form;
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return nullptr;
    }
}
