/*
 * Runs the return receipt window: the widgets take the payment kind, the contragent, the notes and
 * the device switches, while FModel holds the rows, works out the sum and saves. toModel copies
 * the widgets into FModel before a save or a printout, and ShowSummary shows the sum again after
 * rows change. Two hidden check boxes hold the register and terminal switches; SetCaption acts on
 * them, opening or releasing the register device, and writes the hints and the title.
 * OpenCashReturn creates the window, sets the storage and then starts a new receipt, and that
 * order matters.
 */
#include "CashReturnUnit.h"

#include "AppIniFile.h"
#include "CashUtilsUnit.h"
#include "ComboeditClassHelper.h"
#include "CompHelpersUi.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GetVal1Form.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "RightsGate.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The constructor reads the settings from this section and the destructor writes them back, so
// both have to use the same name.
const QString kReturnSection = QStringLiteral("TCashReturnForm");
const QString kReturnRight = QStringLiteral("OPER:CASH_INVOICES:CASH_RETURN");
const QString kReturnCaption = QStringLiteral("Возврат товара в торговом зале");

// Without a user program the right counts as held, the opposite of cashform::Holds in the receipt
// window.
bool returnPolicy(const char *name) { return !UserProgram() || UserProgram()->CheckPolicy(QString::fromUtf8(name)); }

} // namespace

// Builds the widgets first, then loads the settings into them, then derives the terminal switch
// and the captions. The later steps read what the earlier ones set, so the order has to stay.
TCashReturnForm::TCashReturnForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CashReturnForm"));
    // Closing the window deletes it, which is when the destructor stores the settings. A pointer
    // returned by OpenCashReturn is therefore good only until the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kReturnCaption);
    auto *v = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [&](QAction *&a, const char *name, const char *text, const char *hint, QKeySequence key) {
        a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setShortcut(key);
        // Added to the window as well as to the bar, so the shortcut does not depend on the bar
        // being visible.
        addAction(a);
        bar->addAction(a);
    };
    act(ActionSave, "ActionSave", "Сохранить", "Сохранить изменения в чеке возврата, создать новый", QKeySequence(Qt::Key_F3));
    act(ActionNew, "ActionNew", "Новый чек", "Создать новый чек, отменить текущий", QKeySequence(Qt::ALT | Qt::Key_F3));
    act(ActionOutJournalGoods, "ActionOutJournalGoods", "Журнал продаж", "Открыть журнал продаж", QKeySequence(Qt::Key_F6));
    connect(ActionSave, &QAction::triggered, this, &TCashReturnForm::ActionSaveExecute);
    connect(ActionNew, &QAction::triggered, this, &TCashReturnForm::ActionNewExecute);
    connect(ActionOutJournalGoods, &QAction::triggered, this, &TCashReturnForm::ActionOutJournalGoodsExecute);
    auto button = [&](QToolButton *&b, const char *name, const char *text) {
        b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        bar->addWidget(b);
    };
    button(SpButtonDoCash, "SpButtonDoCash", "Статус кассы");
    button(SpButtonDoCards, "SpButtonDoCards", "Статус терминала оплаты картами");
    button(ToolButton1, "ToolButton1", "Печать");
    connect(SpButtonDoCash, &QToolButton::clicked, this, &TCashReturnForm::SpButtonDoCashClick);
    connect(SpButtonDoCards, &QToolButton::clicked, this, &TCashReturnForm::SpButtonDoCardsClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TCashReturnForm::PrintClick);
    v->addWidget(bar);

    auto *top = new QHBoxLayout;
    EditBN = new QComboBox(this);
    EditBN->setObjectName(QStringLiteral("EditBN"));
    // The position is the value: toModel stores the index as PayKind, 0 for cash up to 3 for
    // certificates, and the printout treats anything but 0 as cashless. A new item belongs at the
    // end, or the later kinds are renumbered.
    EditBN->addItems({QStringLiteral("Наличные"), QStringLiteral("Безнал"), QStringLiteral("Банковская карта"), QStringLiteral("Сертификаты")});
    top->addWidget(EditBN);
    auto line = [&](QLineEdit *&e, const char *name, const char *label) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        top->addWidget(new QLabel(QString::fromUtf8(label), this));
        top->addWidget(e, 1);
    };
    line(EditOrgAdvInfo, "EditOrgAdvInfo", "Доп.Инфо контрагент:");
    line(EditAdvInfo, "EditAdvInfo", "Доп.Инфо:");
    line(EditInfoPreq, "EditInfoPreq", "Заказ:");
    v->addLayout(top);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    auto *data = new QWidget(Pager);
    auto *dl = new QVBoxLayout(data);
    FSource = new DataSource(this, &FModel.TableMain);
    GridNaklad = new TzvDBGrid(data);
    GridNaklad->setObjectName(QStringLiteral("GridNaklad"));
    // Field name, caption and width in pixels; the width is text so that a row fits one array
    // type, and is converted below.
    const char *const columns[][3] = {{"NAME", "Наименование", "260"},       {"ID_GOODS", "Код", "60"},
                                      {"ID_CARDS", "№ Карточки", "70"},     {"UNITS", "Ед.Изм.", "50"},
                                      {"QUANTITY_STRING", "Кол-во", "60"},  {"PRICE", "Цена", "70"},
                                      {"PRICE_OUT", "Цена прод. (прайс)", "80"}, {"NDS", "НДС", "40"},
                                      {"NDS_OUT", "НДС прод.", "50"},       {"SUMMARY", "На сумму", "80"},
                                      {"SUMMARY_OUT", "Сумма с нац.", "80"}, {"CASH_SECTION", "Отдел (секция)", "60"}};
    for (const auto &c : columns) {
        TzvColumn *col = GridNaklad->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
        col->SetWidth(QByteArray(c[2]).toInt());
    }
    GridNaklad->SetDataSource(FSource);
    // With the grid read-only, quantities are typed through eventFilter, which opens its own input
    // instead of a cell editor.
    GridNaklad->SetReadOnly(true);
    GridNaklad->installEventFilter(this);
    dl->addWidget(GridNaklad, 1);
    PanelSumma = new QLabel(data);
    PanelSumma->setObjectName(QStringLiteral("PanelSumma"));
    QFont big = PanelSumma->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    PanelSumma->setFont(big);
    PanelSumma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dl->addWidget(PanelSumma);
    LabKassaState = new QLabel(data);
    LabKassaState->setObjectName(QStringLiteral("LabKassaState"));
    dl->addWidget(LabKassaState);
    Pager->addTab(data, QStringLiteral("Данные"));
    auto *settings = new QWidget(Pager);
    auto *sf = new QFormLayout(settings);
    EditOrg = new TzvComboEdit(settings);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    sf->addRow(QStringLiteral("Контрагент для возврата:"), EditOrg);
    CheckAutoQuery = new QCheckBox(QStringLiteral("Автоматический запрос в журнале продаж"), settings);
    CheckAutoQuery->setObjectName(QStringLiteral("CheckAutoQuery"));
    sf->addRow(CheckAutoQuery);
    Pager->addTab(settings, QStringLiteral("Настройки"));
    v->addWidget(Pager, 1);

    // The pop-up menu.
    auto *menu = new QMenu(this);
    // This box and the next are never shown. They hold the switch states, which the toolbar
    // buttons change and toModel reads.
    CheckNotKassa = new QCheckBox(QStringLiteral("Касса автономна"), this);
    CheckNotKassa->setObjectName(QStringLiteral("CheckNotKassa"));
    CheckNotKassa->hide();
    CheckNotCards = new QCheckBox(QStringLiteral("Терминал оплаты картами автономен"), this);
    CheckNotCards->setObjectName(QStringLiteral("CheckNotCards"));
    CheckNotCards->hide();
    // The menu items click the toolbar buttons, so both ways run the same handler; a disabled
    // button ignores the click.
    menu->addAction(QStringLiteral("Касса автономна"), SpButtonDoCash, &QToolButton::click);
    menu->addAction(QStringLiteral("Терминал оплаты картами автономен"), SpButtonDoCards, &QToolButton::click);
    N2 = menu->addAction(QStringLiteral("Удалить строку"), this, &TCashReturnForm::N2Click);
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::Key_Delete));
    // Makes the Delete key work in the window without the menu being open.
    addAction(N2);
    GridNaklad->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridNaklad, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &p) { menu->popup(GridNaklad->mapToGlobal(p)); });

    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("Чек возврата");
    // The variables are set when the report manager asks for data, and toModel runs first so that
    // they match the fields. Bank card, index 2, gives VARISBN true and VARBN 2; cash gives false
    // and 0.
    RepoManager->OnNeedData = [this](QObject *) {
        toModel();
        RepoManager->SetVariable(QStringLiteral("VARORG"), Variant(FModel.OrgID));
        RepoManager->SetVariable(QStringLiteral("VARORG_Name"), Variant(EditOrg->text()));
        RepoManager->SetVariable(QStringLiteral("VARISBN"), Variant(FModel.PayKind != 0));
        RepoManager->SetVariable(QStringLiteral("VARBN"), Variant(FModel.PayKind));
    };

    // Creation.
    TAppIniFile *app = GetAppIniFile();
    FOrg = BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>());
    if (app) {
        CheckAutoQuery->setChecked(app->ReadBool(kReturnSection, QStringLiteral("AutoQuery"), true));
        // A missing or unreadable id becomes 0. The edit's text is then refreshed from the id just
        // set.
        FOrg->SetIDInt(StrToInt64Def(app->ReadString(kReturnSection, QStringLiteral("EditOrg"), QStringLiteral("0")), 0));
        RefreshComboEditText(EditOrg);
        // Without a register script there is no register to print on: the return is saved the
        // way a sale is, without it, unless the cashier switched the register on.
        CheckNotKassa->setChecked(
            app->ReadBool(kReturnSection, QStringLiteral("CheckNotKassa"), CashScriptSetting(TCashScriptKind::Register).isEmpty()));
    }
    CheckNotKassa->setEnabled(returnPolicy("OPER:CASH_INVOICES:CASH_DISABLE"));
    CheckNotCards->setEnabled(returnPolicy("OPER:CASH_INVOICES:CARDS_DISABLE"));
    // The button follows the user's right alone; whether a click has an effect is decided in
    // SpButtonDoCardsClick.
    SpButtonDoCards->setEnabled(CheckNotCards->isEnabled());
    // Has to come after the register switch is loaded: the terminal is off when the register is
    // off or no card script is named. That is why its state is derived here and not read from the
    // settings.
    CheckNotCards->setChecked(CheckNotKassa->isChecked() || !cardScriptNamed());
    ActionOutJournalGoods->setEnabled(returnPolicy("REPORTS:OUTJOURNALGOODS"));
    // The journal command disappears when the program has no such form registered.
    ActionOutJournalGoods->setVisible(!FindKnownForm(QStringLiteral("TOutJournalGoodsForm")).isEmpty());
    SetCaption();
    resize(900, 520);
}

// Stores what the constructor reads back. The terminal switch is left out because the constructor
// works it out again. Without an ini file nothing is kept.
TCashReturnForm::~TCashReturnForm()
{
    if (TAppIniFile *app = GetAppIniFile()) {
        app->WriteBool(kReturnSection, QStringLiteral("AutoQuery"), CheckAutoQuery->isChecked());
        app->WriteString(kReturnSection, QStringLiteral("EditOrg"), QString::number(FOrg ? FOrg->IDInt() : 0));
        app->WriteBool(kReturnSection, QStringLiteral("CheckNotKassa"), CheckNotKassa->isChecked());
    }
}

// Tells that a script is named in the settings, not that it can be loaded.
bool TCashReturnForm::cardScriptNamed() const { return !CashScriptSetting(TCashScriptKind::CreditCard).isEmpty(); }

// Must run before FModel is saved or printed, since edits in the fields do not reach the model by
// themselves. No selection in EditBN is index -1 and counts as 0, cash; a missing FOrg gives the
// id 0.
void TCashReturnForm::toModel()
{
    FModel.PayKind = std::max(0, EditBN->currentIndex());
    FModel.OrgID = FOrg ? FOrg->IDInt() : 0;
    FModel.OrgText = EditOrg->text();
    FModel.EditOrgAdvInfo = EditOrgAdvInfo->text();
    FModel.EditAdvInfo = EditAdvInfo->text();
    FModel.EditInfoPreq = EditInfoPreq->text();
    FModel.CheckNotKassa = CheckNotKassa->isChecked();
    FModel.CheckNotCards = CheckNotCards->isChecked();
}

// Copies back just the two notes; the payment kind, the contragent and the order text stay as they
// are in the window.
void TCashReturnForm::fromModel()
{
    EditOrgAdvInfo->setText(FModel.EditOrgAdvInfo);
    EditAdvInfo->setText(FModel.EditAdvInfo);
}

void TCashReturnForm::ShowForm()
{
    ShowFormInFront(this);
}

void TCashReturnForm::SetRowFromOutJournalGoods(TRational Quantity, qint64 ID)
{
    FModel.SetRowFromOutJournalGoods(Quantity, ID);
    ShowSummary();
}

// The model supplies the finished text, so call this after the rows have changed, not before.
void TCashReturnForm::ShowSummary() { PanelSumma->setText(FModel.ShowSummary()); }

// Does more than set the title: with a receipt open it also connects or releases the register and
// may turn the switches to autonomous. The switch handlers rely on it to put a changed switch into
// effect. With no receipt open the device is not touched and the hints say autonomous.
void TCashReturnForm::SetCaption()
{
    QString caption;
    const bool open = FModel.IsOpened();
    if (open) {
        caption = QStringLiteral("Чек возврата (") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) +
                  QLatin1Char(')');
        // Moves the table to its first row, so working a switch also takes the grid away from the
        // current row.
        FModel.TableMain.First();
        if (CheckNotKassa->isChecked()) {
            DoneCashDevice();
            SpButtonDoCash->setToolTip(QStringLiteral("Касса работает автономно либо отключена"));
        } else {
            SpButtonDoCash->setToolTip(QStringLiteral("Касса активна!"));
            // A named script that cannot be loaded leaves the register autonomous, the reason
            // in the button's hint.
            QString failure;
            // The device is tried first, whatever the settings say. If it fails and no register
            // script is named, the switch stays as it is; the fallback is for a named script.
            if (!InitCashDevice(&failure) && !CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
                // Keeps the check box from emitting signals while it is set here; the blocker ends
                // with this block.
                const QSignalBlocker quiet(CheckNotKassa);
                CheckNotKassa->setChecked(true);
                CheckNotCards->setChecked(true);
                SpButtonDoCash->setToolTip(QStringLiteral("Касса не подключена: ") + failure);
            }
        }
        // Worked out after the register was tried, so a register that failed to connect also shows
        // the terminal as off.
        const bool cardsOff = CheckNotCards->isChecked() || !cardScriptNamed() || CheckNotKassa->isChecked();
        SpButtonDoCards->setToolTip(cardsOff ? QStringLiteral("Терминал оплаты картами работает автономно либо отключен")
                                             : QStringLiteral("Терминал оплаты картами подключен"));
    } else {
        SpButtonDoCash->setToolTip(QStringLiteral("Касса работает автономно либо отключена"));
        SpButtonDoCards->setToolTip(QStringLiteral("Терминал оплаты картами работает автономно либо отключен"));
    }
    // Read after the possible fallback above, so the label shows the state the window ended up
    // with.
    LabKassaState->setText(CashRegisterStateText(CheckNotKassa->isChecked()));
    if (caption.isEmpty())
        caption = kReturnCaption;
    // Without a data module the storage name stays empty and the title ends after the colon.
    const QString storage =
        DM() ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(FModel.CurrStorage)}).toString() : QString();
    setWindowTitle(caption + QStringLiteral(", Склад: ") + storage);
}

void TCashReturnForm::ActionNewExecute()
{
    // The model starts the new receipt first, because ShowSummary and SetCaption below read its
    // new state.
    FModel.ActionNew();
    ShowSummary();
    Pager->setCurrentIndex(0);
    GridNaklad->setFocus();
    SetCaption();
}

void TCashReturnForm::ActionSaveExecute()
{
    toModel();
    const bool saved = FModel.Save();
    // Done whether or not the save worked, so the notes on screen match the model in both cases.
    fromModel();
    if (saved) {
        // A saved receipt is followed at once by a new one. SetCaption writes the register's state
        // during that call, so the text for the finished return has to be set after it.
        ActionNewExecute();
        LabKassaState->setText(CashRegisterStateText(CheckNotKassa->isChecked(), QStringLiteral("Возврат")));
    } else {
        // The receipt stays in the window after a failed save, and just its sum is shown again.
        ShowSummary();
    }
}

void TCashReturnForm::ActionOutJournalGoodsExecute()
{
    QWidget *w = nullptr;
    // Looks for a visible journal by class name, which spares this unit the journal's header. A
    // hidden one is passed over.
    for (QWidget *top : QApplication::allWidgets())
        if (top->isVisible() && QString::fromLatin1(top->metaObject()->className()) == QStringLiteral("TOutJournalGoodsForm")) {
            w = top;
            break;
        }
    // Nothing open: the form is created by its registered name. If that gives no window, the
    // command ends without a message.
    if (!w)
        w = CreateFormWithWaitCursor([](QWidget *) { return CreateKnownForm(QStringLiteral("TOutJournalGoodsForm")); }, nullptr, true);
    if (!w)
        return;
    // A window without this interface is still shown, only without the preset.
    if (auto *preset = dynamic_cast<IInterfaceCashJournalPreset *>(w)) {
        // The date is a number of days with the time as its fraction, so floor leaves midnight:
        // 45000.75 becomes 45000.
        const DateTime today = std::floor(dt::Now());
        preset->SetDatePeriod(today, 0);
        preset->SetStorageFilter(FModel.CurrStorage);
        if (CheckAutoQuery->isChecked()) {
            try {
                // Comes after the period and the storage are set, so the journal opens with them.
                // A failure gives a hint, and the window is shown all the same.
                preset->OpenJournal();
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
        }
    }
    w->show();
    w->raise();
}

// Turning the register off turns the terminal off too. Turning it on also turns the terminal on if
// a card script is named, whatever was chosen for the terminal before. SetCaption then connects
// the device and may set the register back to autonomous.
void TCashReturnForm::SpButtonDoCashClick()
{
    CheckNotKassa->setChecked(!CheckNotKassa->isChecked());
    CheckNotCards->setChecked(CheckNotKassa->isChecked() || !cardScriptNamed());
    SetCaption();
}

void TCashReturnForm::SpButtonDoCardsClick()
{
    // The terminal cannot be switched on without the register or without a card script, so the
    // click is ignored.
    if (CheckNotKassa->isChecked() || !cardScriptNamed())
        return;
    CheckNotCards->setChecked(!CheckNotCards->isChecked());
    SetCaption();
}

void TCashReturnForm::N2Click()
{
    if (!FModel.IsOpened() || FModel.TableMain.IsEmpty()) {
        CreateHintW(QStringLiteral("Удалять нечего"));
        return;
    }
    // Any answer but 1 leaves the row in place.
    if (GetConfirm(QStringLiteral("Удалить запись")) != 1)
        return;
    FModel.DeleteRow();
    ShowSummary();
}

void TCashReturnForm::PrintClick()
{
    // The fields are copied first, so a printout made before saving carries what is on the screen.
    toModel();
    RepoManager->SetDataSet(&FModel.TableMain);
    RepoManager->Execute(0);
}

// Starts quantity entry from a key pressed in the grid: a digit opens the input with that digit as
// its value, Backspace opens it with 0. Other keys, and keys in other columns, go on to the grid
// as usual.
bool TCashReturnForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GridNaklad && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString text = k->text();
        const bool digit = text.size() == 1 && text[0].isDigit();
        Field *f = GridNaklad->SelectedField();
        // Requires the quantity column, an open receipt with rows and a current row that has a
        // goods id. The field name is compared without regard to case.
        if ((digit || k->key() == Qt::Key_Backspace) && f && f->FieldName().compare(QStringLiteral("QUANTITY_STRING"), Qt::CaseInsensitive) == 0 &&
            FModel.IsOpened() && !FModel.TableMain.IsEmpty() && !FModel.TableMain.FieldByName(QStringLiteral("ID_GOODS"))->IsNull()) {
            TGetVal1Form d(this);
            d.SetCoord(GridNaklad->viewport(), GridNaklad->SelectedCoord(), true, true);
            d.SetValue(digit ? text.toDouble() : 0);
            if (d.exec() == QDialog::Accepted) {
                // The cast passes a whole number to the model.
                FModel.SetQuantity(qint64(d.Value()));
                ShowSummary();
                // The key that closed the input moves the row: Down or Enter to the next, Up to
                // the previous. A column of quantities can thus be typed without leaving the
                // keyboard.
                if (d.LastKey == VK_DOWN || d.LastKey == VK_RETURN)
                    FModel.TableMain.Next();
                else if (d.LastKey == VK_UP)
                    FModel.TableMain.Prior();
            }
            // The key is used up even if the input was cancelled, so the grid does not handle it a
            // second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns null if the window could not be created. A Storage of 0 keeps the storage the model
// already has.
TCashReturnForm *OpenCashReturn(qint64 Storage)
{
    auto *w = qobject_cast<TCashReturnForm *>(
        CreateFormWithWaitCursor([](QWidget *owner) { return new TCashReturnForm(owner); }, nullptr, false));
    if (!w)
        return nullptr;
    // Set before ActionNew is triggered, because the new receipt and the title should use this
    // storage.
    if (Storage != 0)
        w->Model().CurrStorage = Storage;
    AdjustFormStyleToInterface(w);
    w->show();
    // Runs ActionNewExecute directly, so the receipt has been started before the function returns.
    // The window is shown first, as that handler also sets the focus to the grid.
    w->ActionNew->trigger();
    return w;
}

void RegisterCashReturnUnit()
{
    // Makes the window known by its class, then ties the menu action to it with storage 0 and
    // registers the right for the operation.
    RegisterKnownForm<TCashReturnForm>();
    RegisterActionHandler(QStringLiteral("ActionCashReturn"), [] { OpenCashReturn(0); });
    RegisterPolicy(kReturnRight, QStringLiteral("Чек возврата"), QStringLiteral("Доступ к операции \"Чек возврата\""), true, true, 0);
}
