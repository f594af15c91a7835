// The marking windows in the main window: an administrator finds the incoming marks list and
// the outgoing one and our organisations under "Маркировка", each opening a new window; the transfers list, not
// built, stays hidden.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "EventLoopWait.h"

#include "CheckMarksInStoragesUnit.h"
#include "CheckCountMarksInUnit.h"
#include "CheckCountMarksOutUnit.h"
#include "CheckMarksOutExternalUnit.h"
#include "MDLPOurOrgsUnit.h"
#include "MDLPOrgsUnit.h"
#include "MDLPOurStoragesUnit.h"
#include "MDLPTestUnit.h"
#include "MDLPTrustedOrgsUnit.h"
#include "MarksBuffUnit.h"
#include "MDLPDocListForSGTINUnit.h"
#include "MDLPIncomeOriginalUnit.h"
#include "MDLPIncomeUnit.h"
#include "MDLPOutcomeOriginalUnit.h"
#include "MDLPOutcomeUnit.h"
#include "RegisterMarkingWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

// Opens the main window as an administrator and works its marking menu through the QActions found
// by name. A table pairs an action with its caption and a check of the window class. Every entry
// is triggered twice, and the MDI area must gain one child for each trigger. The children stay
// open, so the buffer windows can be picked out of them afterwards. The journal commands are then
// checked for being reachable and one of them is run, while a last group is only checked for
// visibility.
class marking_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Registration comes before a test body constructs its form, so the form is built with the
        // marking windows already registered.
        RegisterMarkingWindows();
    }
};

TEST_F(marking_main, MarkingItemsOpenNewWindows)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    struct Case
    {
        const char *action, *caption;
        // The window is told by its class through qobject_cast. The caption is compared on the
        // action, so without this check an action wired to another form would still pass.
        std::function<bool(QWidget *)> isWindow;
    };
    const Case cases[] = {
        {"ActionCheckMarksInStorages", "Марки в приходных документах",
         [](QWidget *w) { return qobject_cast<TCheckMarksInStoragesForm *>(w) != nullptr; }},
        {"ActionCheckMarksOutExternal", "Марки в расходных накладных (оптовые документы)",
         [](QWidget *w) { return qobject_cast<TCheckMarksOutExternalForm *>(w) != nullptr; }},
        {"ActionMDLPOurOrgs", "Наши организации в МДЛП", [](QWidget *w) { return qobject_cast<TMDLPOurOrgsForm *>(w) != nullptr; }},
        {"ActionMarksBuff", "Буфер набора марок со сканеров", [](QWidget *w) { return qobject_cast<TMarksBuffForm *>(w) != nullptr; }},
        {"ActionCheckCountMarksIn", "Проверка количества марок в приходных накладных",
         [](QWidget *w) { return qobject_cast<TCheckCountMarksInForm *>(w) != nullptr; }},
        {"ActionCheckCountMarksOut", "Проверка количества марок в расходных накладных",
         [](QWidget *w) { return qobject_cast<TCheckCountMarksOutForm *>(w) != nullptr; }},
        {"ActionMDLPTest", "МДЛП - тестовая утилита", [](QWidget *w) { return qobject_cast<TMDLPTestForm *>(w) != nullptr; }},
        {"ActionMDLPOrgs", "Организации в МДЛП", [](QWidget *w) { return qobject_cast<TMDLPOrgsForm *>(w) != nullptr; }},
        {"ActionMDLPTrustedORGS", "Доверенные контрагенты", [](QWidget *w) { return qobject_cast<TMDLPTrustedOrgsForm *>(w) != nullptr; }},
        {"ActionMDLPOurAddresses", "Наши адреса в МДЛП", [](QWidget *w) { return qobject_cast<TMDLPOurStoragesForm *>(w) != nullptr; }},
        {"ActionMDLPIncomeList", "Входящие документы в МДЛП", [](QWidget *w) { return qobject_cast<TMDLPIncomeForm *>(w) != nullptr; }},
        {"ActionMDLPOutcomeList", "Исходящие документы в МДЛП", [](QWidget *w) { return qobject_cast<TMDLPOutcomeForm *>(w) != nullptr; }},
        {"ActionMDLPIncomeOriginal", "Входящие документы (напрямую из МДЛП)",
         [](QWidget *w) { return qobject_cast<TMDLPIncomeOriginalForm *>(w) != nullptr; }},
        {"ActionMDLPOutcomeOriginal", "Исходящие документы (напрямую из МДЛП)",
         [](QWidget *w) { return qobject_cast<TMDLPOutcomeOriginalForm *>(w) != nullptr; }},
        {"ActionMDLPDOCListForSGTIN", "Запрос в МДЛП списка документов для SGTIN",
         [](QWidget *w) { return qobject_cast<TMDLPDOCListForSGTINForm *>(w) != nullptr; }},
    };
    // A running total over the whole table, since no window is closed between cases: the first
    // case expects 1 and 2 children, the second 3 and 4, and the fifteenth ends at 30.
    int expected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *a = form.Action(QString::fromLatin1(c.action));
        // A missing action ends the test here, because the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(a->isVisible());
        for (int k = 0; k < 2; ++k) { // a new window each time
            a->trigger();
            const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
            // An assertion that stops the test, so last() is not called on an empty list. The list
            // comes in creation order by default, which makes its last element the window just
            // opened.
            ASSERT_EQ(children.size(), ++expected);
            EXPECT_TRUE(c.isWindow(children.last()->widget()));
        }
    }
    // The buffer opens with its list loaded.
    for (QMdiSubWindow *sub : form.MdiArea()->subWindowList())
        if (auto *buffer = qobject_cast<TMarksBuffForm *>(sub->widget())) {
            // The list loads while the event loop runs, so the table is looked at only after the
            // load has ended. The loop above opened two buffer windows, and both are checked.
            EXPECT_TRUE(WaitUntil([&] { return !buffer->IsRunning(); }));
            EXPECT_TRUE(buffer->Table.Active());
        }
    // The journal commands run (no organisation is registered: each reports its empty counts).
    const char *const journalCommands[] = {"ActionMDLPLoadIncomeJournal", "ActionMDLPLoadOutcomeJournal",
                                           "ActionMDLPLoadOutcomeJournal10511", "ActionMDLPReloadIncomeJournal",
                                           "ActionMDLPReloadOutcomeJournalExceptTZ", "ActionMDLPReloadOutcomeJournalTZ"};
    // These six must be visible and enabled, but only the first is triggered below.
    for (const char *name : journalCommands) {
        SCOPED_TRACE(name);
        QAction *a = form.Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->isEnabled());
    }
    form.Action(QStringLiteral("ActionMDLPLoadIncomeJournal"))->trigger();
    // The result arrives as a hint some time after the trigger, so the open hints are searched
    // again until one has exactly this text or the wait runs out.
    EXPECT_TRUE(WaitUntil([&] {
        for (const HintSpec &h : port->OpenHints())
            if (h.Msg == QStringLiteral("Прочитано: 0, Добавлено: 0, Исправлено: 0"))
                return true;
        return false;
    }));
    // The lists of moves, destruction, write-offs and the registrar, and the registrar's state.
    for (const char *name : {"ActionCheckMarksOutInternal", "ActionMDLPOutMarksDestruction", "ActionCheckMarksOutWithdrawal",
                             "ActionCheckMarksOutWithdrawalWOKKT", "ActionCheckMarksOutRR", "ActionRRShowStatus"}) {
        // The actions of this group are not triggered, so the check covers their presence in the
        // menu and not what they open.
        SCOPED_TRACE(name);
        QAction *a = form.Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
    }
}
