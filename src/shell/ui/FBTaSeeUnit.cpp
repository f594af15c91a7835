/*
 * Builds the window of a Firebird table console and turns its buttons into calls on the TFBTaSee
 * model, which owns the table and does the database work. The button handlers run inside guarded,
 * so a database error ends as a message and the window stays usable. UpdateStatus is called by
 * handlers and also hooked to the table's events, so the labels follow the table whichever way it
 * changes. The grid layout is kept per table: OpenTable names the layout variant and switches the
 * saver on, and saveLayout writes the layout and switches it off again.
 */
#include "FBTaSeeUnit.h"

#include "DMQueries.h"
#include "FBTaSee.h"
#include "KnownForms.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvdbGridSaver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Returns the widget it was given, so a control can be created, named and stored in one
// expression.
template <class T>
T *consoleControl(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton *speedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = consoleControl(new QToolButton(parent), name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// A state outside these four gives an empty string, which blanks the label.
QString DataSetStateText(const DataSet &ds)
{
    switch (ds.State()) {
    case dsInactive: return QStringLiteral("Закрыт");
    case dsBrowse: return QStringLiteral("Просмотр");
    case dsEdit: return QStringLiteral("Редактирование");
    case dsInsert: return QStringLiteral("Вставка");
    default: return QString();
    }
}

TFBtaSeeForm::TFBtaSeeForm(QWidget *parent, fb::Database *db) : QWidget(parent)
{
    setObjectName(QStringLiteral("FBtaSeeForm"));
    setWindowTitle(QStringLiteral("(ZV) - Просмотр данных Firebird"));
    // Closing the window deletes the object, so it must be created with new, and a pointer to it
    // is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a data module db stays null, and the model is created with a null connection.
    if (!db && DM())
        db = DMFibDB();
    // The model is a Qt child of the form, so it is deleted in the base destructor, after the
    // form's own destructor body and members. The hooks set on it below have to be cleared with
    // that in mind.
    FModel = new TFBTaSee(db, this);
    ThisDS.SetDataSet(FModel->Table);

    auto *lay = new QVBoxLayout(this);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Фильтр:"), this));
    EditFilter = consoleControl(new QLineEdit(this), "EditFilter");
    row1->addWidget(EditFilter, 1);
    BitBtn1 = consoleControl(new QPushButton(QStringLiteral("Применить"), this), "BitBtn1");
    row1->addWidget(BitBtn1);
    FileEdit = consoleControl(new QComboBox(this), "FileEdit");
    FileEdit->setEditable(true);
    FileEdit->setMinimumWidth(220);
    row1->addWidget(FileEdit, 1);
    lay->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    SpeedButtonOpen = speedButton(this, "SpeedButtonOpen", QStringLiteral("Открыть таблицу"));
    SpeedButton3 = speedButton(this, "SpeedButton3", QStringLiteral("Выполнить запрос"));
    SpeedButton1 = speedButton(this, "SpeedButton1", QStringLiteral("Прочитать все"));
    SpeedButtonSQL = speedButton(this, "SpeedButtonSQL", QStringLiteral("Выполнить SQL"));
    BtnCommit = speedButton(this, "BtnCommit", QStringLiteral("Подтвердить"));
    SpeedButton4 = speedButton(this, "SpeedButton4", QStringLiteral("Откатить"));
    for (QToolButton *b : {SpeedButtonOpen, SpeedButton3, SpeedButton1, SpeedButtonSQL, BtnCommit, SpeedButton4})
        row2->addWidget(b);
    DBNavigator = consoleControl(new QToolBar(this), "DBNavigator");
    struct Nav { const char *name, *text, *hint; };
    const Nav nav[] = {{"nbFirst", "|<", "Первая запись"}, {"nbPrior", "<", "Предыдущая запись"},
                       {"nbNext", ">", "Следующая запись"}, {"nbLast", ">|", "Последняя запись"},
                       {"nbInsert", "+", "Добавить"},       {"nbDelete", "−", "Удалить"},
                       {"nbPost", "v", "Подтвердить изменения"}, {"nbCancel", "x", "Отменить изменения"}};
    for (const Nav &n : nav) {
        QAction *a = DBNavigator->addAction(QString::fromUtf8(n.text));
        a->setObjectName(QString::fromLatin1(n.name));
        a->setToolTip(QString::fromUtf8(n.hint));
        // The lambda outlives the local nav array, so it takes its own copy of the name.
        // QByteArray also makes the == tests below compare text and not pointers.
        const QByteArray key = n.name;
        connect(a, &QAction::triggered, this, [this, key] {
            guarded([this, key] {
                TFBTaSeeTable *t = FModel->Table;
                // The navigator buttons stay enabled while no table is open, so a click is dropped
                // here.
                if (!t->Active())
                    return;
                if (key == "nbFirst") t->First();
                else if (key == "nbPrior") t->Prior();
                else if (key == "nbNext") t->Next();
                else if (key == "nbLast") t->Last();
                else if (key == "nbInsert") t->Insert();
                else if (key == "nbDelete") t->Delete();
                else if (key == "nbPost") t->Post();
                else if (key == "nbCancel") t->Cancel();
            });
            UpdateStatus();
        });
    }
    row2->addWidget(DBNavigator);
    CheckSQLMonitor = consoleControl(new QCheckBox(QStringLiteral("Включить sql-мониторинг"), this), "CheckSQLMonitor");
    row2->addWidget(CheckSQLMonitor);
    row2->addStretch(1);
    lay->addLayout(row2);
    Memo = consoleControl(new QPlainTextEdit(this), "Memo");
    Memo->setMaximumHeight(110);
    lay->addWidget(Memo);

    PageControl = consoleControl(new QTabWidget(this), "PageControl");
    DBGrid = consoleControl(new TzvDBGrid(PageControl), "DBGrid");
    DBGrid->SetDataSource(&ThisDS);
    DBGrid->SetOption(dgMultiSelect, true);
    // The saver stays off until OpenTable has set a variant; until then saveLayout returns at once
    // and writes nothing.
    DBGrid->SetSaverEnabled(false);
    PageControl->addTab(DBGrid, QStringLiteral("Таблица"));
    MemoLOG = consoleControl(new QPlainTextEdit(PageControl), "MemoLOG");
    MemoLOG->setReadOnly(true);
    PageControl->addTab(MemoLOG, QStringLiteral("Лог"));
    PageControl->setCurrentIndex(0);
    lay->addWidget(PageControl, 1);

    auto *status = new QHBoxLayout;
    StatusLabelRec = consoleControl(new QLabel(this), "StatusLabelRec");
    StatusLabel = consoleControl(new QLabel(this), "StatusLabel");
    for (QLabel *l : {StatusLabelRec, StatusLabel}) {
        l->setToolTip(QStringLiteral("Двойной клик - отключить / включить"));
        l->installEventFilter(this);
        status->addWidget(l);
    }
    status->addStretch(1);
    lay->addLayout(status);
    DBGrid->Loaded();

    FModel->OnLog = [this](const QString &line) { MemoLOG->appendPlainText(line); };
    // The layout has to be saved before the close, while the grid still shows the columns of the
    // open table.
    FModel->Table->BeforeClose = [this](DataSet &) { saveLayout(); };
    // The chained assignment gives each of these events its own copy of the same handler.
    FModel->Table->AfterOpen = FModel->Table->AfterClose = FModel->Table->AfterScroll = FModel->Table->AfterPost =
        FModel->Table->AfterDelete = FModel->Table->AfterInsert = FModel->Table->AfterEdit = FModel->Table->AfterCancel =
            [this](DataSet &) { UpdateStatus(); };

    connect(SpeedButtonOpen, &QToolButton::clicked, this, &TFBtaSeeForm::OpenTable);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFBtaSeeForm::SpeedButton3Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFBtaSeeForm::SpeedButton1Click);
    connect(SpeedButtonSQL, &QToolButton::clicked, this, &TFBtaSeeForm::SpeedButtonSQLClick);
    connect(BtnCommit, &QToolButton::clicked, this, [this] { BtnCommitClick(true); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { BtnCommitClick(false); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFBtaSeeForm::BitBtn1Click);
    // "Применить" is the window's cancel button: Esc presses it.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, BitBtn1, &QPushButton::click);
    connect(CheckSQLMonitor, &QCheckBox::toggled, this, [this](bool on) { FModel->SetSQLMonitor(on); });

    // If the names can't be read, a message is shown and the window still opens with an empty
    // list; a name can be typed because the box is editable.
    guarded([this] { FileEdit->addItems(FModel->TableNames()); });
    // Filling an empty combo box selects its first item; this undoes it, so no table is
    // preselected.
    FileEdit->setCurrentIndex(-1);
    FSaver = new TzvFormSaver(this);
    AdjustFormStyleToInterface(this);
    UpdateStatus();
}

// The two close hooks are cleared first because the model outlives this destructor: a close during
// its own deletion would otherwise call into a form that is already gone. The layout is then saved
// directly, while the grid still exists.
TFBtaSeeForm::~TFBtaSeeForm()
{
    FModel->Table->BeforeClose = {};
    FModel->Table->AfterClose = {};
    saveLayout();
}

// EAbort is caught first and swallowed, so a cancelled action ends silently, while any other
// Exception shows its text. Statements after the one that threw are skipped inside the handler,
// but the caller goes on, which is why UpdateStatus stands outside the guarded calls.
void TFBtaSeeForm::guarded(const std::function<void()> &Handler)
{
    try {
        Handler();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
}

// Saves at most once per opened table: the flag is cleared at the end, so when BeforeClose has
// already saved, the call from the destructor does nothing.
void TFBtaSeeForm::saveLayout()
{
    if (!DBGrid->SaverEnabled())
        return;
    if (DBGrid->Saver())
        DBGrid->Saver()->SaveGrid();
    DBGrid->SetSaverEnabled(false);
}

// The variant changes only after the model has opened the table. If an earlier table is closed on
// the way, BeforeClose still saves its layout under its own variant. When opening fails, the
// exception skips the saver steps.
void TFBtaSeeForm::OpenTable()
{
    guarded([this] {
        FModel->OpenTable(FileEdit->currentText());
        if (DBGrid->Saver()) {
            DBGrid->Saver()->SetThVariant(TFBTaSee::LayoutVariant(FileEdit->currentText()));
            DBGrid->SetSaverEnabled(true);
            DBGrid->Saver()->RestoreGrid();
        }
    });
    UpdateStatus();
}

// Runs the text of the memo as a query. Unlike OpenTable it neither switches the saver on nor
// restores a layout.
void TFBtaSeeForm::SpeedButton3Click()
{
    guarded([this] {
        if (DBGrid->Saver())
            DBGrid->Saver()->SetThVariant(TFBTaSee::LayoutVariant(FileEdit->currentText()));
        FModel->OpenQuery(Memo->toPlainText());
    });
    UpdateStatus();
}

// The model gets UpdateStatus as a callback with which it can refresh the row count during the
// read; the call after guarded covers the end and a failure.
void TFBtaSeeForm::SpeedButton1Click()
{
    guarded([this] { FModel->FetchAll([this] { UpdateStatus(); }); });
    UpdateStatus();
}

void TFBtaSeeForm::SpeedButtonSQLClick()
{
    guarded([this] { FModel->ExecSQL(Memo->toPlainText()); });
}

// Serves both transaction buttons: true commits, false rolls back.
void TFBtaSeeForm::BtnCommitClick(bool Commit)
{
    guarded([this, Commit] { Commit ? FModel->Commit() : FModel->Rollback(); });
    UpdateStatus();
}

void TFBtaSeeForm::BitBtn1Click()
{
    guarded([this] { FModel->ApplyFilter(EditFilter->text()); });
    UpdateStatus();
}

// A label that is switched off keeps its last text. The count is asked for only when the table is
// active; a closed one shows 0.
void TFBtaSeeForm::UpdateStatus()
{
    const TFBTaSeeTable *t = FModel->Table;
    if (StatusLabelRec->isEnabled())
        StatusLabelRec->setText(QStringLiteral("Строк: ") + QString::number(t->Active() ? t->RecordCount() : 0));
    if (StatusLabel->isEnabled())
        StatusLabel->setText(DataSetStateText(*t));
}

// The state of the first label decides for both, so they can't get out of step. UpdateStatus at
// the end fills them at once when they come back on, and changes nothing when they have just been
// disabled.
void TFBtaSeeForm::StatusLabelRecDblClick()
{
    const bool wasOn = StatusLabelRec->isEnabled();
    StatusLabelRec->setEnabled(!wasOn);
    StatusLabel->setEnabled(!wasOn);
    CreateHint(wasOn ? QStringLiteral("Сообщения отключены!") : QStringLiteral("Сообщения активизированы"));
    UpdateStatus();
}

// The filter sees the double click before the label does, so a disabled label can still be
// switched on again. Returning true ends the handling of that click; other events go on as usual.
bool TFBtaSeeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == StatusLabelRec || watched == StatusLabel)) {
        StatusLabelRecDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterFBTaSeeForm() { RegisterKnownForm<TFBtaSeeForm>(); }
