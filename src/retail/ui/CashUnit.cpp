#include "CashUnit.h"
#include "CashUtilsForm.h"
#include "CompHelpersUi.h"
#include "GetMoneyUnit.h"
#include "QREvaluator.h"
#include "SeeReservUnit.h"
#include "zvPlayer.h"
#include "ParamsFramesCash.h"

#include "AppIniFile.h"
#include "CashDocSave.h"
#include "CashPolicies.h"
#include "CashUtilsUnit.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DataSource.h"
#include "DesktopAlert.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetSumCashWithoutGoodsUnit.h"
#include "HttpJsonService.h"
#include "Field.h"
#include "KnownForms.h"
#include "RightsGate.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "MoneyText.h"
#include "VoicePrompts.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The grid's columns: field and title ("|" separates the bands of a title).
const char *const kColumns[][2] = {
    {"RECN", "№ п.п."},
    {"CODE", "Код"},
    {"NAME", "Наименование"},
    {"QUANTITY_STRING", "Кол-во"},
    {"PRICE", "Цена"},
    {"SUMMA", "На сумму"},
    {"PRICE_OUT", "Цена без скидки"},
    {"DISCOUNTPERCENT", "% Скидки"},
    {"PRICE_DNMR", "Цена расфас."},
    {"BALANCE_STRING", "Остаток|По коду"},
    {"BALANCE_CARD_STRING", "Остаток|Партия"},
    {"BALANCE_FUTURE_STRING", "Будет|По коду"},
    {"BALANCE_FUTURE_CARD_STRING", "Будет|Партия"},
    {"SERIA", "Серия"},
    {"SHELF_LIFE", "Срок годности"},
    {"NAME_PRODUCER", "Производитель"},
    {"BARCODE", "Штрихкод"},
    {"MNN", "МНН"},
    {"ID_CARDS", "№ Карточки"},
    {"ID_GOODS", "ID товара"},
    {"CODE_DOC_REASONS", "Осн."},
    {"COMMENTS", "Комментарий"},
};

// The first cash window: the main window's "Чек розницы" shows it again.
QPointer<TCashForm> &FirstCashForm()
{
    static QPointer<TCashForm> form;
    return form;
}

// "CashForm", then "CashForm_1" … for further windows: each has its own recovery file.
QString FreeFormName()
{
    QStringList used;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TCashForm *>(w))
            used << w->objectName();
    QString name = QStringLiteral("CashForm");
    for (int i = 1; used.contains(name); ++i)
        name = QStringLiteral("CashForm_") + QString::number(i);
    return name;
}

bool Holds(const QString &key)
{
    TFBUserProgram *u = UserProgram();
    return u && u->CheckPolicy(key);
}

} // namespace

// The status label follows the receipt table's row, rows and insert state.
struct TCashForm::TStatusObserver : DataSetObserver
{
    explicit TStatusObserver(TCashForm *f) : Form(f) {}
    void DataSetEvent(DataSet &, DataEvent e, const Field *) override
    {
        if (e == DataEvent::StateChange || e == DataEvent::DataSetChange || e == DataEvent::DataSetScroll
            || e == DataEvent::ActiveChange)
            Form->updateStatusLabel();
    }
    TCashForm *Form;
};

TCashForm::TCashForm(QWidget *parent) : QWidget(parent), FDesk(std::make_unique<TCashDesk>())
{
    setObjectName(FreeFormName());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Розница:"));
    FDesk->Name = objectName();
    if (!FirstCashForm())
        FirstCashForm() = this;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buildActions();
    buildCashActions();
    FModesBar = new QToolBar(this);
    FModesBar->setObjectName(QStringLiteral("ToolBarBtn"));
    buildModes();

    // The client, additional information, e-mail and order fields (on the client bar).
    EditAgent = new TzvComboEdit(this);
    EditAgent->setObjectName(QStringLiteral("EditAgent"));
    FAgent = BindComboEditToElement(EditAgent, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
    FAgent->SetOnSetID([this](QObject *) {
        if (!FSyncing)
            run([this] { FDesk->ApplyClientPercents(FAgent->IDInt()); });
    });
    auto line = [&](QLineEdit *&e, const char *name) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
    };
    line(EditAddInfo, "EditAddInfo");
    line(EditEMail, "EditEMail");
    line(EditInfoPreq, "EditInfoPreq");
    connect(EditAddInfo, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->EditAddInfo = t; });
    connect(EditInfoPreq, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->EditInfoPreq = t; });
    connect(EditEMail, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->EditEMail = t; });

    PanelRecept = new QWidget(this);
    PanelRecept->setObjectName(QStringLiteral("PanelRecept"));
    auto *recept = new QHBoxLayout(PanelRecept);
    recept->setContentsMargins(0, 0, 0, 0);
    recept->addWidget(new QLabel(QStringLiteral("Рецепт:"), PanelRecept));
    auto receptEdit = [&](QLineEdit *&e, const char *name, const char *caption) {
        e = new QLineEdit(PanelRecept);
        e->setObjectName(QLatin1String(name));
        recept->addWidget(e);
        recept->addWidget(new QLabel(QString::fromUtf8(caption), PanelRecept));
    };
    receptEdit(EditReceptSeria, "EditReceptSeria", "-серия");
    receptEdit(EditReceptNumber, "EditReceptNumber", "-номер");
    receptEdit(EditReceptDate, "EditReceptDate", "-дата");
    recept->addStretch();
    PanelRecept->setVisible(false);

    // The totals panel: received sum, change, total, total plus percent; the status label left.
    PanelSummary = new QWidget(this);
    PanelSummary->setObjectName(QStringLiteral("PanelSummary"));
    auto *totals = new QHBoxLayout(PanelSummary);
    totals->setContentsMargins(2, 0, 2, 0);
    auto label = [&](QLabel *&l, const char *name) {
        l = new QLabel(PanelSummary);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    };
    label(DBStatusLabel, "DBStatusLabel");
    totals->addWidget(DBStatusLabel);
    // The register's state in words beside the row counter.
    LabKassaState = new QLabel(PanelSummary);
    LabKassaState->setObjectName(QStringLiteral("LabKassaState"));
    totals->addWidget(LabKassaState);
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("наличные:"), PanelSummary));
    CurrencySum = new QLineEdit(PanelSummary);
    CurrencySum->setObjectName(QStringLiteral("CurrencySum"));
    CurrencySum->setAlignment(Qt::AlignRight);
    totals->addWidget(CurrencySum);
    connect(CurrencySum, &QLineEdit::textChanged, this, [this](const QString &t) {
        bool ok = false;
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        FDesk->ReceivedSum = ok ? Currency::fromDouble(v) : Currency();
        RefreshView();
    });
    totals->addWidget(new QLabel(QStringLiteral("сдача:"), PanelSummary));
    label(LabItogNal, "LabItogNal");
    totals->addWidget(LabItogNal);
    LabSummaCaption = new QLabel(QStringLiteral("сумма:"), PanelSummary);
    totals->addWidget(LabSummaCaption);
    label(LabSumma, "LabSumma");
    totals->addWidget(LabSumma);
    LabSummaAdvCaption = new QLabel(QStringLiteral("сумма 1:"), PanelSummary);
    LabSummaAdvCaption->setObjectName(QStringLiteral("LabSummaAdvCaption"));
    totals->addWidget(LabSummaAdvCaption);
    label(LabSummaAdv, "LabSummaAdv");
    totals->addWidget(LabSummaAdv);
    label(LabSummaNacen, "LabSummaNacen");
    totals->addWidget(LabSummaNacen);
    label(LabCashSummary, "LabCashSummary");
    label(LabKassa, "LabKassa");
    label(LabCards, "LabCards");
    for (QLabel *l : {LabKassa, LabCards})
        l->setVisible(false);
    // Alerts stay off the totals and the received sum.
    KeepAlertsClearOf(PanelSummary);
    // The desk's alerts stay inside its window, and its errors go when their cause does.
    HostAlerts(this);
    FDesk->ErrorsSettled = [this](DateTime shownUpTo) { CloseHintsIn(this, mtError, shownUpTo); };

    FSource = new DataSource(this, &FDesk->TaThis);
    FGrid = new TzvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    for (const auto &c : kColumns) {
        TzvColumn *col = FGrid->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
        if (qstrcmp(c[0], "NAME") == 0)
            col->SetWidth(260);
    }
    FGrid->SetDataSource(FSource);
    FGrid->SetReadOnly(true);
    FGrid->installEventFilter(this);
    zvBarCodeScanerReceiver = new ScannerReceiver(this);
    zvBarCodeScanerReceiver->setObjectName(QStringLiteral("zvBarCodeScanerReceiver"));
    connect(zvBarCodeScanerReceiver, &ScannerReceiver::scanned, this, &TCashForm::scannerEvent);

    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setReadOnly(true);
    MemoGoodsJoinCodes = new QPlainTextEdit(this);
    MemoGoodsJoinCodes->setObjectName(QStringLiteral("MemoGoodsJoinCodes"));
    MemoGoodsJoinCodes->setReadOnly(true);
    buildActionTable();
    buildBars(layout);

    TimerClearSumma = new QTimer(this);
    TimerClearSumma->setObjectName(QStringLiteral("TimerClearSumma"));
    TimerClearSumma->setSingleShot(true);
    TAppIniFile *app = GetAppIniFile();
    const int delay = app ? app->RosnSummaDelay() : 20;
    TimerClearSumma->setInterval(delay * 1000);
    connect(TimerClearSumma, &QTimer::timeout, this, [this] {
        FDesk->ResetReceivedSum();
        CurrencySum->clear();
        RefreshView();
    });
    TimerBalances = new QTimer(this);
    TimerBalances->setObjectName(QStringLiteral("TimerBalances"));
    TimerBalances->setInterval(10000);
    connect(TimerBalances, &QTimer::timeout, this, [this] {
        FDesk->TimerBalancesTimer();
        RefreshView();
    });
    TimerBalances->start();

    FDesk->TaThis.AfterScroll = [this](DataSet &) { showRow(); };
    FStatusObserver = std::make_unique<TStatusObserver>(this);
    FDesk->TaThis.AddObserver(FStatusObserver.get());
    FDesk->FocusGrid = [this] { FGrid->setFocus(); };
    // The dispatch sets the client from a card and selects the quantity after a code.
    FDesk->ClientChosen = [this](qint64) {
        FSyncing = true;
        FAgent->SetIDInt(FDesk->ClientID);
        FSyncing = false;
        EditAddInfo->setText(FDesk->EditAddInfo);
        EditAddInfo->setCursorPosition(EditAddInfo->text().size());
        EditAddInfo->setFocus();
    };
    FDesk->SelectColumn = [this](const QString &column) {
        for (int i = 0; i < FGrid->Columns().Count(); ++i)
            if (FGrid->Columns()[i]->FieldName().compare(column, Qt::CaseInsensitive) == 0)
                FGrid->SetSelectedIndex(i);
    };
    FDesk->GoodsJoinInfoChanged = [this] { MemoGoodsJoinCodes->setPlainText(FDesk->GoodsJoinInfo.join(QLatin1Char('\n'))); };
    FDesk->Create();
    buildPriceScripts(nullptr);
    buildMenus();
    resolveShortcuts();
    defineColourRules();
    readWindowState();
    RefreshView();
    AdjustFormStyleToInterface(this);
}

TCashForm::~TCashForm()
{
    if (TAppIniFile *app = GetAppIniFile())
        app->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), FDesk->CheckNotKassa);
    writeWindowState();
    if (FirstCashForm() == this)
        FirstCashForm() = nullptr;
    FDesk->TaThis.AfterScroll = nullptr;
    if (FStatusObserver)
        FDesk->TaThis.RemoveObserver(FStatusObserver.get());
    FGrid->SetDataSource(nullptr);
}

void TCashForm::buildActions()
{
    auto add = [&](QAction *&a, const char *name, const char *caption, const QKeySequence &key, auto slot) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    add(ActionNew, "ActionNew", "ЧЕК", QKeySequence(Qt::Key_F3), [this] {
        // The grid and "ЧЕК" stay disabled while the receipt is finished.
        syncFields();
        ActionNew->setEnabled(false);
        FGrid->setEnabled(false);
        FGrid->clearFocus();
        const bool hadRows = FDesk->ReceiptOpen() && !FDesk->TaThis.IsEmpty();
        const Currency sum = FDesk->FShowSumma;
        run([this] { FDesk->ActionNewExecute(); });
        ActionNew->setEnabled(true);
        FGrid->setFocus();
        // A receipt finished and a new one opened: the save phrase, and the new receipt's first key.
        if (hadRows && FDesk->ReceiptOpen() && FDesk->TaThis.IsEmpty()) {
            IsFirstKeyUp = true;
            if (SaveSpeakApplies(CheckSpeak->isChecked(), sum))
                speak(SpeakPageSave);
        }
    });
    add(ActionCancel, "ActionCancel", "Отмена чека", QKeySequence(Qt::ALT | Qt::Key_F3),
        [this] { run([this] { FDesk->ActionCancelExecute(); }); });
    add(ActionGetBarCode, "ActionGetBarCode", "", QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
        run([this] { FDesk->ActionGetBarCodeExecute(); });
        if (barcodeColumn() >= 0)
            FGrid->SetSelectedIndex(barcodeColumn());
        FGrid->setFocus();
    });
    add(ActionIncKol, "ActionIncKol", "Увеличить кол-во в строке", QKeySequence(Qt::SHIFT | Qt::Key_Insert),
        [this] { run([this] { FDesk->ActionIncKolExecute(); }); });
    add(ActionDecKol, "ActionDecKol", "Уменьшить кол-во в строке", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        [this] { run([this] { FDesk->ActionDecKolExecute(); }); });
    add(ActionDelRow, "ActionDelRow", "Удалить строку", QKeySequence(Qt::Key_Delete), [this] {
        if (FGrid->hasFocus() || !isActiveWindow())
            run([this] { FDesk->DelRecord(); });
    });
    add(ActionEditField, "ActionEditField", "Редактировать поле", QKeySequence(Qt::Key_F2), [this] { GridTypeIn(QString()); });
    add(ActionNacenka, "ActionNacenka", "СК. %", QKeySequence(Qt::Key_F10), [this] {
        syncFields();
        run([this] { FDesk->ActionNacenkaExecute(); });
    });
    ActionNacDef = new QAction(QStringLiteral("-%"), this);
    ActionNacDef->setObjectName(QStringLiteral("ActionNacDef"));
    ActionNacDef->setToolTip(QStringLiteral("Жесткая скидка"));
    ActionNacDef->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F10));
    ActionNacDef->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionNacDef, &QAction::triggered, this, [this] {
        syncFields();
        run([this] { FDesk->ActionNacDefExecute(); });
    });
    addAction(ActionNacDef);
    ButtonNacDef = new QToolButton(this);
    ButtonNacDef->setObjectName(QStringLiteral("ButtonNacDef"));
    ButtonNacDef->setDefaultAction(ActionNacDef);
}

void TCashForm::buildPriceScripts(QToolBar *)
{
    for (const TCashDesk::TPriceScriptButton &b : FDesk->PriceScripts) {
        auto *a = new QAction(b.Caption, this);
        a->setToolTip(b.Hint);
        a->setShortcut(QKeySequence(b.ShortCut));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setWhatsThis(b.FileName);
        a->setProperty("Tag", 135);
        a->setProperty("Category", b.Category);
        connect(a, &QAction::triggered, this, [this, b] {
            syncFields();
            run([this, b] { FDesk->PriceScriptActionExecute(b); });
        });
        addAction(a);
        auto *button = new QToolButton(PanelDiscount);
        button->setDefaultAction(a);
        button->setFocusPolicy(Qt::NoFocus);
        // after the "-%" button, before the discount label
        auto *box = static_cast<QBoxLayout *>(PanelDiscount->layout());
        box->insertWidget(box->indexOf(LabDiscount), button);
        FPriceScriptActions << a;
    }
}

void TCashForm::buildCashActions()
{
    auto make = [&](QAction *&a, const char *name, const char *caption) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        addAction(a);
    };
    make(ActionPrint, "ActionPrint", "Печать");
    ActionPrint->setToolTip(QStringLiteral("Распечатать чек"));
    ActionPrint->setShortcut(QKeySequence(Qt::Key_F4));
    ActionPrint->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });

    make(SpButtonDoCash, "SpButtonDoCash", "Касса");
    make(SpButtonDoCards, "SpButtonDoCards", "Карты");
    make(CheckNotKassa, "CheckNotKassa", "Касса автономна");
    make(CheckNotCards, "CheckNotCards", "Терминал оплаты картами автономен");
    CheckNotKassa->setCheckable(true);
    CheckNotCards->setCheckable(true);
    for (QAction *a : {SpButtonDoCash, CheckNotKassa})
        connect(a, &QAction::triggered, this, [this] { run([this] { FDesk->SwitchKassa(); }); });
    for (QAction *a : {SpButtonDoCards, CheckNotCards})
        connect(a, &QAction::triggered, this, [this] { run([this] { FDesk->SwitchCards(); }); });
    SpButtonDoCash->setToolTip(QStringLiteral("Статус кассы"));
    SpButtonDoCards->setToolTip(QStringLiteral("Статус терминала оплаты картами"));

    CashAdvMenu = new QMenu(this);
    CashAdvMenu->setObjectName(QStringLiteral("CashAdvMenu"));
    make(NSysAdminCancelCheck, "NSysAdminCancelCheck", "Отмена зависшего чека");
    make(NContinuePrint, "NContinuePrint", "Продолжить печать после зависания");
    connect(NSysAdminCancelCheck, &QAction::triggered, this, [this] { run([this] { FDesk->SysAdminCancelCheck(); }); });
    connect(NContinuePrint, &QAction::triggered, this, [this] { run([this] { FDesk->ContinuePrint(); }); });
    make(ActionSummaWithoutTovar, "ActionSummaWithoutTovar", "Пробить чек на сумму");
    make(ActionVozvratWithoutTovar, "ActionVozvratWithoutTovar", "Пробить Возврат на сумму");
    connect(ActionSummaWithoutTovar, &QAction::triggered, this,
            [this] { run([this] { FDesk->ActionSummaWithoutTovarExecute(); }); });
    connect(ActionVozvratWithoutTovar, &QAction::triggered, this,
            [this] { run([this] { FDesk->ActionVozvratWithoutTovarExecute(); }); });
    FDesk->AskSumWithoutGoods = [this](TCashDesk::TSumWithoutGoods &e) {
        QApplication::processEvents();
        return TGetSumCashWithoutGoodsForm::Ask(e, this);
    };
    CashAdvButton = new QToolButton(this);
    CashAdvButton->setObjectName(QStringLiteral("CashAdvButton"));
    CashAdvButton->setText(QStringLiteral("Касса-доп."));
    CashAdvButton->setToolTip(QStringLiteral("Дополнительные функции с кассой"));
    CashAdvButton->setMenu(CashAdvMenu);
    CashAdvButton->setPopupMode(QToolButton::InstantPopup);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Чек розницы");
}

void TCashForm::syncFields()
{
    FDesk->EditAgentText = EditAgent->text();
    FDesk->EditAddInfo = EditAddInfo->text();
    FDesk->EditEMail = EditEMail->text();
    FDesk->EditInfoPreq = EditInfoPreq->text();
    FDesk->ReceptSeria = EditReceptSeria->text();
    FDesk->ReceptNumber = EditReceptNumber->text();
}

void TCashForm::ActionPrintExecute()
{
    closeCellEdit();
    syncFields();
    try {
        for (const auto &v : FDesk->PrintReportVariables())
            RepoManager->SetVariable(v.first, v.second);
        RepoManager->SetDataSet(&FDesk->TaThis);
        RepoManager->Execute(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString(), 10);
    }
}

void TCashForm::buildModes()
{
    for (const TCashDesk::TSaleMode &m : FDesk->Modes) {
        auto *a = new QAction(QString::fromUtf8(m.Caption), this);
        a->setObjectName(QLatin1String(m.Name));
        a->setCheckable(true);
        const QString name = QLatin1String(m.Name);
        connect(a, &QAction::triggered, this, [this, name] { run([this, name] { FDesk->ActionDiskontExecute(name); }); });
        FModes.insert(name, a);
    }
}

void TCashForm::run(const std::function<void()> &f)
{
    closeCellEdit();
    try {
        f();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString(), 10);
    }
    RefreshView();
}

bool TCashForm::NewOpen()
{
    run([this] { FDesk->NewOpen(); });
    FGrid->setFocus();
    return true;
}

void TCashForm::RefreshView()
{
    FSyncing = true;
    // The state's refresh goes to the first row: the row the cashier is on stays current, and a
    // row being typed is left alone.
    DataSet &rows = FDesk->TaThis;
    if (rows.State() != dsInsert && rows.State() != dsEdit) {
        const int rec = rows.Active() && !rows.IsEmpty() ? rows.RecNo() : 0;
        FDesk->RefreshCashState();
        if (rec > 0 && rows.RecNo() != rec)
            rows.SetRecNo(rec);
    }
    setWindowTitle(FDesk->Caption);
    for (const TCashDesk::TSaleMode &m : FDesk->Modes) {
        QAction *a = FModes.value(QLatin1String(m.Name));
        a->setChecked(m.Checked);
        a->setEnabled(m.Enabled);
        a->setVisible(m.Enabled || qstrcmp(m.Name, "ActionNal") == 0);
    }
    const bool open = FDesk->ReceiptOpen();
    FGrid->setEnabled(open);
    ActionCancel->setEnabled(open);
    // A finished receipt's totals stay until the received sum is cleared.
    // A new row being typed stays new: the totals (which post the row being edited) wait for it.
    if (open && FDesk->TaThis.State() != dsInsert && (FDesk->CanRefreshSumma || !FDesk->TaThis.IsEmpty())) {
        Currency nacen;
        FDesk->ShowSummaWithNalog(false, QString(), nacen);
        FDesk->FNacenSumma = nacen;
    }
    LabSumma->setText(FDesk->SummaText());
    TMyDBIniFile *ini = ::DM() ? ::DM()->Ini() : nullptr;
    const double advPerc = ini ? ini->RosnAdvSumPerc() : 0;
    LabSummaAdv->setVisible(advPerc != 0);
    LabSummaAdvCaption->setVisible(advPerc != 0);
    // "cумма +5%:" (the first letter Latin, as the designed label has it)
    LabSummaAdvCaption->setText(QStringLiteral("cумма ") + (advPerc > 0 ? QStringLiteral("+") : QString())
                                + zvFloatToStr(advPerc) + QStringLiteral("%:"));
    LabSummaAdv->setText(FDesk->SummaAdvText());
    LabSummaNacen->setText(FDesk->NacenText());
    LabItogNal->setText(FDesk->ChangeText());
    // A finished receipt's received sum and change stay until the clear timer.
    if (!FDesk->CanRefreshSumma && TimerClearSumma->interval() > 0 && !TimerClearSumma->isActive())
        TimerClearSumma->start();
    LabKassa->setText(FDesk->KassaHint);
    LabKassaState->setText(FDesk->RegisterStatusText());
    LabCards->setText(FDesk->CardsHint);
    // The register and terminal switches, and the recovery commands while the register is used.
    const bool kassaUsed = !FDesk->CheckNotKassa;
    CheckNotKassa->setChecked(FDesk->CheckNotKassa);
    CheckNotCards->setChecked(FDesk->CheckNotCards || FDesk->CheckNotKassa);
    const bool canCash = Holds(QStringLiteral("OPER:CASH_INVOICES:CASH_DISABLE"));
    const bool canCards = Holds(QStringLiteral("OPER:CASH_INVOICES:CARDS_DISABLE"));
    SpButtonDoCash->setEnabled(canCash);
    CheckNotKassa->setEnabled(canCash);
    SpButtonDoCash->setToolTip(FDesk->KassaHint);
    SpButtonDoCards->setEnabled(canCards && kassaUsed);
    CheckNotCards->setEnabled(canCards && kassaUsed);
    SpButtonDoCards->setToolTip(FDesk->CardsHint);
    CashAdvButton->setEnabled(kassaUsed);
    NSysAdminCancelCheck->setEnabled(kassaUsed);
    NContinuePrint->setEnabled(kassaUsed);
    const bool withoutGoods = Holds(QStringLiteral("OPER:CASH_INVOICES:CASH_WITHOUT_GOODS"));
    ActionSummaWithoutTovar->setEnabled(withoutGoods);
    ActionVozvratWithoutTovar->setEnabled(withoutGoods);
    if (FAgent->IDInt() != FDesk->ClientID)
        FAgent->SetIDInt(FDesk->ClientID);
    ActionNacenka->setEnabled(open);
    FDesk->ActionNacenkaEnabled = open;
    FDesk->SetNacBtnCap();
    ActionNacDef->setEnabled(FDesk->ActionNacDefEnabled);
    ButtonNacDef->setText(FDesk->ButtonNacDefCaption);
    if (EditInfoPreq->text() != FDesk->EditInfoPreq)
        EditInfoPreq->setText(FDesk->EditInfoPreq);
    if (EditAddInfo->text() != FDesk->EditAddInfo)
        EditAddInfo->setText(FDesk->EditAddInfo);
    if (EditEMail->text() != FDesk->EditEMail)
        EditEMail->setText(FDesk->EditEMail);
    PanelRecept->setVisible(FDesk->PanelReceptVisible);
    LabDiscount->setText(FDesk->DiscountLabel);
    refreshActions();
    showRow();
    FGrid->viewport()->update();
    FSyncing = false;
}

void TCashForm::showRow()
{
    DataSet &t = FDesk->TaThis;
    updateStatusLabel();
    if (!t.Active() || t.IsEmpty()) {
        MemoInfo->clear();
        return;
    }
    MemoInfo->setPlainText(t.FieldByName(QStringLiteral("INFO"))->AsString());
}

void TCashForm::appendRow()
{
    if (!FDesk->ReceiptOpen())
        return;
    run([this] { FDesk->ActionGetBarCodeExecute(); });
}

int TCashForm::barcodeColumn() const
{
    for (int i = 0; i < FGrid->Columns().Count(); ++i)
        if (FGrid->Columns()[i]->FieldName() == QLatin1String("BARCODE"))
            return i;
    return -1;
}

void TCashForm::GridTypeIn(const QString &Text)
{
    if (!FDesk->ReceiptOpen())
        return;
    int index = FGrid->SelectedIndex();
    ::Field *f = FGrid->SelectedField();
    QRect cell = FGrid->SelectedCoord();
    if (cell.isEmpty()) {
        // An empty receipt has no current cell: what is typed there is its first barcode, in a
        // box over the barcode column's first row.
        index = barcodeColumn();
        f = index >= 0 ? FGrid->Columns()[index]->Field() : nullptr;
        const int rowHeight = FGrid->verticalHeader()->defaultSectionSize();
        cell = QRect(FGrid->columnViewportPosition(index), 0, FGrid->columnWidth(index), rowHeight);
    }
    if (!f)
        return;
    closeCellEdit();
    FCellColumn = f->FieldName();
    FCellIndex = index;
    FCellEdit = new QLineEdit(FGrid->viewport());
    FCellEdit->setObjectName(QStringLiteral("CellEdit"));
    FCellEdit->setText(Text);
    FCellEdit->setGeometry(cell);
    FCellEdit->installEventFilter(this);
    FCellEdit->show();
    FCellEdit->setFocus();
    KeepAlertsClearOf(FCellEdit);
}

// The scanner's codes while this window shows an open receipt (and no other window of the main
// window is the active one) go through the receipt's dispatcher.
void TCashForm::scannerEvent(QString &ScanCode)
{
    if (ScanCode.trimmed().isEmpty() || !isVisible() || !FDesk->ReceiptOpen())
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() && area->activeSubWindow() != sub)
            return;
    closeCellEdit();
    syncFields();
    QString code = ScanCode.trimmed();
    FDesk->zvBarCodeScanerReceiverScannerEvent(true, code);
    ScanCode.clear();
    RefreshView();
}

void TCashForm::AcceptCellEdit()
{
    if (!FCellEdit)
        return;
    const QString column = FCellColumn, text = FCellEdit->text();
    closeCellEdit();
    bool accepted = true;
    try {
        accepted = FDesk->GridTypeIn(column, text);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString(), 10);
    }
    RefreshView();
    // The cell stays selected (the table's refresh moves the grid's column).
    FGrid->SetSelectedIndex(FCellIndex);
    if (!accepted)
        GridTypeIn(text); // the box opens again with what was typed
    else
        FGrid->setFocus();
}

void TCashForm::closeCellEdit()
{
    if (!FCellEdit)
        return;
    QLineEdit *e = FCellEdit;
    FCellEdit = nullptr;
    e->removeEventFilter(this);
    e->hide();
    e->deleteLater();
}

bool TCashForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && (watched == FGrid || watched == FCellEdit || watched == CurrencySum))
        firstKeyUp();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (watched == FCellEdit) {
        if (k->key() == Qt::Key_Escape) {
            closeCellEdit();
            FGrid->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            const bool up = k->key() == Qt::Key_Up, down = k->key() == Qt::Key_Down;
            AcceptCellEdit();
            if (!FCellEdit && (up || down) && FDesk->TaThis.Active())
                up ? FDesk->TaThis.Prior() : FDesk->TaThis.Next();
            return true;
        }
        return false;
    }
    const bool field = watched == EditAgent || watched == EditAddInfo || watched == EditEMail || watched == EditInfoPreq
        || watched == CurrencySum;
    if (field || watched == FGrid)
        if (k->key() == Qt::Key_Asterisk && (k->modifiers() & Qt::KeypadModifier)
            && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && GetAppIniFile()->F3Alternative()) {
            // The keypad "*" finishes the receipt like F3 when the workstation asks for it.
            if (ActionNew->isEnabled())
                ActionNew->trigger();
            return true;
        }
    if (field && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // Enter in a field: to the grid and a new row (unless one is being edited); never typed.
        if (isVisible() && FGrid->isEnabled() && FGrid->isVisible()) {
            FGrid->setFocus();
            if (FDesk->TaThis.State() != dsInsert && FDesk->TaThis.State() != dsEdit) {
                try {
                    appendRow();
                } catch (...) {
                }
            }
        }
        return true;
    }
    if (watched == FGrid) {
        FDesk->ResetReceivedSum();
        DataSet &t = FDesk->TaThis;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && t.Active()) {
            appendRow();
            return true;
        }
        if ((k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) ||
            (k->key() == Qt::Key_Down && t.Active() && (t.IsEmpty() || t.RecNo() == t.RecordCount()) &&
             t.State() != dsInsert)) {
            appendRow();
            return true;
        }
        const QString text = k->text();
        if (k->key() == Qt::Key_Backspace) {
            GridTypeIn(QString());
            return true;
        }
        if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            GridTypeIn(text);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCashForm::SetMNN(const QString &Value) { run([&] { FDesk->SetMNN(Value); }); }
void TCashForm::SetMNNLike(const QString &Value) { run([&] { FDesk->SetMNNLike(Value); }); }

void TCashForm::ShowForm()
{
    ShowFormInFront(this);
}

qint64 TCashForm::AddFromRefGoods(qint64 ID)
{
    qint64 r = 0;
    run([&] { r = FDesk->AddFromRefGoods(ID); });
    return r;
}

void TCashForm::SetIDGoods(qint64 Value) { run([&] { FDesk->SetIDGOODS(Value); }); }

void RegisterCashUnit()
{
    RegisterKnownForm<TCashForm>();
    RegisterKnownForm<TCashUtilsForm>();
    RegisterKnownForm<TSeeReservForm>();
    SetGetMoneyDialog(&TGetMoneyForm::Ask);
    RegisterVoicePlayer();
    // Names report layouts may use for the additional parameters of a document.
    const char *const constants[][2] = {{"CONSTDOPPARAMAGENT", "Контрагент"}, {"CONSTDOPPARAMDOPSTR", "Доп.Строка"},
                                        {"CONSTDOPPARAMID_DOC", "Код документа"}, {"CONSTDOPPARAMKTO", "Доп.Кто"},
                                        {"CONSTDOPPARAMKOMU", "Доп.Кому"}};
    for (const auto &c : constants)
        RegisterReportConstant(QLatin1String(c[0]), QString::fromUtf8(c[1]));
    // Remote cash desks save their receipts through this workstation's HTTP JSON service.
    RegisterHttpJsonPath(QStringLiteral("/SAVECASHDOC"), &SaveCashDocService);
    RegisterCashPolicies();
    RegisterCashScripts();
    RegisterCashScriptPort();
    RegisterCashParamsFrames();
    // The settings pages' "#" buttons: free a compiled script so that an edited file takes effect.
    RegisterActionHandler(QStringLiteral("FreeRosnScancodeReceiverEventScript"), [] { FreeRosnScancodeReceiverEventScript(); });
    RegisterActionHandler(QStringLiteral("FreeEgaisQRPrintScript"), [] { FreeEgaisQRPrintScript(); });
    RegisterActionHandler(QStringLiteral("ActionRosnOper"), [] {
        TCashForm *first = FirstCashForm();
        if (first && !Holds(QStringLiteral("OPER:CASH_INVOICES:MULTIOPEN"))) {
            first->ShowForm();
            return;
        }
        QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TCashForm; }, nullptr, true);
        if (auto *f = qobject_cast<TCashForm *>(w))
            f->NewOpen();
    });
}
