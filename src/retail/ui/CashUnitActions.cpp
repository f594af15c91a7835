// The receipt window's action list with captions, hints and short cuts, its tool bars and its
// context menus, and the window's own small commands (journals, storage, shortage list, goods).
#include "CashUnit.h"

#include "AppIniFile.h"
#include "CashReturnUnit.h"
#include "CashUtilsForm.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "Exceptions.h"
#include "GetRosnStorageUnit.h"
#include "IniFile.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "KnownForms.h"
#include "SeeReservUnit.h"
#include "SpeakUnit.h"
#include "TovarInfoUnit.h"
#include "VoicePrompts.h"
#include "p2RefGoodsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The action list in the window's order: object name, caption, hint ("=" the caption), keys.
struct TCashActionRow
{
    // An empty Hint lets Qt fall back to the caption for the tooltip, so "=" merely states the
    // same wish openly.
    const char *Name, *Caption, *Hint;
    // The key arrays live as long as the static table that is initialised with them. A row put
    // together at run time would not keep its keys alive.
    std::initializer_list<int> Keys;
};

// The order of rows is a rule, not decoration: it becomes the order of FActionList, and
// resolveShortcuts gives a key claimed twice to the earlier row. Names must match the object names
// of the actions, or the keys of FModes, since a row that finds no action is skipped.
const TCashActionRow kCashActions[] = {
    {"ActionNew", "ЧЕК", "Сохранить данный / Открыть новый документ", {Qt::Key_F3}},
    {"ActionCancel", "Отмена чека", "Отменить чек полностью", {Qt::ALT | Qt::Key_F3}},
    {"ActionPrint", "Печать", "Распечатать чек", {Qt::Key_F4}},
    {"ActionCashSummary", "Выручка", "Выручка", {Qt::Key_F5}},
    {"ActionF6", "Товары", "Вызвать список товаров", {Qt::Key_F6}},
    {"ActionJournal", "Спис.чек.", "Список чеков", {Qt::Key_F7}},
    {"ActionJournalVoz", "Возв.чеки", "Список возвратных чеков", {Qt::ALT | Qt::Key_F7}},
    {"ActionGoodsJoinCash", "Допродажи", "Предложить сопутствующие товары (допродажи)", {Qt::Key_F8}},
    {"ActionOutJournalGoods", "Журн.прод", "Журнал продаж", {Qt::Key_F9}},
    {"ActionInJournalGoods", "Журн.Воз.", "Журнал возвратов", {Qt::ALT | Qt::Key_F9}},
    {"ActionNacenka", "СК. %", "Определение наценки \r\n(или надбавки, или скидки для накладной) ", {Qt::Key_F10}},
    {"ActionNacDef", "-%", "Жесткая скидка", {Qt::ALT | Qt::Key_F10}},
    {"ActionEMailOrPhone", "", "", {Qt::Key_F11}},
    {"ActionAltStorage", "Склад", "Переключение между складами", {Qt::ALT | Qt::Key_F11}},
    {"ActionSdacha", "", "", {Qt::Key_F12}},
    {"ActionCashMessages", "Уведомл.", "Уведомления по чеку", {Qt::Key_F1}},
    {"ActionReserv", "Рез.журн.", "Резервный журнал", {Qt::ALT | Qt::Key_F3}},
    {"Actionvoz", "Возврат", "Возвратный чек", {Qt::CTRL | Qt::Key_Q}},
    {"ActionLoadFromInInvoice", "Из прихода", "Загрузить данные в чек розницы из приходной накладной", {}},
    {"ActionGetBarCode", "", "", {Qt::CTRL | Qt::Key_B}},
    {"ActionIncKol", "Увеличить кол-во в строке", "=", {Qt::SHIFT | Qt::Key_Insert}},
    {"ActionDecKol", "Уменьшить кол-во в строке", "=", {Qt::SHIFT | Qt::Key_Delete}},
    {"ActionDefect", "Добавить в дефектуру", "", {Qt::ALT | Qt::Key_F7}},
    {"ActionNal", "Нал", "Отпуск по наличному расчету", {}},
    {"ActionBeznal", "Бн", "Отпуск по безналичным чекам", {Qt::ALT | Qt::Key_B, Qt::ALT | Qt::Key_2}},
    {"ActionKredit", "Бк", "Отпуск по банковским картам", {Qt::ALT | Qt::Key_P, Qt::ALT | Qt::Key_3}},
    {"ActionSert", "Се", "Отпуск по сертификатам", {}},
    {"ActionDiskont", "Ди", "Отпуск осуществляется по дисконтной карте", {Qt::CTRL | Qt::Key_F12}},
    {"ActionDiskont1", "Ди1", "Дисконт накопительный", {Qt::ALT | Qt::Key_N}},
    {"ActionPension", "Пн", "Отпуск осуществляется по пенсионному удостоверению", {Qt::ALT | Qt::Key_F12, Qt::ALT | Qt::Key_4}},
    {"ActionVip", "VIP", "Отпуск для VIP", {Qt::ALT | Qt::Key_V, Qt::ALT | Qt::Key_5}},
    {"ActionInsurance", "Ст.", "Отпуск по страховым полисам", {Qt::ALT | Qt::Key_I, Qt::ALT | Qt::Key_6}},
    {"ActionPreq", "Зак", "Отпуск по заказам", {}},
    {"ActionF11", "Полный список операций с кассой", "", {}},
    {"ActionReportKassa", "Полный отчет по кассе и регистры", "", {Qt::CTRL | Qt::Key_R}},
    {"ActionOpenDraw", "Открыть ящик", "", {Qt::CTRL | Qt::Key_D}},
    {"ActionInputSumma", "Ввести сумму", "", {Qt::CTRL | Qt::Key_I}},
    {"ActionOutputSumma", "Изъять сумму", "", {Qt::CTRL | Qt::Key_U}},
    {"ActionXReport", "X-отчет", "", {Qt::CTRL | Qt::Key_X}},
    {"ActionZReport", "Z-отчет", "", {Qt::CTRL | Qt::Key_Z}},
    {"ActionSectionsReport", "Отчет по секциям", "", {Qt::CTRL | Qt::Key_Y}},
    {"ActionUsersReport", "Отчет по кассирам", "", {Qt::CTRL | Qt::Key_W}},
    {"ActionSummaWithoutTovar", "Пробить чек на сумму", "", {}},
    {"ActionVozvratWithoutTovar", "Пробить Возврат на сумму", "", {}},
};

// The register functions, acting only while "Касса-доп." is enabled.
const char *const kRegisterActions[] = {"ActionF11",     "ActionReportKassa", "ActionOpenDraw",
                                        "ActionInputSumma", "ActionOutputSumma", "ActionXReport",
                                        "ActionZReport", "ActionSectionsReport", "ActionUsersReport"};

// The actions that open the windows of returns, takings and receipts from incoming invoices.
const char *const kLinkedWindows[] = {"Actionvoz", "ActionCashSummary", "ActionLoadFromInInvoice"};

struct TJournalAction
{
    // Window is a class name: openJournal uses it to find or create the form, and refreshActions
    // hides the action when no such form is registered.
    const char *Action, *Window;
    // Cash chooses between the cash reasons (true) and the return reasons (false) in the opened
    // journal; CurrentUser adds the filter by the current user.
    bool Cash, CurrentUser;
};
const TJournalAction kJournals[] = {
    {"ActionJournal", "TOutInvoicesListForm", true, false},
    {"ActionJournalVoz", "TInInvoicesListForm", false, false},
    {"ActionOutJournalGoods", "TOutJournalGoodsForm", true, false},
    {"ActionInJournalGoods", "TInJournalGoodsForm", false, true},
};

} // namespace

// Searches the ordered list first and the window's direct children second, which also finds
// actions while the list is still being filled and those that never enter it. An unknown name
// gives null. buildBars and buildMenus use the result as it is, so the names there must belong to
// actions already made.
QAction *TCashForm::Action(const QString &Name) const
{
    for (QAction *a : FActionList)
        if (a->objectName() == Name)
            return a;
    return findChild<QAction *>(Name, Qt::FindDirectChildrenOnly);
}

// Works in three stages: it makes the actions and connects their commands, then dresses the whole
// table with captions, hints and keys, then adds a few menu commands that stay outside the table.
// A new table action must be made before the second stage, or its row is skipped.
void TCashForm::buildActionTable()
{
    // The window is the parent, so that Action() can find the new action among its direct
    // children. Adding it to the window is what lets its keys work without a button or menu.
    auto make = [this](const char *name) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        return a;
    };
    // Commands of this window.
    connect(make("ActionF6"), &QAction::triggered, this, [this] {
        FDesk->ResetReceivedSum();
        OpenRefGoods(FDesk->CurrStorage);
    });
    connect(make("ActionEMailOrPhone"), &QAction::triggered, this, [this] {
        // The key works as a switch between the field and the grid. While the grid is disabled the
        // focus stays in the field, as there is nowhere to return to. ActionSdacha below does the
        // same for CurrencySum.
        if (EditEMail->hasFocus()) {
            if (FGrid->isEnabled())
                FGrid->setFocus();
        } else
            EditEMail->setFocus();
    });
    connect(make("ActionSdacha"), &QAction::triggered, this, [this] {
        if (CurrencySum->hasFocus()) {
            if (FGrid->isEnabled())
                FGrid->setFocus();
        } else
            CurrencySum->setFocus();
    });
    connect(make("ActionAltStorage"), &QAction::triggered, this, [this] { ActionAltStorageExecute(); });
    connect(make("ActionDefect"), &QAction::triggered, this, [this] {
        run([this] {
            // Repeats the condition by which refreshActions enables the action, because the
            // receipt may have changed since the last refresh. Without a current row there would
            // be no ID_GOODS to pass on.
            if (FDesk->ReceiptOpen() && !FDesk->TaThis.IsEmpty() && DM())
                DM()->AddToManualDefect(FDesk->TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), FDesk->CurrStorage);
        });
    });
    connect(make("ActionReserv"), &QAction::triggered, this, [] { ShowSeeReservForm(); });
    for (const TJournalAction &j : kJournals) {
        QAction *a = make(j.Action);
        const QString window = QLatin1String(j.Window);
        const bool cash = j.Cash, user = j.CurrentUser;
        connect(a, &QAction::triggered, this, [this, window, cash, user] { openJournal(window, cash, user); });
    }
    // The notifications on demand; the cashier's "Пробить чек" runs "ЧЕК".
    connect(make("ActionCashMessages"), &QAction::triggered, this, [this] {
        // The answer is carried out of run() in a flag, and "ЧЕК" is triggered only after run()
        // has returned, so that one command is not nested in the other. If the call fails, the
        // flag stays false and nothing is triggered.
        bool close = false;
        run([this, &close] { close = FDesk->CashMessagesOnDemand(); });
        if (close)
            ActionNew->trigger();
    });
    connect(make("ActionGoodsJoinCash"), &QAction::triggered, this, [this] { run([this] { FDesk->CheckGoodsJoinCash(); }); });
    for (const char *name : kLinkedWindows)
        make(name);
    // The three linked actions get no command in this method; they must exist before this call,
    // which looks after their connection.
    ConnectCashWindowLinks(this);

    // The register functions.
    auto guarded = [this, &make](const char *name, std::function<void()> f) {
        // The button's state is tested at the moment of the trigger, not when the connection is
        // made, so a key pressed between two refreshes obeys the current state. The command is
        // copied into the lambda because the parameter is gone by then.
        connect(make(name), &QAction::triggered, this, [this, f] {
            if (CashAdvButton->isEnabled())
                run(f);
        });
    };
    guarded("ActionF11", [] { CreateCashUtilsForm(); });
    guarded("ActionReportKassa", [] { OpenCashUtilsReport(); });
    guarded("ActionOpenDraw", [] { CashOpenDrawer(); });
    // One function serves both directions: true for putting a sum in, false for taking it out.
    guarded("ActionInputSumma", [] { CashDoSummary(true); });
    guarded("ActionOutputSumma", [] { CashDoSummary(false); });
    guarded("ActionXReport", [] { CashXReport(); });
    guarded("ActionZReport", [] { CashZReport(); });
    guarded("ActionSectionsReport", [] { CashSectionReport(); });
    guarded("ActionUsersReport", [] { CashUsersReport(); });

    // Captions, hints and keys of the whole list, in its order.
    for (const TCashActionRow &r : kCashActions) {
        // Sale-mode actions may not be direct children of the window, so FModes is asked when the
        // search by name finds nothing.
        QAction *a = Action(QLatin1String(r.Name));
        if (!a)
            a = FModes.value(QLatin1String(r.Name));
        if (!a)
            continue;
        a->setText(QString::fromUtf8(r.Caption));
        // With "=" the hint repeats the caption: ActionIncKol shows "Увеличить кол-во в строке" in
        // both places.
        a->setToolTip(qstrcmp(r.Hint, "=") == 0 ? a->text() : QString::fromUtf8(r.Hint));
        QList<QKeySequence> keys;
        // Each number becomes a separate sequence, so the keys of a row are alternatives and not a
        // chord: ActionKredit answers to Alt+P as well as to Alt+3.
        for (int k : r.Keys)
            keys << QKeySequence(k);
        a->setShortcuts(keys);
        // Limits the keys to the time when the focus is inside this window, so that several cash
        // windows open side by side do not answer to the same key.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // An action made by another builder may not be on the window yet, and Qt serves the
        // shortcut of an action only through a widget it has been added to.
        if (!actions().contains(a))
            addAction(a);
        FActionList << a;
    }

    // Other commands of the menus.
    ActionCancel->setToolTip(QStringLiteral("Отменить чек полностью"));
    // Made after the table loop, so it stays out of FActionList: resolveShortcuts does not compare
    // its key with the others, and Action() finds it as a child of the window.
    auto *goodsInfo = make("ActionGoodsInfo");
    goodsInfo->setText(QStringLiteral("Аннотация (в окне)"));
    goodsInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    goodsInfo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(goodsInfo, &QAction::triggered, this, [this] { ShowGoodsInfo(); });
    CheckSpeak = make("CheckSpeak");
    CheckSpeak->setText(QStringLiteral("Активизированы аудиоэффекты"));
    CheckSpeak->setCheckable(true);
    TimerPeriodSpeak = new QTimer(this);
    TimerPeriodSpeak->setObjectName(QStringLiteral("TimerPeriodSpeak"));
    TAppIniFile *app = GetAppIniFile();
    // The setting is in minutes and the timer in milliseconds: 5 gives 300000. A setting of 0 or
    // less is raised to 1 minute, because a zero interval would fire continuously; 5 is used when
    // there is no ini file.
    TimerPeriodSpeak->setInterval(std::max(1, app ? app->IntervalSpeak() : 5) * 60000);
    connect(CheckSpeak, &QAction::toggled, TimerPeriodSpeak, [this](bool on) {
        if (on)
            TimerPeriodSpeak->start();
        else
            TimerPeriodSpeak->stop();
    });
    connect(TimerPeriodSpeak, &QTimer::timeout, this, [this] {
        // The timer rests while the phrase is being spoken and is started again afterwards, so the
        // next interval counts from the end of the speech and two timeouts cannot overlap.
        TimerPeriodSpeak->stop();
        TAppIniFile *a = GetAppIniFile();
        if (CheckSpeak->isChecked() && a && a->CheckPeriodSpeak())
            speak(SpeakPagePeriod);
        TimerPeriodSpeak->start();
    });
    auto *speakParams = make("NSpeakParams");
    speakParams->setText(QStringLiteral("Параметры аудио"));
    connect(speakParams, &QAction::triggered, this, [] {
        TSpeakForm f(QApplication::activeWindow());
        f.exec();
        // Appears however the dialog was closed. The speech interval, for one, is read only while
        // the window is being built, so a new value needs a new window.
        CreateHintE(QStringLiteral("Для того, чтобы изменения вступили в силу,\rнеобходимо перезагрузить форму!"), QString(), 10);
    });
}

// Places the parts from top to bottom: sale modes with the discount panel, client bar, recipe
// panel, totals, command bar, then the grid with the memos. Most of these widgets were made by
// earlier build steps and only get their place and parent here, so those steps must have run.
void TCashForm::buildBars(QVBoxLayout *layout)
{
    auto tool = [](QWidget *parent, QAction *a, const QString &text = QString()) {
        auto *b = new QToolButton(parent);
        // A click must not take the focus away from the grid or the field being typed in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(QStringLiteral("Btn") + a->objectName());
        if (text.isEmpty()) {
            // With a default action Qt keeps the button's text, hint and state equal to the
            // action's, so nothing more needs connecting.
            b->setDefaultAction(a);
            return b;
        }
        // a caption of its own: the button follows the action's state only
        b->setText(text);
        b->setToolTip(a->toolTip());
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        // Only the enabled state is copied, since taking over the text would undo the shorter
        // caption: ActionCancel reads "Отмена" on the bar and "Отмена чека" elsewhere.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        return b;
    };
    // The sale-mode bar in its order, the discount panel to its right.
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(5);
    // The empty name marks the place of the separator between the first four modes and the rest.
    for (const char *m : {"ActionNal", "ActionKredit", "ActionBeznal", "ActionSert", "", "ActionDiskont", "ActionDiskont1",
                          "ActionPension", "ActionVip", "ActionInsurance", "ActionPreq"}) {
        if (!*m)
            FModesBar->addSeparator();
        else
            FModesBar->addAction(FModes.value(QLatin1String(m)));
    }
    top->addWidget(FModesBar);
    PanelDiscount = new QWidget(PanelTop);
    PanelDiscount->setObjectName(QStringLiteral("PanelDiscount"));
    auto *disc = new QHBoxLayout(PanelDiscount);
    disc->setContentsMargins(0, 0, 0, 0);
    disc->setSpacing(0);
    disc->addWidget(tool(PanelDiscount, ActionNacenka));
    ButtonNacDef->setParent(PanelDiscount);
    disc->addWidget(ButtonNacDef);
    LabDiscount = new QLabel(PanelDiscount);
    LabDiscount->setObjectName(QStringLiteral("LabDiscount"));
    disc->addSpacing(1);
    disc->addWidget(LabDiscount);
    top->addWidget(PanelDiscount);
    top->addStretch();
    layout->addWidget(PanelTop);

    // The client bar.
    ToolBarBtn1 = new QToolBar(this);
    ToolBarBtn1->setObjectName(QStringLiteral("ToolBarBtn1"));
    // Created empty because the star button needs a menu now; buildMenus adds its items later.
    PopupMenusizesBtn = new QMenu(this);
    PopupMenusizesBtn->setObjectName(QStringLiteral("PopupMenusizesBtn"));
    auto *star = new QToolButton(ToolBarBtn1);
    star->setObjectName(QStringLiteral("BtnSizes"));
    star->setText(QStringLiteral("*"));
    star->setMenu(PopupMenusizesBtn);
    star->setPopupMode(QToolButton::InstantPopup);
    star->setFocusPolicy(Qt::NoFocus);
    ToolBarBtn1->addWidget(star);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Клиент:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditAgent);
    LabCashSummary->setParent(ToolBarBtn1);
    LabCashSummary->setText(QStringLiteral(" ?"));
    ToolBarBtn1->addWidget(LabCashSummary);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Доп.инф.:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditAddInfo);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" @"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditEMail);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Зак:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditInfoPreq);
    layout->addWidget(ToolBarBtn1);
    layout->addWidget(PanelRecept);
    layout->addWidget(PanelSummary);

    // The command bar.
    ToolBarButtons = new QToolBar(this);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    ToolBarButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An empty Text keeps the action's own caption. The row with an empty Action marks where
    // CashAdvButton goes. The two SpButton names are not in the action table, so they must already
    // be direct children of the window when Action() looks for them.
    const struct
    {
        const char *Action, *Text;
    } commands[] = {{"ActionNew", ""},           {"ActionCancel", "Отмена"},       {"Actionvoz", ""},
                    {"ActionAltStorage", ""},    {"ActionPrint", ""},              {"ActionF6", ""},
                    {"ActionGoodsJoinCash", ""}, {"ActionCashMessages", ""},       {"ActionLoadFromInInvoice", ""},
                    {"ActionCashSummary", ""},   {"ActionJournal", ""},            {"ActionJournalVoz", ""},
                    {"ActionOutJournalGoods", ""}, {"ActionInJournalGoods", ""},   {"SpButtonDoCash", ""},
                    {"SpButtonDoCards", ""},     {"", ""},                         {"ActionReserv", ""}};
    for (const auto &c : commands) {
        if (!*c.Action) {
            CashAdvButton->setParent(ToolBarButtons);
            ToolBarButtons->addWidget(CashAdvButton);
            continue;
        }
        QAction *a = Action(QLatin1String(c.Action));
        QToolButton *b = tool(ToolBarButtons, a, QString::fromUtf8(c.Text));
        // a button follows its action's visibility
        QAction *placed = ToolBarButtons->addWidget(b);
        // In a tool bar the visibility of a widget is ruled by the action that addWidget returns,
        // not by the widget itself. This is how a journal hidden by refreshActions also disappears
        // from the bar.
        placed->setVisible(a->isVisible());
        connect(a, &QAction::changed, placed, [a, placed] { placed->setVisible(a->isVisible()); });
    }
    layout->addWidget(ToolBarButtons);

    // The grid, and the bottom panel with the row memo and the related-goods memo.
    SplitterBottom = new QSplitter(Qt::Vertical, this);
    // The object names of the two splitters are the same words as the ini keys under which their
    // sizes are kept.
    SplitterBottom->setObjectName(QStringLiteral("thsplitter2"));
    FGrid->setParent(SplitterBottom);
    SplitterBottom->addWidget(FGrid);
    SplitterMemo = new QSplitter(Qt::Horizontal, SplitterBottom);
    SplitterMemo->setObjectName(QStringLiteral("splitter_gjc"));
    SplitterMemo->addWidget(MemoInfo);
    SplitterMemo->addWidget(MemoGoodsJoinCodes);
    SplitterBottom->addWidget(SplitterMemo);
    // When the window grows, the extra height goes to the grid while the memo panel keeps its own.
    SplitterBottom->setStretchFactor(0, 1);
    // A starting proportion of 5 to 1, which readWindowState replaces when a height has been
    // saved.
    SplitterBottom->setSizes({400, 80});
    layout->addWidget(SplitterBottom, 1);

    // The window sees the events of these fields before the fields do, so its eventFilter can act
    // on their keys.
    for (QWidget *w : QList<QWidget *>{EditAgent, EditAddInfo, EditEMail, EditInfoPreq, CurrencySum})
        w->installEventFilter(this);
}

// Builds the context menus and fills "Касса-доп.". It relies on the action table and on the bars,
// and it must run before resolveShortcuts, which changes where some keys work but leaves the menu
// items in place.
void TCashForm::buildMenus()
{
    auto sizesItem = [this](QMenu *m, const char *name, const char *caption, std::function<void()> f) {
        QAction *a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, f);
    };
    // The grid's and the window's menu.
    PopupMenuNakl = new QMenu(this);
    PopupMenuNakl->setObjectName(QStringLiteral("PopupMenuNakl"));
    QAction *reserv = new QAction(QStringLiteral("Резервный журнал"), PopupMenuNakl);
    reserv->setObjectName(QStringLiteral("NReserv"));
    // The menu has its own item that passes the click on to ActionReserv. Being a separate action,
    // it does not follow the other's state by itself, so the state is copied each time the menu is
    // about to open.
    connect(reserv, &QAction::triggered, Action(QStringLiteral("ActionReserv")), &QAction::trigger);
    connect(PopupMenuNakl, &QMenu::aboutToShow, reserv,
            [this, reserv] { reserv->setEnabled(Action(QStringLiteral("ActionReserv"))->isEnabled()); });
    PopupMenuNakl->addActions({ActionDelRow, ActionEditField, reserv, Action(QStringLiteral("ActionDefect"))});
    PopupMenuNakl->addSeparator();
    PopupMenuNakl->addActions({CheckSpeak, Action(QStringLiteral("NSpeakParams"))});
    PopupMenuNakl->addSeparator();
    PopupMenuNakl->addActions({Action(QStringLiteral("ActionGoodsInfo")), CheckNotKassa, CheckNotCards});
    FGrid->SetPopupMenu(PopupMenuNakl);
    // The grid shows this menu through its own property; the rest of the window asks for it by
    // this signal.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenuNakl->popup(mapToGlobal(p)); });

    // "Касса-доп."
    CashAdvMenu->addActions({Action(QStringLiteral("ActionF11")), ActionSummaWithoutTovar, ActionVozvratWithoutTovar,
                             NSysAdminCancelCheck, NContinuePrint});
    CashAdvMenu->addSeparator();
    CashAdvMenu->addAction(Action(QStringLiteral("ActionReportKassa")));
    CashAdvMenu->addSeparator();
    for (const char *n : {"ActionOpenDraw", "ActionInputSumma", "ActionOutputSumma"})
        CashAdvMenu->addAction(Action(QLatin1String(n)));
    CashAdvMenu->addSeparator();
    for (const char *n : {"ActionUsersReport", "ActionSectionsReport", "ActionXReport", "ActionZReport"})
        CashAdvMenu->addAction(Action(QLatin1String(n)));
    // The user's register scripts.
    try {
        // A failure to read the user's scripts ends in a hint: the built-in items are already in
        // the menu and the window goes on opening.
        IniFile ini(CashAdvScriptsFileName());
        AddIniMenuItems(ini, QLatin1String(CashAdvScriptsSection), CashAdvMenu, [this](QAction *item) {
            // The script runner gets the item's tooltip and caption, together with the table of
            // the receipt's rows.
            run([this, item] { RunCashAdvScript(item->toolTip(), item->text(), &FDesk->TaThis); });
        });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }

    // Sizes of the totals panel, the tool bars, the status label and the memos.
    PopupMenuSizes = new QMenu(this);
    PopupMenuSizes->setObjectName(QStringLiteral("PopupMenuSizes"));
    sizesItem(PopupMenuSizes, "NSumIncFont", "Увеличить шрифт", [this] { SetIncPanelSummarySizes(FIncPanelSummarySizes + 2); });
    sizesItem(PopupMenuSizes, "NSumDecFont", "Уменьшить шрифт", [this] { SetIncPanelSummarySizes(FIncPanelSummarySizes - 2); });
    sizesItem(PopupMenuSizes, "NSumFontColor", "Цвет шрифта", [this] { chooseFontColour(); });
    for (QWidget *w : QList<QWidget *>{PanelSummary, CurrencySum, LabItogNal, LabSumma, LabSummaAdv}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &p) {
            // One menu serves five widgets, so the widget under the click is remembered before the
            // menu opens and its commands can tell whom they are meant for.
            FSizesMenuTarget = w;
            PopupMenuSizes->popup(w->mapToGlobal(p));
        });
    }
    sizesItem(PopupMenusizesBtn, "NBarInc", "Увеличить", [this] { ApplyToolbarFontSize(FToolbarFontSize + 1); });
    sizesItem(PopupMenusizesBtn, "NBarDec", "Уменьшить", [this] { ApplyToolbarFontSize(FToolbarFontSize - 1); });
    // The size is looked up at the click and not now: readWindowState, which sets it, runs after
    // the menus are built.
    sizesItem(PopupMenusizesBtn, "NBarDefault", "По-умолчанию", [this] { ApplyToolbarFontSize(StdToolBtnFontSize); });
    for (QWidget *w : QList<QWidget *>{FModesBar, ToolBarBtn1, ToolBarButtons}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &p) { PopupMenusizesBtn->popup(w->mapToGlobal(p)); });
    }
    PopupMenuStatus = new QMenu(this);
    PopupMenuStatus->setObjectName(QStringLiteral("PopupMenuStatus"));
    PopupMenuMemo = new QMenu(this);
    PopupMenuMemo->setObjectName(QStringLiteral("PopupMenuMemo"));
    for (QMenu *m : {PopupMenuStatus, PopupMenuMemo}) {
        // The two menus have the same items, and both act on the widget remembered at the right
        // click. Their object names are left empty.
        sizesItem(m, "", "Увеличить шрифт", [this] { fontStep(FSizesMenuTarget, 2); });
        sizesItem(m, "", "Уменьшить шрифт", [this] { fontStep(FSizesMenuTarget, -2); });
    }
    for (QWidget *w : QList<QWidget *>{DBStatusLabel, MemoInfo, MemoGoodsJoinCodes}) {
        QMenu *m = w == DBStatusLabel ? PopupMenuStatus : PopupMenuMemo;
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w, m](const QPoint &p) {
            FSizesMenuTarget = w;
            m->popup(w->mapToGlobal(p));
        });
    }
}

void TCashForm::resolveShortcuts()
{
    // A key two actions of the list share belongs to the earlier one; the later keeps it on its
    // button and menu item only.
    QSet<QString> taken;
    for (QAction *a : FActionList) {
        bool shared = false;
        // The keys are compared before the action's own are inserted; in a single pass an action
        // would clash with itself. Example: ActionCancel comes first and takes Alt+F3, so
        // ActionReserv, which also lists it, is found to share it.
        for (const QKeySequence &k : a->shortcuts())
            shared = shared || taken.contains(k.toString());
        for (const QKeySequence &k : a->shortcuts())
            taken.insert(k.toString());
        if (shared) {
            // Off the window and with the narrowest context, the action no longer competes for the
            // key. This applies to the action as a whole, so any further keys it has stop working
            // window-wide too.
            removeAction(a);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
    }
}

// Called from refreshFromModel after the register's state has been refreshed, because the state of
// CashAdvButton decides for the whole group of register functions.
void TCashForm::refreshActions()
{
    const bool adv = CashAdvButton->isEnabled();
    for (const char *n : kRegisterActions)
        if (QAction *a = Action(QLatin1String(n)))
            a->setEnabled(adv);
    // A journal whose window class is not registered in this program is hidden rather than
    // disabled; its button follows through the connection made in buildBars.
    for (const TJournalAction &j : kJournals)
        if (QAction *a = Action(QLatin1String(j.Action)))
            a->setVisible(!FindKnownForm(QLatin1String(j.Window)).isEmpty());
    if (QAction *d = Action(QStringLiteral("ActionDefect")))
        d->setEnabled(FDesk->ReceiptOpen() && !FDesk->TaThis.IsEmpty());
}

// Opens a sales or returns journal for today. It does not go through run(), so it catches
// exceptions itself and shows them as a hint, as they must not escape into Qt's event loop.
void TCashForm::openJournal(const QString &ClassName, bool Cash, bool CurrentUser)
{
    try {
        // A journal that is already open is used again, and the filters below are then set on it
        // anew. If the class cannot be created, the command ends silently.
        QWidget *w = FindFormByClassName(ClassName);
        if (!w)
            w = CreateFormWithWaitCursor([&](QWidget *) { return CreateKnownForm(ClassName); }, nullptr, true);
        if (!w)
            return;
        w->show();
        w->raise();
        // A window without this interface is just shown, with no filter set.
        if (auto *preset = dynamic_cast<IInterfaceCashJournalPreset *>(w)) {
            // The whole part of the value is the day and the fraction the time, so 45000.75
            // becomes 45000. The same day is used for both ends of the period.
            const DateTime today = std::floor(dt::Now());
            preset->SetDatePeriod(today, today);
            if (Cash)
                preset->SelectCashReasons();
            else
                preset->SelectReturnReasons();
            if (CurrentUser)
                preset->SetCurrentUserFilter();
            // Comes last, so that the period, the reasons and the user filter are in place when
            // the journal is opened.
            preset->OpenJournal();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TCashForm::ActionAltStorageExecute()
{
    // Rows already in the receipt were taken from the current storage, so the switch is refused
    // until they are removed; an open but empty receipt does not prevent it.
    if (FDesk->ReceiptOpen() && !FDesk->TaThis.IsEmpty()) {
        CreateHintW(QStringLiteral("Нельзя переключать склады, если в чеке набран товар.\rУдалите товары из чека."), QString(), 5);
        return;
    }
    // The choice is made outside run(), so that only the switch itself is executed as a command of
    // the model.
    const qint64 id = GetRosnStorage(FDesk->CurrStorage);
    run([this, id] { FDesk->SwitchStorage(id); });
}

void TCashForm::ShowGoodsInfo()
{
    // The goods ID comes from the current row, so without an open receipt or without rows there is
    // nothing to show and the command does nothing.
    if (!FDesk->ReceiptOpen() || FDesk->TaThis.IsEmpty())
        return;
    ShowTovarInfo(FDesk->TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), this);
}
