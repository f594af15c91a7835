// The receipt window's action list with captions, hints and short cuts, its command bar and its
// context menus, and the window's own small commands (journals, storage, shortage list, goods).
#include "CashUnit.h"

#include "CashFormPrivate.h"

#include "AppIniFile.h"
#include "CashReturnUnit.h"
#include "CashUtilsForm.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "RefLookups.h"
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
    // An empty Keys list means no short cut; with several keys the first is the primary one.
    const char *Name, *Caption, *Hint;
    std::initializer_list<int> Keys;
};

// The order of the rows decides who keeps a shared key, as FActionList is filled in this order and
// resolveShortcuts works through it. ActionCancel and ActionReserv both name Alt+F3, so the
// earlier ActionCancel keeps it; in the same way ActionJournalVoz keeps Alt+F7 ahead of
// ActionDefect. Moving a row can therefore change what a key does.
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

// The actions that open the windows of returns, takings and receipts from incoming invoices.
const char *const kLinkedWindows[] = {"Actionvoz", "ActionCashSummary", "ActionLoadFromInInvoice"};

// Links an action to the class name of its journal window. Cash picks the preset of cash reasons,
// otherwise that of return reasons; CurrentUser adds the filter by the current user. openJournal
// applies both, and refreshActions uses Window to hide actions whose window is not known.
struct TJournalAction
{
    const char *Action, *Window;
    bool Cash, CurrentUser;
};
const TJournalAction kJournals[] = {
    {"ActionJournal", "TOutInvoicesListForm", true, false},
    {"ActionJournalVoz", "TInInvoicesListForm", false, false},
    {"ActionOutJournalGoods", "TOutJournalGoodsForm", true, false},
    {"ActionInJournalGoods", "TInJournalGoodsForm", false, true},
};

} // namespace

// The list is searched first, which also finds the actions taken from FModes once buildActionTable
// has put them there. The second search covers actions outside the list, such as CheckSpeak, and
// looks at direct children only, so a menu's own action like NReserv is not found.
QAction *TCashFormActions::Action(const QString &Name) const
{
    for (QAction *a : FActionList)
        if (a->objectName() == Name)
            return a;
    return findChild<QAction *>(Name, Qt::FindDirectChildrenOnly);
}

void TCashFormActions::buildActions()
{
    // Takes the member pointer by reference and sets it, so the later build steps can use the
    // action. A short cut works only once its action is added to a widget; with this context it
    // then works while the focus is in the window or in one of its children.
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
        // Disabling the action keeps a second F3 from starting another finish while this one is
        // still running, for instance inside a dialog.
        ActionNew->setEnabled(false);
        FGrid->setEnabled(false);
        FGrid->clearFocus();
        // However the finish ends (the database gone meanwhile included), both come back.
        struct Finished
        {
            TCashFormActions &f;
            ~Finished()
            {
                // Runs at the end of the inner block, also when an exception leaves it. The grid
                // is enabled only if a receipt is open by then, so a finish that leaves none keeps
                // it disabled.
                f.ActionNew->setEnabled(true);
                f.FGrid->setEnabled(f.FDesk->Receipt().ReceiptOpen());
            }
        };
        // Both values are taken before the finish, because afterwards the desk may already hold
        // the new, empty receipt.
        const bool hadRows = FDesk->Receipt().ReceiptOpen() && !FDesk->Receipt().Table().IsEmpty();
        const Currency sum = FDesk->Receipt().ShownSumma();
        {
            // The block ends before setFocus on purpose: a disabled widget cannot take the focus,
            // so the guard has to enable the grid first.
            Finished finished{*this};
            run([this] { FDesk->ActionNewExecute(); });
        }
        FGrid->setFocus();
        // A receipt finished and a new one opened: the save phrase, and the new receipt's first key.
        if (hadRows && FDesk->Receipt().ReceiptOpen() && FDesk->Receipt().Table().IsEmpty()) {
            // The success is read from the state: rows before and an open, empty receipt after. If
            // the finish was refused and the rows are still there, neither the flag nor the phrase
            // is touched.
            IsFirstKeyUp = true;
            if (SaveSpeakApplies(CheckSpeak->isChecked(), sum))
                speak(SpeakPageSave);
        }
    });
    add(ActionCancel, "ActionCancel", "Отмена чека", QKeySequence(Qt::ALT | Qt::Key_F3),
        [this] { run([this] { FDesk->ActionCancelExecute(); }); });
    add(ActionGetBarCode, "ActionGetBarCode", "", QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
        run([this] { FDesk->Rows().ActionGetBarCodeExecute(); });
        // A negative index means that the grid has no barcode column; the selection then stays
        // where it is.
        if (barcodeColumn() >= 0)
            FGrid->SetSelectedIndex(barcodeColumn());
        FGrid->setFocus();
    });
    add(ActionIncKol, "ActionIncKol", "Увеличить кол-во в строке", QKeySequence(Qt::SHIFT | Qt::Key_Insert),
        [this] { run([this] { FDesk->Rows().ActionIncKolExecute(); }); });
    add(ActionDecKol, "ActionDecKol", "Уменьшить кол-во в строке", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        [this] { run([this] { FDesk->Rows().ActionDecKolExecute(); }); });
    add(ActionDelRow, "ActionDelRow", "Удалить строку", QKeySequence(Qt::Key_Delete), [this] {
        // While this window is active, the row is deleted only with the focus in the grid, so a
        // Delete meant for a text field leaves the receipt alone.
        if (FGrid->hasFocus() || !isActiveWindow())
            run([this] { FDesk->Rows().DelRecord(); });
    });
    add(ActionEditField, "ActionEditField", "Редактировать поле", QKeySequence(Qt::Key_F2), [this] { GridTypeIn(QString()); });
}

// Works in two passes: first the actions are created and connected, then kCashActions gives them
// captions, hints and keys. It needs the actions of buildActions, and must itself come before
// buildBars, buildMenus and resolveShortcuts, which look actions up by name or go through
// FActionList.
void TCashFormActions::buildActionTable()
{
    auto make = [this](const char *name) { return newAction(name); };
    // Commands of this window.
    connect(make("ActionF6"), &QAction::triggered, this, [this] {
        FDesk->ResetReceivedSum();
        OpenRefGoods(FDesk->Receipt().CurrStorage());
    });
    connect(make("ActionEMailOrPhone"), &QAction::triggered, this, [this] {
        // The key toggles: it goes to the field, and from the field back to the grid. With the
        // grid disabled the focus stays in the field.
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
            // The key does nothing without an open receipt with rows or without the data module.
            // The goods come from the table's current row, the storage from the receipt.
            if (FDesk->Receipt().ReceiptOpen() && !FDesk->Receipt().Table().IsEmpty() && DM())
                DM()->RefLookups().Orgs.AddToManualDefect(FDesk->Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), FDesk->Receipt().CurrStorage());
        });
    });
    connect(make("ActionReserv"), &QAction::triggered, this, [] { ShowSeeReservForm(); });
    for (const TJournalAction &j : kJournals) {
        QAction *a = make(j.Action);
        // The row's values are copied for the lambda, which runs long after the loop has moved on.
        const QString window = QLatin1String(j.Window);
        const bool cash = j.Cash, user = j.CurrentUser;
        connect(a, &QAction::triggered, this, [this, window, cash, user] { openJournal(window, cash, user); });
    }
    // The notifications on demand; the cashier's "Пробить чек" runs "ЧЕК".
    connect(make("ActionCashMessages"), &QAction::triggered, this, [this] {
        // Stays false unless CashMessagesOnDemand returns true, so a call that breaks off does not
        // finish the receipt.
        bool close = false;
        run([this, &close] { close = FDesk->Links().CashMessagesOnDemand(); });
        // Triggering the action, instead of calling the desk, takes the same path as F3, with the
        // grid disabled meanwhile and the save phrase afterwards. It stands outside run so that
        // the two run calls are not nested.
        if (close)
            ActionNew->trigger();
    });
    connect(make("ActionGoodsJoinCash"), &QAction::triggered, this, [this] { run([this] { FDesk->Links().CheckGoodsJoinCash(); }); });
    // These are only created here and get no handler in this loop; they exist by the time
    // ConnectCashWindowLinks receives the form.
    for (const char *name : kLinkedWindows)
        make(name);
    ConnectCashWindowLinks(&Form());
    // Has to precede the loop below, which skips a row whose action does not exist yet.
    buildRegisterActions();

    // Captions, hints and keys of the whole list, in its order.
    for (const TCashActionRow &r : kCashActions) {
        QAction *a = Action(QLatin1String(r.Name));
        // Actions kept in FModes are looked up by the same names; value() gives nullptr for an
        // unknown one, and the row is then skipped.
        if (!a)
            a = FModes.value(QLatin1String(r.Name));
        if (!a)
            continue;
        // Set before the hint, since "=" copies the text from the action. An empty hint makes Qt
        // show the action's text as the tool tip, as for ActionOpenDraw.
        a->setText(QString::fromUtf8(r.Caption));
        a->setToolTip(qstrcmp(r.Hint, "=") == 0 ? a->text() : QString::fromUtf8(r.Hint));
        QList<QKeySequence> keys;
        for (int k : r.Keys)
            keys << QKeySequence(k);
        // Replaces whatever keys the action had, so the table has the last word over the key given
        // in buildActions, and an empty list clears it. ActionBeznal gets both Alt+B and Alt+2.
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The actions of buildActions are on the window already; the others are added here, as
        // their short cuts would not work otherwise.
        if (!actions().contains(a))
            addAction(a);
        FActionList << a;
    }

    // Other commands of the menus.
    ActionCancel->setToolTip(QStringLiteral("Отменить чек полностью"));
    // Not a row of kCashActions, so it is not in FActionList and resolveShortcuts does not check
    // its Ctrl+F11 against the other keys. A new key here has to be compared with the table by
    // hand.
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
    // The setting is in minutes, the timer in milliseconds, with at least one minute: 0 gives
    // 60000, and without the settings object 5 minutes give 300000. It is read once, while the
    // window is built, so a later change needs the window to be opened again.
    TimerPeriodSpeak->setInterval(std::max(1, app ? app->IntervalSpeak() : 5) * 60000);
    connect(CheckSpeak, &QAction::toggled, TimerPeriodSpeak, [this](bool on) {
        if (on)
            TimerPeriodSpeak->start();
        else
            TimerPeriodSpeak->stop();
    });
    connect(TimerPeriodSpeak, &QTimer::timeout, this, [this] {
        // Stopped while the phrase plays and started again after it, so that phrases do not
        // overlap and the next interval counts from the end of this one. Unlike the interval,
        // CheckPeriodSpeak is read at each tick.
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
        CreateHintE(QStringLiteral("Для того, чтобы изменения вступили в силу,\rнеобходимо перезагрузить форму!"), QString(), 10);
    });
}

// Stacks the window from top to bottom: top panel, client bar, summary, command bar, grid. The
// actions and the fields must exist already, since this step only places them.
void TCashFormActions::buildBars(QVBoxLayout *layout)
{
    buildTopPanel(layout);
    buildClientBar(layout);
    layout->addWidget(PanelSummary);

    // The command bar.
    ToolBarButtons = new QToolBar(this);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    ToolBarButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The order of the buttons on the bar. The entry with an empty Action is no command but marks
    // the place of CashAdvButton.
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
        // The result is used without a check, so each name in the list above must have its action
        // before the bars are built, including those not created in buildActionTable.
        QAction *a = Action(QLatin1String(c.Action));
        QToolButton *b = cashform::BarButton(ToolBarButtons, a, QString::fromUtf8(c.Text));
        // a button follows its action's visibility
        QAction *placed = ToolBarButtons->addWidget(b);
        // In a toolbar the visibility of a widget is governed by the action that addWidget
        // returns, not by the widget itself. It is set once here because the signal below reports
        // only later changes, such as a journal hidden by refreshActions.
        placed->setVisible(a->isVisible());
        connect(a, &QAction::changed, placed, [a, placed] { placed->setVisible(a->isVisible()); });
    }
    layout->addWidget(ToolBarButtons);

    layOutGrid(layout);

    // These five fields send their events through this class's eventFilter first; a further field
    // needing its key handling has to be added here.
    for (QWidget *w : QList<QWidget *>{EditAgent, EditAddInfo, EditEMail, EditInfoPreq, CurrencySum})
        w->installEventFilter(this);
}

// Needs the actions from buildActionTable and the bar from buildBars: the lookups by name are used
// unchecked, and buildBarSizesMenu receives ToolBarButtons.
void TCashFormActions::buildMenus()
{
    // The grid's and the window's menu.
    PopupMenuNakl = new QMenu(this);
    PopupMenuNakl->setObjectName(QStringLiteral("PopupMenuNakl"));
    // A separate action, because ActionReserv has the short caption of the bar button. It forwards
    // the click, and its enabled state is copied each time the menu opens, as it does not follow
    // by itself. The other entries are the actions themselves and need no such copying.
    QAction *reserv = new QAction(QStringLiteral("Резервный журнал"), PopupMenuNakl);
    reserv->setObjectName(QStringLiteral("NReserv"));
    connect(reserv, &QAction::triggered, Action(QStringLiteral("ActionReserv")), &QAction::trigger);
    connect(PopupMenuNakl, &QMenu::aboutToShow, reserv,
            [this, reserv] { reserv->setEnabled(Action(QStringLiteral("ActionReserv"))->isEnabled()); });
    PopupMenuNakl->addActions({ActionDelRow, ActionEditField, reserv, Action(QStringLiteral("ActionDefect"))});
    PopupMenuNakl->addSeparator();
    PopupMenuNakl->addActions({CheckSpeak, Action(QStringLiteral("NSpeakParams"))});
    PopupMenuNakl->addSeparator();
    PopupMenuNakl->addActions({Action(QStringLiteral("ActionGoodsInfo")), CheckNotKassa, CheckNotCards});
    FGrid->SetPopupMenu(PopupMenuNakl);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the window's coordinates, while popup expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenuNakl->popup(mapToGlobal(p)); });

    fillCashAdvMenu();
    buildSizesMenus();
    buildBarSizesMenu(ToolBarButtons);
}

// If two actions of the same window held one key, Qt would treat it as ambiguous and trigger
// neither. The list is therefore walked in order with the keys seen so far: ActionCancel enters
// Alt+F3, and ActionReserv, coming later, finds it taken. It has to run after buildActionTable,
// which fills the list and sets the keys.
void TCashFormActions::resolveShortcuts()
{
    // A key two actions of the list share belongs to the earlier one; the later keeps it on its
    // button and menu item only.
    QSet<QString> taken;
    for (QAction *a : FActionList) {
        bool shared = false;
        for (const QKeySequence &k : a->shortcuts())
            shared = shared || taken.contains(k.toString());
        // A second loop, so that an action's own keys are added only after all of them were
        // checked against the earlier actions.
        for (const QKeySequence &k : a->shortcuts())
            taken.insert(k.toString());
        if (shared) {
            // Taking the action off the window withdraws all its keys there, not just the shared
            // one. With the widget context they act only where a widget carrying the action has
            // the focus; clicks and trigger() work as before.
            removeAction(a);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
    }
}

void TCashFormActions::refreshActions()
{
    // An empty result of FindKnownForm means that the journal's window is not available. The
    // button on the command bar follows through the changed signal connected in buildBars.
    for (const TJournalAction &j : kJournals)
        if (QAction *a = Action(QLatin1String(j.Action)))
            a->setVisible(!FindKnownForm(QLatin1String(j.Window)).isEmpty());
    // Disabling the action also switches off its short cut, so this has to be repeated whenever
    // the receipt opens, closes, or gains or loses rows.
    if (QAction *d = Action(QStringLiteral("ActionDefect")))
        d->setEnabled(FDesk->Receipt().ReceiptOpen() && !FDesk->Receipt().Table().IsEmpty());
}

void TCashFormActions::openJournal(const QString &ClassName, bool Cash, bool CurrentUser)
{
    try {
        // A window of this class that is already there is reused; only otherwise is one created,
        // and if that gives nothing the command ends silently.
        QWidget *w = FindFormByClassName(ClassName);
        if (!w)
            w = CreateFormWithWaitCursor([&](QWidget *) { return CreateKnownForm(ClassName); }, nullptr, true);
        if (!w)
            return;
        w->show();
        w->raise();
        // A window without the preset interface is just shown. Otherwise the period becomes today
        // to today, even on a journal already open with other dates. ActionInJournalGoods passes
        // false and true, so it gets the return reasons and the current user's filter.
        if (auto *preset = dynamic_cast<IInterfaceCashJournalPreset *>(w)) {
            const DateTime today = std::floor(dt::Now());
            preset->SetDatePeriod(today, today);
            if (Cash)
                preset->SelectCashReasons();
            else
                preset->SelectReturnReasons();
            if (CurrentUser)
                preset->SetCurrentUserFilter();
            // Comes last, so that the journal is opened with the period, the reasons and the user
            // already set.
            preset->OpenJournal();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TCashFormActions::ActionAltStorageExecute()
{
    // Only rows block the switch; an open but empty receipt, or none at all, lets it go on.
    if (FDesk->Receipt().ReceiptOpen() && !FDesk->Receipt().Table().IsEmpty()) {
        CreateHintW(QStringLiteral("Нельзя переключать склады, если в чеке набран товар.\rУдалите товары из чека."), QString(), 5);
        return;
    }
    const qint64 id = GetRosnStorage(FDesk->Receipt().CurrStorage());
    run([this, id] { FDesk->SwitchStorage(id); });
}

void TCashFormActions::ShowGoodsInfo()
{
    // Without a current row there are no goods to describe, so the command ends silently.
    if (!FDesk->Receipt().ReceiptOpen() || FDesk->Receipt().Table().IsEmpty())
        return;
    ShowTovarInfo(FDesk->Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), this);
}
