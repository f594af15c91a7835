/*
 * Provides the common frame of the marks windows: helpers that build controls and toolbars, one
 * way to start a background load, and a list form with data, filter and colour pages. A list is
 * first built by the constructor, then given its filters, columns and colour boxes, and then
 * completed by FinishCreate, which creates Selection and reads the saved settings. A refresh runs
 * through StartMarksListLoad, which detaches the grid, lets the form prepare the thread and starts
 * it; endLoad then formats Table, returns to the former row and attaches the grid again. Table,
 * Selection and FThread are the state these steps share, and FThread is non-null while a load
 * runs.
 */
#include "MarksListForm.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MarksListLoad.h"
#include "MarksSentType.h"
#include "ColorBox.h"
#include "zvIniComponents.h"
#include "MyWaitOpening.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "SelectionRowsHelper.h"
#include "ToolbarHelperUnit.h"
#include "zvDB.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include <QHBoxLayout>
#include "Formatting.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include <QCheckBox>
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// A missing column and a null value both give an empty string, so callers can ask for a column
// that a particular query does not return.
QString MarksCell(DataSet &Table, const QString &Column)
{
    Field *f = Table.FindField(Column);
    return !f || f->IsNull() ? QString() : f->AsString();
}

// The combo has no parent yet; AddFilter gives it one. The items are UTF-8 and the first one
// starts out chosen.
QComboBox *MarksCombo(const char *name, const char *const *items, int count)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    for (int i = 0; i < count; ++i)
        c->addItem(QString::fromUtf8(items[i]));
    c->setCurrentIndex(0);
    return c;
}

QLineEdit *MarksEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *MarksFix(const char *name)
{
    auto *c = new QCheckBox;
    c->setObjectName(QLatin1String(name));
    return c;
}

// Returns 0 if the edit has no TzvRefElement or if its ID is blank or not a number, so callers
// read 0 as nothing chosen.
qint64 MarksComboID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false));
    return e ? StrToInt64Def(e->ID().trimmed(), 0) : 0;
}

QVBoxLayout *MarkingWindowFrame(QWidget *Form, const QString &Caption, int Width, int Height, QToolBar *&Bar)
{
    // The form deletes itself when closed, so a pointer kept to it elsewhere has to be a guarded
    // one.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    Form->setWindowTitle(Caption);
    Form->resize(Width, Height);
    auto *layout = new QVBoxLayout(Form);
    layout->setContentsMargins(0, 0, 0, 0);
    Bar = new QToolBar(Form);
    Bar->setObjectName(QStringLiteral("ToolBar1"));
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(Bar);
    return layout;
}

// MainOrg is an output: it receives the new combo. The returned row stays open for further
// controls of the caller.
QHBoxLayout *MarkingMainOrgRow(QWidget *Top, QComboBox *&MainOrg)
{
    auto *row = new QHBoxLayout(Top);
    MainOrg = new QComboBox(Top);
    MainOrg->setObjectName(QStringLiteral("EditMainOrg"));
    row->addWidget(MainOrg);
    row->addWidget(new QLabel(QStringLiteral("- наша организация"), Top));
    return row;
}

void MarkingRestoreSplitter(QWidget *Form, QSplitter *Splitter, int Default)
{
    // The stored number is the height of the lower pane, under the form's class name. With a form
    // 600 high, a stored 150 gives 450 and 150, while a stored 20 is raised to 50 and gives 550
    // and 50. The upper pane gets at least 100.
    const int h = GetAppIniFile()->ReadInteger(QString::fromLatin1(Form->metaObject()->className()), Splitter->objectName(), Default);
    Splitter->setSizes({qMax(100, Form->height() - qMax(50, h)), qMax(50, h)});
}

void MarkingStoreSplitter(QWidget *Form, QSplitter *Splitter)
{
    try {
        // value(1) gives 0 if there is no second pane, and 50 is then written, the same minimum
        // that the restoring side applies.
        GetAppIniFile()->WriteInteger(QString::fromLatin1(Form->metaObject()->className()), Splitter->objectName(),
                                      qMax(50, Splitter->sizes().value(1)));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

QAction *MarkingToolAction(QToolBar *Bar, const char *Name, const QString &Caption, const QString &Hint)
{
    QAction *a = Bar->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    a->setToolTip(Hint.isEmpty() ? Caption : Hint);
    return a;
}

TMarksListForm::TMarksListForm(QWidget *parent, const QString &caption) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, caption, 1100, 620, ToolBar);
    auto action = [this](const QString &caption, const QString &hint, const char *name) {
        return MarkingToolAction(ToolBar, name, caption, hint);
    };
    ActionRefresh = action(QStringLiteral("Открыть"), QStringLiteral("Открыть или обновить данные"), "ActionRefresh");
    ActionPrint = action(QStringLiteral("Печать"), QString(), "ActionPrint");
    ActionInvoice = action(QStringLiteral("Накладная"), QStringLiteral("Открыть накладную"), "ActionInvoice");
    BtnDvig = action(QStringLiteral("Движение"), QStringLiteral("Движение по товарному коду"), "BtnDvig");
    ToolButton15 = action(QStringLiteral("Статусы"), QStringLiteral("Движение документов по марке"), "ToolButton15");
    // The expanding spacer pushes LabCount to the right edge. These two have to stay the last
    // toolbar actions, because AddChangeAccept counts back from the end.
    auto *spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    LabCount = new QLabel(ToolBar);
    LabCount->setObjectName(QStringLiteral("LabCount"));
    ToolBar->addWidget(LabCount);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl, 1);
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, TabData);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Grid5 = new TzvDBGrid(Splitter);
    Grid5->setObjectName(QStringLiteral("Grid5"));
    Grid5->SetReadOnly(true);
    DS = new DataSource(this);
    Grid5->SetDataSource(DS);
    MemoLog = new QPlainTextEdit(Splitter);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    Splitter->addWidget(Grid5);
    Splitter->addWidget(MemoLog);
    Splitter->setStretchFactor(0, 1);
    Splitter->setSizes({500, 81});
    dataLayout->addWidget(Splitter);
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto *generalOuter = new QVBoxLayout(TabGeneral);
    Filters = new QGridLayout;
    generalOuter->addLayout(Filters);
    generalOuter->addStretch(1);
    TabColors = new QWidget(PageControl);
    TabColors->setObjectName(QStringLiteral("TabColors"));
    PageControl->addTab(TabData, QStringLiteral("Данные"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    PageControl->addTab(TabColors, QStringLiteral("Цвета"));
    PageControl->setCurrentWidget(TabGeneral);

    EditMainOrg = new QComboBox(TabGeneral);
    EditMainOrg->setObjectName(QStringLiteral("EditMainOrg"));

    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    // The action is added to the form too, since a shortcut known only to a context menu would not
    // work while the menu is closed.
    auto item = [this](const QString &caption, const char *name) {
        QAction *a = pmMain->addAction(caption);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        return a;
    };
    NSelectOne = item(QStringLiteral("Выделить позицию"), "NSelectOne");
    NSelectOne->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    NSelAllPos = item(QStringLiteral("Выделить все"), "NSelAllPos");
    NSelAllPos->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    NSelNonePos = item(QStringLiteral("Снять пометки с выделенных"), "NSelNonePos");
    NSelInvertPos = item(QStringLiteral("Инвертировать выделенные"), "NSelInvertPos");
    NSelSSCC = item(QStringLiteral("Выделить все SSCC, еще не отправленные на разукомплектацию"), "NSelSSCC");
    pmMain->addSeparator();
    pmMain->addAction(ActionInvoice);
    pmMain->addSeparator();
    ActionMDLPSGTINS = item(QStringLiteral("Посмотреть SGTIN  в реестре наших КИЗ"), "ActionMDLPSGTINS");
    ActionMDLPSGTINPublic = item(QStringLiteral("Поиск SGTIN в МДЛП по общедоступному реестру"), "ActionMDLPSGTINPublic");
    ActionMDLPSSCC = item(QStringLiteral("Анализ SSCC (наш реестр)"), "ActionMDLPSSCC");
    ActionMDLPSSCCPublic = item(QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"), "ActionMDLPSSCCPublic");
    pmMain->addSeparator();
    NMDLPOpenDoc = item(QStringLiteral("Открыть последний документ"), "NMDLPOpenDoc");
    NMDLPOpenOriginalDoc = item(QStringLiteral("Открыть последний документ прямо на сервере"), "NMDLPOpenOriginalDoc");
    pmMain->setDefaultAction(NSelectOne);
    Grid5->SetPopupMenu(pmMain);
    connect(pmMain, &QMenu::aboutToShow, this, &TMarksListForm::popupShowing);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));

    connect(ActionRefresh, &QAction::triggered, this, &TMarksListForm::ActionRefreshExecute);
    connect(ActionPrint, &QAction::triggered, this, &TMarksListForm::ActionPrintExecute);
    // Selection is null until FinishCreate has run. Testing Table.Active() first keeps these
    // commands away from it, as the table is still closed then.
    auto select = [this](TSelectionType t) {
        if (Table.Active() && Selection->Enabled())
            Selection->SetSelectionAll(t, QStringLiteral("ID"));
    };
    connect(NSelectOne, &QAction::triggered, this, [this] {
        if (Table.Active() && !Table.IsEmpty() && Selection->Enabled())
            Selection->InvertSelection(CurrentKey());
    });
    connect(NSelAllPos, &QAction::triggered, this, [select] { select(TSelectionType::stAll); });
    connect(NSelNonePos, &QAction::triggered, this, [select] { select(TSelectionType::stNone); });
    connect(NSelInvertPos, &QAction::triggered, this, [select] { select(TSelectionType::stInvert); });
    connect(NSelSSCC, &QAction::triggered, this, &TMarksListForm::selectSSCC);

    Scanner = new ScannerReceiver(this);
    connect(Scanner, &ScannerReceiver::scanned, this, &TMarksListForm::scanned);

    // Colours one cell. The row's values come from the current record of Table, with null for a
    // column the query lacks. MarksCellRules answers with the names of the rules that apply, and
    // their colours are those registered through SetShowColumnProperty.
    Grid5->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!f || !Table.Active() || Table.IsEmpty())
            return;
        const MarksRowValue row = [this](const QString &c) {
            Field *x = Table.FindField(c);
            return x ? x->Value() : Variant::null();
        };
        const MarksCellAnswer a = MarksCellRules(Kind(), row, f->FieldName(), Selection->IsSelected(CurrentKey()),
                                                 [this](const MarksRowValue &r) { return BadOrgs(r); });
        for (const QString &rule : a.Rules)
            Grid5->GetShowColumnProperty(rule, f, font, bg);
        // Set after the rules, so red wins over a font colour that a rule has chosen.
        if (a.RedFont)
            font.Color = clRed;
    };
    Table.AfterScroll = [this](DataSet &) { updateCount(); };
}

TMarksListForm::~TMarksListForm()
{
    // Terminate is a request, so wait is needed before Table goes away with the form. OnTerminate
    // is then cleared so that no late call reaches endLoad.
    if (FThread) {
        FThread->Terminate();
        FThread->wait();
        FThread->SetReturnData(nullptr);
        FThread->OnTerminate = nullptr;
    }
    Table.AfterScroll = nullptr;
    DS->SetDataSet(nullptr);
}

// The real class of the object gives the section, so derived lists keep separate settings.
// Renaming such a class loses what its users have saved.
QString TMarksListForm::IniSection() const { return QString::fromLatin1(metaObject()->className()); }

// Call this once the filters and colour boxes have been added: the saved colours are read for the
// boxes present in ColourBoxes now, and a box added later would keep its default.
void TMarksListForm::FinishCreate()
{
    try {
        new TToolbarHelper(ToolBar, true);
        Selection = new TSelectionRowsHelper(Grid5, 50);
        new TMDLPOurOrgsEditHelper(EditMainOrg, true);
        TAppIniFile &ini = *GetAppIniFile();
        Grid5->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), clNone, TColor(ini.ColorSelected()), zvUnassigned);
        Grid5->SetShowColumnProperty(QStringLiteral("IDS"), QString(), clNone, clRed, zvNobold);
        for (ColorBox *box : ColourBoxes)
            ReadComponent(ini, box);
        // Called directly, because a box whose saved colour equals its default emits no index
        // change.
        Recolour();
        ReadSettings();
        const int h = ini.ReadInteger(IniSection(), QStringLiteral("splitter"), 81);
        // The second size is the log's height: a form 620 high with the default 81 gives 539 for
        // the grid and 81 for the log.
        Splitter->setSizes({qMax(100, height() - qMax(50, h)), qMax(50, h)});
    } catch (const Exception &e) {
        // The error may have come before Selection was created. Other methods, such as
        // SetRowSelected, use it without a null test, so it has to exist after this method.
        if (!Selection)
            Selection = new TSelectionRowsHelper(Grid5, 50);
        CreateHintE(e.message());
    }
}

void TMarksListForm::closeEvent(QCloseEvent *event)
{
    try {
        WriteSettings();
        for (ColorBox *box : ColourBoxes)
            WriteComponent(*GetAppIniFile(), box);
        const QList<int> sizes = Splitter->sizes();
        // Stored with the same minimum of 50 that FinishCreate applies when reading. An ini error
        // is shown as a hint and the window still closes.
        if (sizes.size() == 2)
            GetAppIniFile()->WriteInteger(IniSection(), QStringLiteral("splitter"), qMax(50, sizes.at(1)));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

// Puts one filter on the next row: control, optional fix box, label. Without a fix box column 1
// stays empty, so the labels remain aligned. The order of calls is the order on the page, and the
// controls pass into TabGeneral's ownership.
void TMarksListForm::AddFilter(const QString &label, QWidget *control, QWidget *fix)
{
    control->setParent(TabGeneral);
    Filters->addWidget(control, FFilterRow, 0);
    if (fix) {
        fix->setParent(TabGeneral);
        Filters->addWidget(fix, FFilterRow, 1);
    }
    auto *l = new QLabel(label, TabGeneral);
    Filters->addWidget(l, FFilterRow, 2);
    ++FFilterRow;
}

void TMarksListForm::SetRowSelected(const QString &Key, bool Value) { Selection->SetSelected(Key, Value); }

QStringList TMarksListForm::SelectedKeys() const { return Selection->GetSelectionIDArray(); }

ColorBox *TMarksListForm::AddColourBox(const char *name, TColor def, int row, int column, const QString &text)
{
    auto *grid = qobject_cast<QGridLayout *>(TabColors->layout());
    // The first call creates the layout. Row 0 holds the headings, so boxes start at row 1, with
    // the font colour in column 1, the background in 2 and the text in 3. Row 10 takes the spare
    // height, which keeps rows 1 to 9 together at the top.
    if (!grid) {
        grid = new QGridLayout(TabColors);
        grid->addWidget(new QLabel(QStringLiteral("Шрифт:"), TabColors), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Фон:"), TabColors), 0, 2);
        grid->setColumnStretch(4, 1);
        grid->setRowStretch(10, 1);
    }
    auto *box = new ColorBox(TabColors);
    box->setObjectName(QLatin1String(name));
    // The default is set before the signal is connected, so creating a box does not call Recolour
    // while its neighbours are still missing.
    box->SetSelected(def);
    grid->addWidget(box, row, column);
    if (!text.isEmpty())
        grid->addWidget(new QLabel(text, TabColors), row, 3);
    ColourBoxes << box;
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Recolour(); });
    return box;
}

void TMarksListForm::AddChangeAccept(const QString &caption, const QString &hint)
{
    BtnChangeAccept = new QAction(caption, this);
    BtnChangeAccept->setObjectName(QStringLiteral("BtnChangeAccept"));
    BtnChangeAccept->setToolTip(hint.isEmpty() ? caption : hint);
    // Inserts before the spacer. With the constructor's toolbar there are five commands, the
    // spacer and LabCount, seven actions in total: index 7 - 2 = 5 is the spacer, and the button
    // lands right after ToolButton15.
    ToolBar->insertAction(ToolBar->actions().at(ToolBar->actions().size() - 2), BtnChangeAccept);
    connect(BtnChangeAccept, &QAction::triggered, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MarksSentTypeToggle(Kind(), Table, [this](const QString &t, bool w, bool e) { AddLog(t, w, e); });
        QApplication::restoreOverrideCursor();
        // Repainting runs OnGetCellParams again for the visible cells.
        Grid5->viewport()->update();
    });
}

void TMarksListForm::AddColumns(const char *const (*columns)[2], int count)
{
    for (int k = 0; k < count; ++k) {
        const QLatin1String f(columns[k][0]);
        // The width follows from the field name: SGTIN and BARCODE get 200, names that end in _ID
        // or start with NAME get 120, the rest 70. ID_STORAGE, for example, gets 70, because its
        // ID stands at the front.
        const int width = f == QLatin1String("SGTIN") || f == QLatin1String("BARCODE") ? 200
                          : f.endsWith(QLatin1String("_ID")) || f.startsWith(QLatin1String("NAME")) ? 120 : 70;
        AddGridColumn(Grid5, f, QString::fromUtf8(columns[k][1]), width, k);
    }
}

// Builds both date edits inside one widget, so that the pair takes a single filter row. min and
// max are outputs and are set before AddFilter is called.
void TMarksListForm::AddPeriod(const QString &label, DateEdit *&min, DateEdit *&max, QCheckBox *fix)
{
    auto *period = new QWidget;
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    min = new DateEdit(period);
    min->setObjectName(QStringLiteral("EditMinDate"));
    min->setToolTip(QStringLiteral("За период от..."));
    max = new DateEdit(period);
    max->setObjectName(QStringLiteral("EditMaxDate"));
    max->setToolTip(QStringLiteral("За период до..."));
    for (DateEdit *d : {min, max}) {
        // A space rather than an empty string, because Qt treats an empty special value text as
        // not set.
        d->setSpecialValueText(QStringLiteral(" "));
        d->SetDate(0);
        pl->addWidget(d);
    }
    AddFilter(label, period, fix);
}

void TMarksListForm::LinkMainOrgToStorages(TzvComboEdit *storagePicker)
{
    // The reference element is looked up once, so the picker must have it before this call;
    // otherwise a change of organisation does nothing.
    TzvRefElement *storage = qobject_cast<TzvRefElement *>(GetRefElementBase(storagePicker, false));
    connect(EditMainOrg, &QComboBox::currentIndexChanged, this, [this, storage] {
        const qint64 id = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, true)->ID();
        // With no organisation chosen the ID is 0 and the storages keep the filter they had.
        if (id != 0 && storage)
            storage->SetFilterStringLine(2, QString::number(id));
    });
}

// The cast is there because MarksCell takes a non-const table; it just reads a field. The key is
// empty if the ID is missing or null.
QString TMarksListForm::CurrentKey() const { return MarksCell(const_cast<MemDataSet &>(Table), QStringLiteral("ID")); }

// Tells the user why a command cannot run, so callers simply return on false. With NotEmpty false
// an open table without rows passes.
bool MarksCheckTable(DataSet &Table, bool NotEmpty)
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return false;
    }
    if (NotEmpty && Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return false;
    }
    return true;
}

bool TMarksListForm::CheckTable(bool NotEmpty) { return MarksCheckTable(Table, NotEmpty); }

// The four pointers are outputs. The boxes take rows 1 and 2 of the colour page, so a list's own
// boxes have to start at row 3.
void TMarksListForm::AddReasonColourBoxes(ColorBox *&ret, ColorBox *&retBG, ColorBox *&transfer, ColorBox *&transferBG)
{
    ret = AddColourBox("EditColorReturnReason", clNone, 1, 1, QStringLiteral("-карточки, поступившие по возврату от покупателя"));
    retBG = AddColourBox("EditColorReturnReason_BG", clSilver, 1, 2);
    transfer = AddColourBox("EditColorTransferReason", clNone, 2, 1, QStringLiteral("-карточки, поступившие по перебросу"));
    transferBG = AddColourBox("EditColorTransferReason_BG", clSilver, 2, 2);
}

void TMarksListForm::SetReasonColours(ColorBox *ret, ColorBox *retBG, ColorBox *transfer, ColorBox *transferBG)
{
    Grid5->SetShowColumnProperty(QStringLiteral("ReturnReasons"), QString(), ret->Selected(), retBG->Selected(), zvNobold);
    Grid5->SetShowColumnProperty(QStringLiteral("TransferReasons"), QString(), transfer->Selected(), transferBG->Selected(), zvNobold);
    Grid5->viewport()->update();
}

// The text goes into the log in every case. The flags add a hint, and Error wins if both are set.
// A Clock, if assigned, supplies the time instead of the system.
void TMarksListForm::AddLog(const QString &Text, bool Warning, bool Error)
{
    const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
    MemoLog->appendPlainText(now.toString(QStringLiteral("dd/MM/yy HH:mm:ss")) + QStringLiteral(": ") + Text);
    if (Error)
        CreateHintE(Text, QStringLiteral("Ошибка"));
    else if (Warning)
        CreateHintW(Text, QStringLiteral("Внимание"));
}

void TMarksListForm::updateCount()
{
    LabCount->setText(Table.Active() ? QString::number(Table.RecNo()) + QStringLiteral(" : ") + QString::number(Table.RecordCount())
                                     : QString());
}

void TMarksListForm::SetDisplayFormats()
{
    for (int i = 0; i < Table.FieldCount(); ++i) {
        Field *f = Table.Fields(i);
        const QString n = f->FieldName().toLower();
        // Money fields are recognised by a part of the lower-cased name: a float field PRICE_NDS
        // matches "price". An integer field of the same name keeps its own format.
        if ((f->IsFloatField() || f->IsBCDField()) && (n.contains(QLatin1String("price")) || n.contains(QLatin1String("summa")) || n.contains(QLatin1String("cena"))))
            f->DisplayFormat = QStringLiteral(",#0.00;; ;");
    }
    if (Field *f = Table.FindField(QStringLiteral("ISMARKING")))
        f->DisplayFormat = QStringLiteral("M; ; ;");
    // The last document's memo texts on one line.
    for (const char *c : {"IO_LAST_OPER_TEXT", "IO_LAST_OPER_RESULT_TEXT"})
        if (Field *f = Table.FindField(QLatin1String(c)))
            f->OnGetText = &TClassMemoTExt::TableMemoFieldNoCRGetText;
    // FindField gives null for a column the query lacks, so lists with different columns can share
    // this method.
    for (const char *c : {"ISNARCOTIC", "ISPRECURSOR"})
        if (Field *f = Table.FindField(QLatin1String(c)))
            f->DisplayFormat = QStringLiteral("V;; ;");
}

// Prepare sets up the thread in the caller's thread before the start, and End is called from
// OnTerminate. After a successful start End has to enable the controls and attach DS again; if
// starting fails, this function does both itself and returns null without calling End.
QPointer<TDBThread> StartMarksListLoad(QWidget *Form, QToolBar *Bar, DataSource *DS, MemDataSet &Table, const QString &WaitText,
                                       const QString &ErrorHeader, const std::function<void(TDBThread &, const QString &)> &Prepare,
                                       const std::function<void(TDBThread *, const QString &)> &End,
                                       const std::function<TDBThread *()> &Make)
{
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    QString currID;
    try {
        EnableChildControls(Form, emRememberDisable, true);
        // The toolbar stays usable while the rest of the form is disabled. A second click on the
        // open command can therefore arrive during a load, and the callers turn it away by testing
        // FThread.
        Bar->setEnabled(true);
        // The grid must not read the table while the worker is filling it.
        DS->SetDataSet(nullptr);
        // The key is read before Prepare, which may close the table.
        if (Table.Active() && !Table.IsEmpty())
            currID = MarksCell(Table, QStringLiteral("ID"));
        // Make lets a caller supply its own kind of thread; without it a plain TDBThread is used.
        th = Make ? Make() : new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        Prepare(*th, currID);
        wait = new TMyWaitOpening(WaitText, Form, Form, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        // From here the thread disposes of the wait window.
        th->FreeWaitForm = true;
        QPointer<QWidget> self(Form);
        th->OnTerminate = [self, currID, End](TDBThread *t) {
            // If the form has been destroyed meanwhile, self is null and End, which works on the
            // form, is skipped.
            if (self)
                End(t, currID);
        };
        th->start();
        return th;
    } catch (const Exception &e) {
        delete th;
        // wait is a QPointer, so if deleting the thread has already removed the window this
        // deletes null, which does nothing.
        delete wait.data();
        // The controls and the grid come back on this path too.
        EnableChildControls(Form, emRestore, true);
        // Prepare may have closed the table before the error; the grid then stays without data.
        DS->SetDataSet(Table.Active() ? &Table : nullptr);
        CreateHintE(e.message(), ErrorHeader);
        return nullptr;
    }
}

void TMarksListForm::ActionRefreshExecute()
{
    if (FThread)
        return;
    FThread = StartMarksListLoad(
        this, ToolBar, DS, Table, WaitText(), OpenErrorHeader(),
        [this](TDBThread &th, const QString &currID) {
            // This runs inside the try block of StartMarksListLoad, so an exception from
            // BeforeStart or BuildQuery is shown under OpenErrorHeader and the controls are
            // enabled again. The selection has been cleared by then.
            if (Selection)
                Selection->Clear();
            if (BeforeStart)
                BeforeStart();
            PrepareMarksListThread(th, BuildQuery(), Table, currID, IniSection());
        },
        [this](TDBThread *t, const QString &currID) { endLoad(t, currID); });
}

void TMarksListForm::endLoad(TDBThread *t, const QString &currID)
{
    // Cleared first, so that an error further down cannot block the next refresh.
    FThread = nullptr;
    try {
        EnableChildControls(this, emRestore, true);
        // Closing the table after an error or a termination makes the block below skip formatting,
        // positioning and the switch to the data page.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            Table.Close();
        if (Table.Active()) {
            SetDisplayFormats();
            PageControl->setCurrentWidget(TabData);
            MarksListGoToCurrent(Table, currID);
        }
        // Attached after formatting and positioning, so the grid gets a table that already stands
        // on the right row.
        DS->SetDataSet(&Table);
        if (Table.Active())
            Grid5->setFocus();
        updateCount();
        UpdateActions();
    } catch (const Exception &e) {
        CreateHintE(e.message(), EndErrorHeader());
    }
}

void TMarksListForm::ActionPrintExecute()
{
    // The report reads the variables while it runs, so they are set before Execute.
    SetPrintVariables();
    RepoManager->SetDataSet(&Table);
    RepoManager->Execute(0);
}

void TMarksListForm::scanned(QString &code)
{
    // Colours stands for a page that is neither of the two tested below. MarksScannerRoute uses
    // the page to decide what becomes of the code.
    MarksScanPage page = MarksScanPage::Colours;
    if (PageControl->currentWidget() == TabGeneral)
        page = MarksScanPage::General;
    else if (PageControl->currentWidget() == TabData)
        page = MarksScanPage::Data;
    const MarksScanAnswer a = MarksScannerRoute(page, code, &Table);
    if (a.What == MarksScanAnswer::FillSGTIN || a.What == MarksScanAnswer::FillSSCC) {
        // The edit is found by its object name, so a list without such a filter just shows the
        // hint.
        if (auto *edit = findChild<QLineEdit *>(a.What == MarksScanAnswer::FillSGTIN ? QStringLiteral("EditSGTIN") : QStringLiteral("EditSSCC")))
            edit->setText(a.Text);
        CreateHint(a.Message());
    } else if (a.What == MarksScanAnswer::NotFound || a.What == MarksScanAnswer::TableClosed) {
        CreateHintW(a.Message());
    }
    // The code comes by reference: emptying it marks it as used, and a code that was not consumed
    // is left as it was.
    if (a.Consumed)
        code.clear();
}

void TMarksListForm::selectSSCC()
{
    if (!Table.Active() || !Selection->Enabled())
        return;
    // Adds to the selection without dropping rows chosen earlier. The number in the hint is the
    // count of matching rows, including those that were already selected.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList keys = MarksSSCCToUnpack(Table);
    for (const QString &k : keys)
        Selection->SetSelected(k, true);
    QApplication::restoreOverrideCursor();
    CreateHint(QStringLiteral("Найдено позиций: ") + QString::number(keys.size()));
}

void TMarksListForm::popupShowing()
{
    // Evaluated anew at each opening of the menu, because the answer depends on the current row.
    // On a closed or empty table the four lookups are disabled.
    const bool rows = Table.Active() && !Table.IsEmpty();
    const bool sgtin = rows && !MarksCell(Table, QStringLiteral("SGTIN")).isEmpty();
    const bool sscc = rows && !MarksCell(Table, QStringLiteral("BOXNUMBER")).isEmpty();
    ActionMDLPSGTINS->setEnabled(sgtin);
    ActionMDLPSGTINPublic->setEnabled(sgtin);
    ActionMDLPSSCC->setEnabled(sscc);
    ActionMDLPSSCCPublic->setEnabled(sscc);
}

void TMarksListForm::SetPlacePrintVariables(DateEdit *min, DateEdit *max, TzvComboEdit *storage, TzvComboEdit *org)
{
    RepoManager->SetVariable(QStringLiteral("VarMinDate"), Variant::fromDateTime(min->Date()));
    RepoManager->SetVariable(QStringLiteral("VarMaxDate"), Variant::fromDateTime(max->Date()));
    // An empty picker gives the report 0 as its ID, next to whatever text the edit holds.
    RepoManager->SetVariable(QStringLiteral("VarStorage"), Variant(MarksComboID(storage)));
    RepoManager->SetVariable(QStringLiteral("VarStorageName"), Variant(storage->text()));
    RepoManager->SetVariable(QStringLiteral("VarOrg"), Variant(MarksComboID(org)));
    RepoManager->SetVariable(QStringLiteral("VarOrgName"), Variant(org->text()));
}

void TMarksListForm::ReadStoredIndexes(const std::vector<MarksStoredIndex> &items)
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = IniSection();
    for (const MarksStoredIndex &s : items)
        if (s.fix->isChecked()) {
            // A choice comes back only if its fix box is ticked, so the boxes must have their
            // saved state before this call. An index outside the list falls back to the first
            // item: 5 stored for a combo of 3 items gives 0.
            const int i = ini.ReadInteger(section, QLatin1String(s.key), 0);
            s.combo->setCurrentIndex(i >= 0 && i < s.combo->count() ? i : 0);
        }
}

void TMarksListForm::WriteStoredIndexes(const std::vector<MarksStoredIndex> &items)
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = IniSection();
    // Written whether or not the fix box is ticked, since the box is consulted on reading. An
    // index of -1, nothing chosen, is read back as 0.
    for (const MarksStoredIndex &s : items)
        ini.WriteInteger(section, QLatin1String(s.key), s.combo->currentIndex());
}
