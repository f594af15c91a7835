// The receipt window's printout, register and card-terminal commands.
#include "CashUnit.h"

#include "CashFormPrivate.h"
#include "CashUtilsForm.h"
#include "CashUtilsUnit.h"
#include "Exceptions.h"
#include "GetSumCashWithoutGoodsUnit.h"
#include "IniFile.h"
#include "RepoManager.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

using namespace cashform;

namespace {

// The register functions in the action list's order.
const struct
{
    // Captureless lambdas convert to these plain function pointers. A row's Name serves twice:
    // buildRegisterActions creates the action under it and refreshRegister finds it again by it. A
    // new row is therefore created and switched on and off without further code, but it appears in
    // the menu only if fillCashAdvMenu names it too.
    const char *Name;
    void (*Run)();
} kRegisterActions[] = {
    {"ActionF11", [] { CreateCashUtilsForm(); }},
    {"ActionReportKassa", [] { OpenCashUtilsReport(); }},
    {"ActionOpenDraw", [] { CashOpenDrawer(); }},
    {"ActionInputSumma", [] { CashDoSummary(true); }},
    {"ActionOutputSumma", [] { CashDoSummary(false); }},
    {"ActionXReport", [] { CashXReport(); }},
    {"ActionZReport", [] { CashZReport(); }},
    {"ActionSectionsReport", [] { CashSectionReport(); }},
    {"ActionUsersReport", [] { CashUsersReport(); }},
};

} // namespace

// Creates the actions, the button and a CashAdvMenu that is still empty. It has to run before
// fillCashAdvMenu and refreshRegister, which use these pointers unchecked; the handlers of
// buildRegisterActions also read CashAdvButton when they fire.
void TCashFormRegister::buildCashActions()
{
    auto make = [&](QAction *&a, const char *name, const char *caption) { a = newAction(name, caption); };
    make(ActionPrint, "ActionPrint", "Печать");
    ActionPrint->setToolTip(QStringLiteral("Распечатать чек"));
    ActionPrint->setShortcut(QKeySequence(Qt::Key_F4));
    // F4 acts while the focus is in this window or one of its children, so another window in the
    // same main window can use the key for itself.
    ActionPrint->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Not wrapped in run() like the commands below, because ActionPrintExecute catches Exception
    // itself.
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });

    make(SpButtonDoCash, "SpButtonDoCash", "Касса");
    make(SpButtonDoCards, "SpButtonDoCards", "Карты");
    make(CheckNotKassa, "CheckNotKassa", "Касса автономна");
    make(CheckNotCards, "CheckNotCards", "Терминал оплаты картами автономен");
    // Qt flips the mark of a checkable action before triggered is emitted. That mark is
    // provisional: refreshRegister sets it again from the model.
    CheckNotKassa->setCheckable(true);
    CheckNotCards->setCheckable(true);
    // The button and the check item share one handler. The wanted state is not passed along, so
    // the model and not the check mark decides what the switch does.
    for (QAction *a : {SpButtonDoCash, CheckNotKassa})
        connect(a, &QAction::triggered, this, [this] { run([this] { FDesk->Register().SwitchKassa(); }); });
    for (QAction *a : {SpButtonDoCards, CheckNotCards})
        connect(a, &QAction::triggered, this, [this] { run([this] { FDesk->Register().SwitchCards(); }); });
    SpButtonDoCash->setToolTip(QStringLiteral("Статус кассы"));
    SpButtonDoCards->setToolTip(QStringLiteral("Статус терминала оплаты картами"));

    CashAdvMenu = new QMenu(this);
    CashAdvMenu->setObjectName(QStringLiteral("CashAdvMenu"));
    make(NSysAdminCancelCheck, "NSysAdminCancelCheck", "Отмена зависшего чека");
    make(NContinuePrint, "NContinuePrint", "Продолжить печать после зависания");
    connect(NSysAdminCancelCheck, &QAction::triggered, this, [this] { run([this] { FDesk->Register().SysAdminCancelCheck(); }); });
    connect(NContinuePrint, &QAction::triggered, this, [this] { run([this] { FDesk->Register().ContinuePrint(); }); });
    make(ActionSummaWithoutTovar, "ActionSummaWithoutTovar", "Пробить чек на сумму");
    make(ActionVozvratWithoutTovar, "ActionVozvratWithoutTovar", "Пробить Возврат на сумму");
    connect(ActionSummaWithoutTovar, &QAction::triggered, this,
            [this] { run([this] { FDesk->Register().ActionSummaWithoutTovarExecute(); }); });
    connect(ActionVozvratWithoutTovar, &QAction::triggered, this,
            [this] { run([this] { FDesk->Register().ActionVozvratWithoutTovarExecute(); }); });
    // The model asks for the sum through this callback, which keeps the window's pointer and so
    // must not be called once the window is gone. Pending events are handled first, so the window
    // can repaint before the question appears.
    FDesk->Register().AskSumWithoutGoods = [this](TCashRegister::TSumWithoutGoods &e) {
        QApplication::processEvents();
        return TGetSumCashWithoutGoodsForm::Ask(e, this);
    };
    CashAdvButton = new QToolButton(this);
    CashAdvButton->setObjectName(QStringLiteral("CashAdvButton"));
    CashAdvButton->setText(QStringLiteral("Касса-доп."));
    CashAdvButton->setToolTip(QStringLiteral("Дополнительные функции с кассой"));
    CashAdvButton->setMenu(CashAdvMenu);
    // A press opens the menu at once; the button has no click command of its own.
    CashAdvButton->setPopupMode(QToolButton::InstantPopup);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Чек розницы");
}

void TCashFormRegister::buildRegisterActions()
{
    for (const auto &r : kRegisterActions) {
        void (*f)() = r.Run;
        connect(newAction(r.Name), &QAction::triggered, this, [this, f] {
            // Tested when the action fires, not when it is built. QWidget::isEnabled is also false
            // while a parent widget is disabled, so the functions stop with the window as well.
            if (CashAdvButton->isEnabled())
                run(f);
        });
    }
}

// Needs buildCashActions and buildRegisterActions to have run, since the register functions are
// looked up by name. Call it once: it appends without clearing, so a second call would double the
// separators and the script items.
void TCashFormRegister::fillCashAdvMenu()
{
    TCashForm &form = Form();
    CashAdvMenu->addActions({form.Action(QStringLiteral("ActionF11")), ActionSummaWithoutTovar, ActionVozvratWithoutTovar,
                             NSysAdminCancelCheck, NContinuePrint});
    CashAdvMenu->addSeparator();
    CashAdvMenu->addAction(form.Action(QStringLiteral("ActionReportKassa")));
    CashAdvMenu->addSeparator();
    for (const char *n : {"ActionOpenDraw", "ActionInputSumma", "ActionOutputSumma"})
        CashAdvMenu->addAction(form.Action(QLatin1String(n)));
    CashAdvMenu->addSeparator();
    for (const char *n : {"ActionUsersReport", "ActionSectionsReport", "ActionXReport", "ActionZReport"})
        CashAdvMenu->addAction(form.Action(QLatin1String(n)));
    // The user's register scripts.
    try {
        // The handler reads the script and its caption from the menu item at the click, so the ini
        // object may go when this block ends.
        IniFile ini(CashAdvScriptsFileName());
        AddIniMenuItems(ini, QLatin1String(CashAdvScriptsSection), CashAdvMenu, [this](QAction *item) {
            run([this, item] { RunCashAdvScript(item->toolTip(), item->text(), &FDesk->Receipt().Table()); });
        });
    } catch (const Exception &e) {
        // A scripts file that fails costs a hint and its own items; the fixed entries above are in
        // the menu already.
        CreateHintE(e.message());
    }
}

// With the register autonomous, both check marks are on, the terminal switch is locked and
// CashAdvButton is disabled together with the functions of kRegisterActions. With it in use, the
// terminal mark shows the terminal's own flag and the user's rights decide which switches can be
// worked.
void TCashFormRegister::refreshRegister()
{
    // The register and terminal switches, and the recovery commands while the register is used.
    const bool kassaUsed = !FDesk->Register().CheckNotKassa();
    CheckNotKassa->setChecked(FDesk->Register().CheckNotKassa());
    // The terminal counts as autonomous whenever the register is. Only the mark shows this; the
    // terminal's own flag in the model is not changed here.
    CheckNotCards->setChecked(FDesk->Register().CheckNotCards() || FDesk->Register().CheckNotKassa());
    // Holds is false when there is no user program, so both switches are then disabled.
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
    // These two follow the user's right alone; while the register is autonomous it is the disabled
    // CashAdvButton that keeps their menu shut.
    ActionSummaWithoutTovar->setEnabled(withoutGoods);
    ActionVozvratWithoutTovar->setEnabled(withoutGoods);
    // Reads the button's state set above, so this loop has to stay after that line. A name without
    // an action is skipped.
    for (const auto &r : kRegisterActions)
        if (QAction *a = Form().Action(QLatin1String(r.Name)))
            a->setEnabled(CashAdvButton->isEnabled());
}

void TCashFormRegister::ActionPrintExecute()
{
    // Both calls come before the model is read, so that values still held by the window's controls
    // are dealt with before the printout.
    closeCellEdit();
    syncFields();
    try {
        // The variables and the table have to be in place before Execute. The report manager gets
        // a pointer to the receipt's own table, not a copy made here.
        for (const auto &v : FDesk->Register().PrintReportVariables())
            RepoManager->SetVariable(v.first, v.second);
        RepoManager->SetDataSet(&FDesk->Receipt().Table());
        RepoManager->Execute(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString(), 10);
    }
}
