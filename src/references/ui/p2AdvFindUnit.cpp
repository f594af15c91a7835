/*
 * Runs a name search over the table of a target list and keeps that list on the row selected in
 * the results. A search goes from BitBtnFindClick() through the virtual RunSearch() to the query
 * object, whose rows the grid shows. Each scroll of the query calls Find(), which asks the target
 * list to locate the current ID. The window is made in two steps, constructor and then
 * FormCreate(), because the second uses virtual calls that must reach a derived class. The
 * destructor saves the settings only if the second step ran.
 */
#include "p2AdvFindUnit.h"

#include "p2RefUnit.h"

#include "AppIniFile.h"
#include "CompHelpersUi.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FbDataSet.h"
#include "RefListColumns.h"
#include "WinColors.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// FormCreate() reads this settings key and the destructor writes it.
const QString DoContainingKey = QStringLiteral("DoContaining");
const QString NoTextWarning = QStringLiteral("Наберите текст для поиска");
const QString OstatField = QStringLiteral("Ostat");

// QPointer becomes null when the window is deleted, so the next GetAdvFindForm() builds a new one.
QPointer<TAdvFindForm> gAdvFindForm;

QPushButton *newButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TAdvFindForm::TAdvFindForm(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // Closing destroys the window, and this is what leads to the saving in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск в списке"));
    setMinimumSize(360, 200);
    // The query must exist before the data source below takes its address.
    FSearch = std::make_unique<TAdvFindQuery>();

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    EditText = new QComboBox(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setEditable(true);
    // The combo box adds nothing by itself on Enter; new texts enter the list through
    // addToHistory().
    EditText->setInsertPolicy(QComboBox::NoInsert);
    EditText->setMaxVisibleItems(30);
    EditText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    EditText->setMinimumWidth(120);
    EditText->lineEdit()->installEventFilter(this);
    BtnDoStarting = new QToolButton(this);
    BtnDoStarting->setObjectName(QStringLiteral("BtnDoStarting"));
    BtnDoStarting->setText(QStringLiteral("Начало"));
    BtnDoStarting->setToolTip(QStringLiteral("Переключить на поиск с начала строки \r\nпо нормированной строке (более быстрый) (F12)"));
    BtnDoStarting->setCheckable(true);
    BtnDoContaining = new QToolButton(this);
    BtnDoContaining->setObjectName(QStringLiteral("BtnDoContaining"));
    BtnDoContaining->setText(QStringLiteral("Вхождение"));
    BtnDoContaining->setToolTip(QStringLiteral(
        "Переключить на поиск любого вхождения \r\nв оригинальную строку - менее быстрый, \r\nно более точный (F12)"));
    BtnDoContaining->setCheckable(true);
    auto *modes = new QButtonGroup(this);
    // With an exclusive group, checking one mode unchecks the other, so reading a single button is
    // enough to know the mode.
    modes->setExclusive(true);
    modes->addButton(BtnDoStarting);
    modes->addButton(BtnDoContaining);
    BitBtnFind = newButton(this, "BitBtnFind", QStringLiteral("Найти"), QStringLiteral("Поиск"));
    BitBtnOk = newButton(this, "BitBtnOk", QStringLiteral("Перейти"), QStringLiteral("Перейти"));
    BitBtnCancel = newButton(this, "BitBtnCancel", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));
    top->addWidget(BtnDoStarting);
    top->addWidget(BtnDoContaining);
    top->addWidget(EditText, 1);
    top->addWidget(BitBtnFind);
    top->addWidget(BitBtnOk);
    top->addWidget(BitBtnCancel);
    root->addLayout(top);

    DS = new ::DataSource(this, &FSearch->Query());
    DS->setObjectName(QStringLiteral("DS"));
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(DS);
    Grid->installEventFilter(this);
    Grid->OnGetCellParams = [this](QObject *Sender, Field *AField, CellFont &AFont, TColor &Background, bool Highlight) {
        GridGetCellParams(Sender, AField, AFont, Background, Highlight);
    };
    root->addWidget(Grid, 1);

    auto *status = new QHBoxLayout;
    DBStatusLabel = new QLabel(this);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    LabFetched = new QLabel(this);
    LabFetched->setObjectName(QStringLiteral("LabFetched"));
    status->addWidget(DBStatusLabel);
    status->addStretch(1);
    status->addWidget(LabFetched);
    root->addLayout(status);

    Popup = new QMenu(this);
    Popup->setObjectName(QStringLiteral("Popup"));
    NOk = new QAction(QStringLiteral("Выбор"), this);
    NOk->setObjectName(QStringLiteral("NOk"));
    NOk->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The keys work wherever the focus is inside this window. For that the actions are also added
    // to the window itself, not just to the popup menu.
    NOk->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    NREturn = new QAction(QStringLiteral("Вернуться"), this);
    NREturn->setObjectName(QStringLiteral("NREturn"));
    NREturn->setToolTip(QStringLiteral("Вернуться обратно"));
    NREturn->setShortcut(QKeySequence(Qt::Key_F3));
    NREturn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Popup->addAction(NOk);
    Popup->addAction(NREturn);
    Popup->setDefaultAction(NOk);
    addAction(NOk);
    addAction(NREturn);
    Grid->SetPopupMenu(Popup);
    InvisibleF12Action = new QAction(this);
    InvisibleF12Action->setObjectName(QStringLiteral("InvisibleF12Action"));
    InvisibleF12Action->setShortcut(QKeySequence(Qt::Key_F12));
    InvisibleF12Action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(InvisibleF12Action);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    // The elapsed time stays for 3 seconds after the latest search, as each start() begins the
    // interval anew.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, LabFetched, &QLabel::clear);

    connect(BitBtnFind, &QPushButton::clicked, this, &TAdvFindForm::BitBtnFindClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TAdvFindForm::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // clicked is not emitted by setChecked(), so restoring the mode in FormCreate() starts no
    // search. The F12 handler has to repeat the search itself for the same reason.
    connect(BtnDoStarting, &QToolButton::clicked, this, &TAdvFindForm::BtnDoStartingClick);
    connect(BtnDoContaining, &QToolButton::clicked, this, &TAdvFindForm::BtnDoStartingClick);
    connect(NOk, &QAction::triggered, this, &TAdvFindForm::NOkClick);
    connect(NREturn, &QAction::triggered, this, &TAdvFindForm::NREturnClick);
    connect(InvisibleF12Action, &QAction::triggered, this, &TAdvFindForm::InvisibleF12ActionExecute);

    FSearch->Query().AfterScroll = [this](DataSet &) {
        updateStatus();
        Find();
    };
}

TAdvFindForm::~TAdvFindForm()
{
    // FSearch is a member and is destroyed before the child widgets, which go in the QWidget base
    // destructor. The grid is detached first so that it does not outlive its data.
    if (Grid)
        Grid->SetDataSource(nullptr);
    // Without FormCreate() neither the history nor the mode was loaded, and the section name is
    // empty, so there is nothing valid to save.
    if (FCreated) {
        History.Save();
        // An exception leaving a destructor would end the program, so a failed write is dropped.
        try {
            GetAppIniFile()->WriteBool(FSection, DoContainingKey, BtnDoContaining->isChecked());
        } catch (const Exception &) {
        }
    }
    try {
        // The handler is removed before closing, so that closing the query cannot call back into a
        // window being destroyed.
        FSearch->Query().AfterScroll = nullptr;
        FSearch->Close();
    } catch (const Exception &) {
    }
    if (gAdvFindForm == this)
        gAdvFindForm = nullptr;
}

void TAdvFindForm::FormCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    // metaObject() is virtual. In the base constructor it would still give the base class's name,
    // and a derived window would share its settings section.
    FSection = QString::fromLatin1(metaObject()->className());
    auto *saver = new TzvFormSaver(this);
    saver->setObjectName(QStringLiteral("FormSaver"));
    SetColumns();
    Grid->Loaded();
    History.Load();
    EditText->addItems(History.Items);
    // Filling an empty combo box selects its first item. The selection and text are reset so that
    // the window opens with an empty field.
    EditText->setCurrentIndex(-1);
    EditText->setEditText(QString());
    // Containing search is the mode when no setting has been saved.
    const bool containing = GetAppIniFile()->ReadBool(FSection, DoContainingKey, true);
    (containing ? BtnDoContaining : BtnDoStarting)->setChecked(true);
    EditText->setFocus();
}

bool TAdvFindForm::HasSearchText() const { return !EditText->currentText().trimmed().isEmpty(); }

// The list's element must not be null; BitBtnFindClick() checks this before the call. Book() is
// virtual, so a derived window can change the conditions without replacing this method.
int TAdvFindForm::RunSearch(Tp2RefForm *List, const QString &Text)
{
    return FSearch->Search(List->Element()->TableName(), Text, BtnDoContaining->isChecked(), Book());
}

void TAdvFindForm::SetColumns() { SetRefListColumns(Grid, {{"NAME", "Наименование"}}); }

Tp2RefForm *TAdvFindForm::TargetList() const { return Getp2RefForm(); }

void TAdvFindForm::updateStatus()
{
    fb::FbDataSet &q = FSearch->Query();
    // On row 3 with a record count of 25 the label shows "3:25"; with the query closed it is
    // empty.
    DBStatusLabel->setText(q.Active() ? QStringLiteral("%1:%2").arg(q.RecNo()).arg(q.RecordCount()) : QString());
}

bool TAdvFindForm::Find()
{
    Tp2RefForm *list = TargetList();
    if (!list || !list->Element())
        return FSearch->Find(nullptr);
    TAdvFindList target;
    target.TableName = list->Element()->TableName();
    target.Open = list->Table && list->Table->Active();
    // The callback holds a guarded pointer and checks it at each use, so a list window closed in
    // the meantime gives false instead of a call on a deleted object.
    QPointer<Tp2RefForm> guard(list);
    target.LocateID = [guard](qint64 id) { return guard && guard->Table && guard->Table->LocateID(id); };
    return FSearch->Find(&target);
}

void TAdvFindForm::addToHistory(const QString &text)
{
    // When the history does not take the text, the drop-down is left alone too, which keeps the
    // two in step.
    if (!History.Add(text))
        return;
    const QString edit = EditText->currentText();
    // Inserting the item and resetting the index can change the edit text. It is put back
    // afterwards, and blocked signals keep the combo box's listeners from seeing the steps
    // between.
    const QSignalBlocker block(EditText);
    EditText->insertItem(0, text);
    EditText->setCurrentIndex(-1);
    EditText->setEditText(edit);
}

void TAdvFindForm::BitBtnFindClick()
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QString text = EditText->currentText();
    // This check comes before the query is closed, so a search without text leaves the earlier
    // results in place.
    if (!HasSearchText()) {
        CreateHintW(NoTextWarning, QString(), 5);
        return;
    }
    int found = 0;
    {
        // The inner block ends the wait cursor and enables the controls again before the grid
        // takes the focus and the results are shown.
        TWaitCursor wait;
        ControlsDisabler off(&FSearch->Query());
        FSearch->Close();
        Tp2RefForm *list = TargetList();
        if (!list || !list->Element())
            return;
        found = RunSearch(list, text);
    }
    updateStatus();
    if (found > 0) {
        Grid->setFocus();
        FSearch->Query().First();
        // Find() is called directly so that the list moves to the first result without depending
        // on a scroll event.
        Find();
        // A derived window may accept a search by other conditions in HasSearchText(), so the text
        // can be empty even here and must not enter the history.
        if (!text.trimmed().isEmpty())
            addToHistory(text);
        AfterFound();
    }
    // The time is shown even when nothing was found; 1234 ms gives "1.2 сек.".
    LabFetched->setText(QString::number(double(elapsed.elapsed()) / 1000.0, 'f', 1) + QStringLiteral(" сек."));
    Timer1->start();
}

void TAdvFindForm::BitBtnOkClick()
{
    // The list is brought forward only if it could be placed on the current result; otherwise the
    // user stays in the search window.
    if (Find() && TargetList())
        NREturnClick();
}

void TAdvFindForm::NREturnClick()
{
    Tp2RefForm *list = TargetList();
    if (!list)
        return;
    // A list inside an MDI area needs its main window shown and its subwindow made active. A
    // free-standing list skips this and is handled by the calls below.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(list->parentWidget())) {
        if (QWidget *main = MainForm())
            main->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    list->show();
    list->raise();
    list->activateWindow();
    list->Grid->setFocus();
}

void TAdvFindForm::NOkClick()
{
    // With the focus anywhere but in the grid, a mode button included, Enter starts a search.
    if (Grid->hasFocus())
        BitBtnOkClick();
    else
        BitBtnFindClick();
}

void TAdvFindForm::BtnDoStartingClick()
{
    // Before the first search the query is closed, so a click then only changes the mode.
    if (FSearch->Query().Active())
        BitBtnFindClick();
}

void TAdvFindForm::InvisibleF12ActionExecute()
{
    (BtnDoStarting->isChecked() ? BtnDoContaining : BtnDoStarting)->setChecked(true);
    if (FSearch->Query().Active())
        BitBtnFindClick();
}

void TAdvFindForm::GridGetCellParams(QObject *, Field *, CellFont &AFont, TColor &, bool Highlight)
{
    fb::FbDataSet &q = FSearch->Query();
    // Highlighted rows keep their own colours, and without a current row there is no value to
    // test.
    if (Highlight || !q.Active() || q.IsEmpty())
        return;
    const Field *ostat = q.FindField(OstatField);
    // Only an exact 0 changes the colour: 0.5 and Null keep the normal font. Results without this
    // field are left alone as well.
    if (ostat && !ostat->IsNull() && ostat->AsFloat() == 0)
        AFont.Color = GetAppIniFile()->ColorNullOstat();
}

bool TAdvFindForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the text field searches (the field's own line edit would swallow it).
    if (watched == EditText->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            BitBtnFindClick();
            // Returning true stops the key here, so the line edit does not handle it a second
            // time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TAdvFindForm *GetAdvFindForm()
{
    if (!gAdvFindForm) {
        gAdvFindForm = new TAdvFindForm;
        // Run after construction is complete, and only for a new window; an existing one keeps its
        // text, mode and results.
        gAdvFindForm->FormCreate();
    }
    return gAdvFindForm;
}
