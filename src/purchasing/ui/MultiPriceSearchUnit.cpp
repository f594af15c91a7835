/*
 * Runs the name search behind the search window and keeps the asking price list on the matching
 * row. Find() reads the hits into Query, which feeds Grid through FDS; a scroll in Query reaches
 * RowChanged(), which locates the same ID in the bound form's main data set. Return() then just
 * brings that form forward, since its row has already moved. The search mode and the text history
 * are loaded from the local settings in the constructor and saved in the destructor, and callers
 * share one window through Get().
 */
#include "MultiPriceSearchUnit.h"

#include "AppIniFile.h"
#include "MultiPriceBadSeriesScan.h"
#include "DMQueries.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "GridColumnHelpers.h"
#include "MultiPriceUIUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSearchSection = QStringLiteral("TMultiPriceSearchForm");
// Limits what is saved, not the drop-down list: new texts go in at index 0, so beyond 20 the
// oldest stay listed while the window lives but are not stored.
constexpr int kHistoryKept = 20;
// A guarded pointer: it turns null once the window is deleted, and Get() then makes a new one.
QPointer<TMultiPriceSearchForm> gSearchForm;

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

TMultiPriceSearchForm::TMultiPriceSearchForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MultiPriceSearchForm"));
    // Closing deletes the window, and it is the destructor that saves the mode and the history.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск в мультипрайсе"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    EditText = new QComboBox(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setEditable(true);
    EditText->setMaxVisibleItems(30);
    // Enter would otherwise make the combo box add the typed text itself; Find() adds it once a
    // search has brought rows.
    EditText->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(EditText, 1);
    BtnDoStarting = toolButton(this, "BtnDoStarting", QStringLiteral("С начала"),
                               QStringLiteral("Переключить на поиск с начала строки \r\nпо нормированной строке (более быстрый) (F12)"));
    BtnDoContaining = toolButton(this, "BtnDoContaining", QStringLiteral("Вхождение"),
                                 QStringLiteral("Переключить на поиск любого вхождения \r\nв оригинальную строку - менее быстрый, \r\nно более точный (F12)"));
    // A button group is exclusive by default, so checking one button releases the other.
    // Containing() can therefore look at a single button.
    auto *modes = new QButtonGroup(this);
    for (QToolButton *b : {BtnDoStarting, BtnDoContaining}) {
        b->setCheckable(true);
        modes->addButton(b);
        top->addWidget(b);
    }
    BitBtnFind = toolButton(this, "BitBtnFind", QStringLiteral("Найти"), QStringLiteral("Поиск"));
    BitBtnOk = toolButton(this, "BitBtnOk", QStringLiteral("Перейти"), QStringLiteral("Перейти"));
    BitBtnCancel = toolButton(this, "BitBtnCancel", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));
    for (QToolButton *b : {BitBtnFind, BitBtnOk, BitBtnCancel})
        top->addWidget(b);
    layout->addLayout(top);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    int pos = 0;
    AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование в прайс-листе"), 300, pos++);
    AddGridColumn(Grid, QStringLiteral("NAME_QT"), QStringLiteral("Наименование (сервис)"), 220, pos++);
    AddGridColumn(Grid, QStringLiteral("NAME_GOODS"), QStringLiteral("Наименование в справочнике"), 220, pos++);
    layout->addWidget(Grid, 1);
    auto *bottom = new QHBoxLayout;
    LabFetched = new QLabel(this);
    LabFetched->setObjectName(QStringLiteral("LabFetched"));
    DBStatusLabel = new QLabel(this);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    bottom->addWidget(DBStatusLabel);
    bottom->addStretch(1);
    bottom->addWidget(LabFetched);
    layout->addLayout(bottom);
    FClearFetched = new QTimer(this);
    FClearFetched->setSingleShot(true);
    FClearFetched->setInterval(3000);
    connect(FClearFetched, &QTimer::timeout, LabFetched, &QLabel::clear);

    NOk = new QAction(QStringLiteral("Выбор"), this);
    NOk->setObjectName(QStringLiteral("NOk"));
    NREturn = new QAction(QStringLiteral("Вернуться"), this);
    NREturn->setObjectName(QStringLiteral("NREturn"));
    NREturn->setShortcut(QKeySequence(Qt::Key_F3));
    NREturn->setToolTip(QStringLiteral("Вернуться обратно"));
    ActionSwitchMode = new QAction(this);
    ActionSwitchMode->setObjectName(QStringLiteral("ActionSwitchMode"));
    ActionSwitchMode->setShortcut(QKeySequence(Qt::Key_F12));
    // A shortcut works once its action is added to a widget; with the window context F3 and F12
    // act whichever control here has the focus.
    for (QAction *a : {NOk, NREturn, ActionSwitchMode}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    EditText->setContextMenuPolicy(Qt::ActionsContextMenu);
    EditText->addAction(NOk);
    EditText->addAction(NREturn);
    connect(NOk, &QAction::triggered, this, [this] { Return(); });
    connect(NREturn, &QAction::triggered, this, [this] { Return(); });
    connect(ActionSwitchMode, &QAction::triggered, this, [this] { SwitchMode(); });
    connect(BitBtnFind, &QToolButton::clicked, this, [this] { Find(); });
    connect(BitBtnOk, &QToolButton::clicked, this, [this] { Return(); });
    connect(BitBtnCancel, &QToolButton::clicked, this, &QWidget::close);
    connect(EditText->lineEdit(), &QLineEdit::returnPressed, this, [this] { Find(); });
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            Key = 0;
            Return();
        }
    };
    Query.AfterScroll = [this](DataSet &) { RowChanged(); };

    // Containing is the mode when nothing has been saved. The history keys run from History0, the
    // newest, to History19.
    CustomIniFile *ini = GetAppIniFile();
    (ini->ReadBool(kSearchSection, QStringLiteral("DoContaining"), true) ? BtnDoContaining : BtnDoStarting)->setChecked(true);
    for (int i = 0; i < kHistoryKept; ++i) {
        const QString line = ini->ReadString(kSearchSection, QStringLiteral("History") + QString::number(i), QString());
        if (!line.isEmpty())
            EditText->addItem(line);
    }
    // Adding the first item to an empty combo box selects it, so the edit line is cleared to open
    // blank.
    EditText->setEditText(QString());
    resize(800, 400);
}

TMultiPriceSearchForm::~TMultiPriceSearchForm()
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteBool(kSearchSection, QStringLiteral("DoContaining"), Containing());
    const QStringList lines = History();
    // value(i) gives an empty string past the end of the list: with 3 texts, History3 to History19
    // are overwritten with blanks and keep no stale entries.
    for (int i = 0; i < kHistoryKept; ++i)
        ini->WriteString(kSearchSection, QStringLiteral("History") + QString::number(i), lines.value(i));
    // Query is a member and is destroyed before the child objects are, so the data source lets go
    // of it while both still exist.
    FDS->SetDataSet(nullptr);
    if (gSearchForm == this)
        gSearchForm = nullptr;
}

TMultiPriceSearchForm *TMultiPriceSearchForm::Current() { return gSearchForm; }

// The first asker becomes the window's parent; a later call from another list just rebinds the
// open window, whose rows then move that list. Showing the window is left to the caller.
TMultiPriceSearchForm *TMultiPriceSearchForm::Get(TMultiPriceUIForm *Asking)
{
    if (!gSearchForm)
        gSearchForm = new TMultiPriceSearchForm(Asking);
    gSearchForm->FMultiPriceForm = Asking;
    return gSearchForm;
}

bool TMultiPriceSearchForm::Containing() const { return BtnDoContaining->isChecked(); }

QStringList TMultiPriceSearchForm::History() const
{
    QStringList out;
    for (int i = 0; i < EditText->count(); ++i)
        out << EditText->itemText(i);
    return out;
}

// True means that the query ran, even if it found nothing. An exception from the query goes on to
// the caller.
bool TMultiPriceSearchForm::Find()
{
    const QString text = EditText->currentText().trimmed();
    if (text.isEmpty()) {
        CreateHintW(QStringLiteral("Наберите текст для поиска"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer clock;
    clock.start();
    FDS->SetDataSet(nullptr);
    try {
        Query.Close();
        DMReadQuery(&Query, MultiPriceSearchSQL(Containing()), {text.toUpper()});
    } catch (...) {
        // Override cursors stack, so the wait cursor has to come off on the failure path as well.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    FDS->SetDataSet(&Query);
    if (!Query.IsEmpty()) {
        Grid->setFocus();
        Query.First();
        // findText compares the whole text with its case, so "аспирин" and "Аспирин" are two
        // entries. A text already listed keeps its place, and one without hits is not remembered.
        if (EditText->findText(text) < 0)
            EditText->insertItem(0, text);
        RowChanged();
    }
    EditText->setEditText(text);
    // 1530 ms is shown as "1.5 сек."; starting the timer again restarts its 3 seconds, so an
    // earlier search cannot wipe this text too soon.
    LabFetched->setText(QString::number(clock.elapsed() / 1000.0, 'f', 1) + QStringLiteral(" сек."));
    FClearFetched->start();
    // RowChanged() does nothing for an empty result, so "0 : 0" has to be written here.
    DBStatusLabel->setText(QString::number(Query.IsEmpty() ? 0 : Query.RecNo()) + QStringLiteral(" : ")
                           + QString::number(Query.RecordCount()));
    return true;
}

// The counter is updated even when no list can follow. FMultiPriceForm is a QPointer and reads as
// null after the list window is destroyed.
void TMultiPriceSearchForm::RowChanged()
{
    if (!Query.Active() || Query.IsEmpty())
        return;
    DBStatusLabel->setText(QString::number(Query.RecNo()) + QStringLiteral(" : ") + QString::number(Query.RecordCount()));
    if (!FMultiPriceForm || !FMultiPriceForm->Model()->MainDS.Active())
        return;
    FMultiPriceForm->Model()->MainDS.Locate(QStringLiteral("ID"), Query.FieldByName(QStringLiteral("ID"))->AsVariant());
}

void TMultiPriceSearchForm::Return()
{
    if (!FMultiPriceForm || !FMultiPriceForm->Model()->MainDS.Active())
        return;
    FMultiPriceForm->show();
    FMultiPriceForm->activateWindow();
    FMultiPriceForm->GridMain3->setFocus();
}

// The repeated search takes the text now in the edit line, which may differ from the one behind
// the rows shown.
void TMultiPriceSearchForm::SwitchMode()
{
    (Containing() ? BtnDoStarting : BtnDoContaining)->setChecked(true);
    if (Query.Active())
        Find();
}
