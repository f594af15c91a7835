// The receipt window in the main window: "Чек розницы" opens it on a new receipt of the
// workstation's storage, typed quantities reach the receipt, the menu entry follows the rights.
#include "LotsSeed.h"
#include "StockService.h"
#include "TestDirs.h"
#include "MainWindowFixture.h"

#include "BarCodeDialogUnit.h"
#include "CashUnit.h"
#include "GetSumCashWithoutGoodsUnit.h"
#include "MDLPMarkCodes.h"
#include "MarkStatus.h"
#include "CashUtilsUnit.h"
#include "DesktopAlert.h"
#include "DevicePort.h"
#include "RepoManager.h"
#include "ShippedLayoutFields.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "zvVariants.h"
#include "DateTime.h"
#include "Field.h"
#include "FormatSettings.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "QtUiPort.h"
#include "RightsGate.h"
#include "ScannerReceiver.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "InterfaceParamsSaveUnit.h"
#include "LogFileUnit.h"
#include "MyFastScript.h"
#include "SettingsLinks.h"
#include "AppDataFolderUnit.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "Codepage.h"
#include "ParamsFramesShell.h"
#include "ParamsRefEditsUnit.h"
#include "p2ParamProgUnit.h"
#include "../../foundation/ui/ModalHelper.h"

#include <ostream>

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>

// Texts in failure messages as text.
#include "QStringPrinter.h"

// Drives the real main window over a freshly seeded database and checks the cash window from
// outside: its widgets and actions on one side, the desk model behind it and the stored rows on
// the other. SetUp seeds goods, lots and a limited user group; a case then adjusts rights or
// settings, calls openMain and triggers the menu action, which creates the cash form inside the
// MDI area. Questions and alerts go to a recording port whose answers are queued beforehand,
// unless a case puts the Qt port in its place. Settings, script modules and port factories are
// process-wide, so guard objects put them back even when an assertion ends a case early.
class retail_window : public MainWindowTest
{
protected:
    // Seeds one invoice with three lots priced 100, 35.5 and 48; the totals expected in the cases
    // are worked out from these prices.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The labels are compared as text with a decimal comma, for example "150,00 ₽", so the
        // format must not depend on the machine's locale.
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterCashUnit();
        LotsSeed s(db());
        St = s.Org(QStringLiteral("Аптека на Садовой"), true);
        G = s.Goods(QStringLiteral("Аспирин 500 мг"));
        exec(QStringLiteral("update goods set barcode = '4600000000017', code = '1001' where id = %1").arg(G));
        // floor drops the time of day, which dates the invoice to the whole day three days before
        // today.
        const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 3);
        // The row id is kept because the marking case later changes the card behind this lot and
        // attaches a mark to it.
        L = s.NewLot(inv, G, 5, 1, 100, QStringLiteral("S1"), QStringLiteral("4600000000017"), 60).Row;
        // Two more goods for a receipt of three rows.
        const struct
        {
            const char *Name, *Barcode;
            double Price;
        } more[] = {{"Бинт стерильный 7x14", "4600000000024", 35.5}, {"Витамин C 50 мг", "4600000000031", 48}};
        for (const auto &m : more) {
            const qint64 g = s.Goods(QString::fromUtf8(m.Name));
            exec(QStringLiteral("update goods set barcode = '%1' where id = %2").arg(QLatin1String(m.Barcode)).arg(g));
            s.NewLot(inv, g, 10, 1, m.Price, QStringLiteral("A1"), QLatin1String(m.Barcode), m.Price * 0.7);
        }
        // Set before a window opens: the receipt is made on the current storage, and its name
        // appears in the window title.
        GetAppIniFile()->SetCurrentStorage(St);
        // A cashier's group: every right but the ones a case takes away.
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кассиры', 0)"));
        // The user goes into group 12, the same id that deny() writes its rows for; the two have
        // to stay equal or a denied right would not touch this user.
        AddProgramUser(db(), QStringLiteral("kassir"), AdminPassword, 12);
    }
    // Takes things down from the inside out: the MDI windows, then their postponed deletion, then
    // the main window, and the base fixture last.
    void TearDown() override
    {
        // The pointer is still null when a case stops before openMain has created the window.
        if (main) {
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            // Qt postpones the deletion of closed widgets to the event loop, which does not run
            // here, so the pending deletions are carried out while the main window still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            main.reset();
        }
        UnregisterActionHandler(QStringLiteral("ActionRosnOper"));
        MainWindowTest::TearDown();
    }
    // Writes a disabled policy row for group 12. The cases call it before openMain, so the row is
    // already there when the user connects. The key is put into the SQL text as it is and must
    // contain no apostrophe.
    void deny(const char *key)
    {
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 12, 0)")
                 .arg(QString::fromLatin1(key)));
    }
    // Connects as the given user, sets up the pensioner mode and shows the main window. It returns
    // void because ASSERT_TRUE leaves a function with a plain return.
    void openMain(const QString &user)
    {
        connectAs(user, AdminPassword);
        // Ties the pensioner mode to reason 11; the percent on the next line is entered as a
        // positive 10, and the desk later reports it as a markup of -10.
        dm->Ini()->SetDefaultOsnov(QStringLiteral("Pension"), QString(), 11);
        dm->Ini()->SetProcentByKey(QStringLiteral("Pension"), QString(), 10);
        // Runs after the lots are seeded and before any window opens; on failure the helper ends
        // here and the main window is not created.
        ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
        main = std::make_unique<TMainVexlagerForm>(false);
        main->resize(1200, 700);
        main->show();
    }
    // Picks the cash forms out of the MDI windows. subWindowList lists them in order of creation
    // by default, so first() is the oldest form and last() the one just opened.
    QList<TCashForm *> cashForms()
    {
        QList<TCashForm *> r;
        for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
            if (auto *f = qobject_cast<TCashForm *>(w->widget()))
                r << f;
        return r;
    }
    // sendEvent delivers the key press directly and returns after it is handled, so the result can
    // be checked on the next line. The widget needs no focus, and no release event follows.
    static void key(QWidget *w, int k, const QString &text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
    }
    // Typed characters go to the selected column, so this comes before typing. The field name is
    // compared with its exact case, and an unknown name leaves the selection as it was.
    void selectColumn(TCashForm *f, const char *field)
    {
        for (int i = 0; i < f->Grid()->Columns().Count(); ++i)
            if (f->Grid()->Columns()[i]->FieldName() == QLatin1String(field))
                f->Grid()->SetSelectedIndex(i);
    }
    // Gathers the headers recorded since the port was last cleared; besides being checked, they
    // are printed with failed assertions to show why the desk refused something.
    QStringList hintHeaders()
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Header;
        return r;
    }

    // Created by openMain and released in TearDown, ahead of the base fixture's own cleanup.
    std::unique_ptr<TMainVexlagerForm> main;
    // Ids filled in by SetUp: the storage, the first goods item and the row of its lot.
    qint64 St = 0, G = 0, L = 0;
};

TEST_F(retail_window, MenuOpensANewReceiptAndTypedQuantitiesReachIt)
{
    openMain(QStringLiteral("admin"));
    QAction *a = main->Action(QStringLiteral("ActionRosnOper"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isVisible());
    a->trigger();
    QList<TCashForm *> forms = cashForms();
    ASSERT_EQ(forms.size(), 1);
    TCashForm *f = forms.first();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Новый чек, Склад: Аптека на Садовой"));
    ASSERT_TRUE(f->Desk().Receipt().ReceiptOpen());

    // The code of the first goods item puts one row on the receipt, which gives the typed quantity
    // a cell to go to.
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->RefreshView();
    ASSERT_EQ(f->Desk().Receipt().Table().RecordCount(), 1);
    selectColumn(f, "QUANTITY_STRING");
    // Typing opens the cell's box with the first character; Enter confirms it.
    key(f->Grid(), Qt::Key_3, QStringLiteral("3"));
    ASSERT_NE(f->CellEdit(), nullptr);
    EXPECT_EQ(f->CellEdit()->text(), QStringLiteral("3"));
    f->CellEdit()->setText(QStringLiteral("3/2"));
    key(f->CellEdit(), Qt::Key_Return);
    DataSet &t = f->Desk().Receipt().Table();
    // The fraction is stored as numerator and denominator in two fields: "3/2" becomes 3 and 2,
    // and the sum is 3 / 2 * 100 = 150.
    EXPECT_EQ(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 3);
    EXPECT_EQ(t.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger(), 2);
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->text(), QStringLiteral("150,00 ₽"));

    // An unreadable quantity warns and opens the box again; the row keeps its quantity.
    key(f->Grid(), Qt::Key_1, QStringLiteral("1"));
    ASSERT_NE(f->CellEdit(), nullptr);
    // A zero denominator cannot be a quantity, so this text has to be refused although both parts
    // are numbers.
    f->CellEdit()->setText(QStringLiteral("1/0"));
    key(f->CellEdit(), Qt::Key_Return);
    EXPECT_TRUE(hintHeaders().contains(QStringLiteral("Неверно введено количество"))) << hintHeaders().join(u'|').toStdString();
    ASSERT_NE(f->CellEdit(), nullptr);
    // The reopened box holds the refused text, so the cashier can correct it; Escape then drops it
    // and the row still has its 3.
    EXPECT_EQ(f->CellEdit()->text(), QStringLiteral("1/0"));
    key(f->CellEdit(), Qt::Key_Escape);
    EXPECT_EQ(f->CellEdit(), nullptr);
    EXPECT_EQ(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 3);

    // The sale-mode bar is the model's: cash checked, a mode without a reason hidden.
    QAction *nal = f->findChild<QAction *>(QStringLiteral("ActionNal"));
    ASSERT_NE(nal, nullptr);
    EXPECT_TRUE(nal->isChecked());
    EXPECT_FALSE(f->findChild<QAction *>(QStringLiteral("ActionVip"))->isVisible());

    // What a person sees: three rows (one half package), the pensioner mode, a received sum
    // and its change.
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000024"));
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000031"));
    // Makes the first row current again, so the half package goes to the goods priced 100 and not
    // to a row added after it.
    f->Desk().Receipt().Table().First();
    ASSERT_TRUE(f->Desk().GridTypeIn(QStringLiteral("QUANTITY_STRING"), QStringLiteral("1/2")));
    QAction *pension = f->findChild<QAction *>(QStringLiteral("ActionPension"));
    ASSERT_TRUE(pension->isVisible());
    pension->trigger();
    EXPECT_TRUE(pension->isChecked());
    // The discount is a negative markup: the 10 percent set in openMain show up as -10.
    EXPECT_EQ(f->Desk().Percents().ActiveNakladNacenka, -10);
    f->findChild<QLineEdit *>(QStringLiteral("CurrencySum"))->setText(QStringLiteral("200"));
    // Half of 100 is 50, less 10 percent 45; 35.5 gives 31.95 and 48 gives 43.20, together 120.15.
    // The change from 200 is therefore 79.85.
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->text(), QStringLiteral("120,15 ₽"));
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabItogNal"))->text(), QStringLiteral("79,85 ₽"));
    // The form's parent is its MDI subwindow, so the frame is resized and the form follows.
    f->parentWidget()->resize(1150, 560);
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/retail_cash_form.png")));

    // The administrator holds MULTIOPEN: a second window with its own name.
    a->trigger();
    forms = cashForms();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[1]->objectName(), QStringLiteral("CashForm_1"));
}

TEST_F(retail_window, SecondTriggerShowsTheSameWindowWithoutMultiopen)
{
    // Only the right to a second window is taken away; the entry itself stays visible and usable.
    deny("OPER:CASH_INVOICES:MULTIOPEN");
    openMain(QStringLiteral("kassir"));
    QAction *a = main->Action(QStringLiteral("ActionRosnOper"));
    ASSERT_TRUE(a->isVisible());
    a->trigger();
    a->trigger();
    // The first trigger creates the window and the second must find it, so the count stays at one.
    EXPECT_EQ(cashForms().size(), 1);
}

TEST_F(retail_window, MenuEntryHiddenWithoutTheRight)
{
    deny("OPER:CASH_INVOICES");
    openMain(QStringLiteral("kassir"));
    // The action is still found by its name; lacking the right hides the entry and does not remove
    // it.
    EXPECT_FALSE(main->Action(QStringLiteral("ActionRosnOper"))->isVisible());
}

// The pictures of the cash window: VEX_SCREENSHOT_DIR, else the build folder's "screenshots".
static QString CashShot(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    // Saving a picture does not create folders, so the path is made first; mkpath also succeeds
    // when the folder already exists.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

namespace {

// The printout dialog: records the manager's group, data and variables and cancels.
struct SeenPrintout
{
    // Counts the calls, so a printout asked for twice is told apart from a single one.
    int Shown = 0;
    QString Group;
    // A borrowed pointer, used only to compare addresses with the receipt's table.
    const DataSet *Data = nullptr;
    // The values are copied, so they can still be read once the dialog and its manager are gone.
    QHash<QString, Variant> Vars;
};

// Stands in for the print dialog through the dialog factory. It holds references only, so the
// manager and the record must both outlive it.
class RecordingPrintDialog : public IPrintManagerDialog
{
public:
    RecordingPrintDialog(TRepoManager &m, SeenPrintout &seen) : M(m), Seen(seen) {}
    int ShowModal(TPrintManagerState &) override
    {
        ++Seen.Shown;
        Seen.Group = M.GroupName;
        Seen.Data = M.DataSet();
        const StringList &vars = M.VarList();
        for (int i = 0; i < vars.Count(); ++i)
            if (auto v = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i)))
                Seen.Vars.insert(vars.Names(i), v->Value);
        return rmCancel;
    }
    TRepoManager &M;
    SeenPrintout &Seen;
};

// The register connected through the mock register script on a recording device, as the next
// cash window finds it; everything given back when the object goes.
class ConnectedRegister
{
public:
    // Prepares everything the script needs before a cash window opens: clean module lists, the
    // recording device behind the ports, a script file and the settings naming it. Nothing is
    // connected yet; that happens when the window is opened.
    ConnectedRegister()
    {
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterCashScripts();
        InstallRecordingDevicePorts(Dev);
        const QString kkm = FDir.filePath(QStringLiteral("kkm.pas"));
        // The result is kept in a field because fatal assertions cannot be used in a constructor;
        // the cases check it right after creating the object.
        Copied = QFile::copy(vex::test::SourceDir(u"/tests/retail/data/mock_kkm.pas"), kkm);
        GetAppIniFile()->SetCashScriptName(kkm);
        // The setting is a negation: false means that the register is used, true that the desk
        // works without it.
        GetAppIniFile()->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), false);
    }
    // Releases the script first, while the device factory and the script's folder are still there;
    // the folder goes afterwards, as members are destroyed after the destructor's body. The object
    // is local to a test, so this runs before TearDown closes the windows.
    ~ConnectedRegister()
    {
        FreeMainCashScript();
        SetDevicePortFactory({});
        // Drops the factory a case may have set, since it can hold a reference to that case's
        // local record.
        SetPrintManagerDialogFactory({});
        GetAppIniFile()->SetCashScriptName(QString());
        GetAppIniFile()->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), true);
        ScriptModuleList::instance().ResetForTests();
    }
    // Shared with the installed device ports: the script writes through them, and a case reads the
    // same object to see what was sent.
    std::shared_ptr<TRecordingDevice> Dev = std::make_shared<TRecordingDevice>();
    bool Copied = false;

private:
    QTemporaryDir FDir;
};

// The alerts shown as windows (without fading) while the object lives, the recording port back
// afterwards.
class RealAlerts
{
public:
    RealAlerts()
    {
        TDesktopAlert::SetAnimationsEnabled(false);
        // SetUiPort returns the port it replaces; the recording one is kept here so that it can be
        // put back.
        FRecording = SetUiPort(std::make_shared<TQtUiPort>());
    }
    // Closes the alerts while the Qt port that showed them is still installed, and does the
    // removal timer's work at once instead of waiting for it.
    ~RealAlerts()
    {
        CloseHints();
        AlertStack().RemovalTimerFired();
        SetUiPort(FRecording);
    }

private:
    std::shared_ptr<IUiPort> FRecording;
};

} // namespace

// Follows one connected register through its life: connecting on opening, a recovery command from
// the menu, the printout and the switching off. The recording port stays in place, so questions
// are answered from the queue.
TEST_F(retail_window, RegisterConnectedWithItsMenuSwitchAndPrintout)
{
    ConnectedRegister reg;
    ASSERT_TRUE(reg.Copied);
    const std::shared_ptr<TRecordingDevice> &dev = reg.Dev;

    openMain(QStringLiteral("admin"));
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    ASSERT_EQ(cashForms().size(), 1);
    TCashForm *f = cashForms().first();
    EXPECT_FALSE(f->Desk().Register().CheckNotKassa());
    // Exactly one write is expected: opening the window runs the script once and no command has
    // been sent yet. On failure the first alert's text is printed, as it says why the connection
    // failed.
    ASSERT_EQ(dev->Writes(), QStringList{QStringLiteral("main")}) << hintHeaders().join(u'|').toStdString()
                                                                  << port->Records(UiRecord::PrepareHint).value(0).Text.toStdString();
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabKassa"))->text(), QStringLiteral("Касса активна!"));

    // "Касса-доп." with the two recovery commands, enabled while the register is used.
    auto *adv = f->findChild<QToolButton *>(QStringLiteral("CashAdvButton"));
    auto *menu = f->findChild<QMenu *>(QStringLiteral("CashAdvMenu"));
    ASSERT_TRUE(adv && menu);
    EXPECT_TRUE(adv->isEnabled());
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // The menu in its order, separators as empty captions.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Полный список операций с кассой"), QStringLiteral("Пробить чек на сумму"),
                                     QStringLiteral("Пробить Возврат на сумму"), QStringLiteral("Отмена зависшего чека"),
                                     QStringLiteral("Продолжить печать после зависания"), QString(),
                                     QStringLiteral("Полный отчет по кассе и регистры"), QString(), QStringLiteral("Открыть ящик"),
                                     QStringLiteral("Ввести сумму"), QStringLiteral("Изъять сумму"), QString(),
                                     QStringLiteral("Отчет по кассирам"), QStringLiteral("Отчет по секциям"),
                                     QStringLiteral("X-отчет"), QStringLiteral("Z-отчет")}));
    // Drops the records of the opening, so that the alert checked below can only come from the
    // command.
    port->Clear();
    f->findChild<QAction *>(QStringLiteral("NSysAdminCancelCheck"))->trigger();
    EXPECT_EQ(dev->Writes().last(), QStringLiteral("cancel"));
    ASSERT_FALSE(port->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Операция завершена"));

    // What a person sees: the receipt window with the menu open on the two commands.
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->RefreshView();
    f->parentWidget()->resize(1150, 560);
    QCoreApplication::processEvents();
    menu->popup(adv->mapToGlobal(QPoint(0, adv->height())));
    QCoreApplication::processEvents();
    // A popup menu is a window of its own and is missing from the form's picture, so it is painted
    // in by hand under its button.
    QPixmap shot = f->grab();
    {
        // The inner block ends the painter before the pixmap is saved.
        QPainter p(&shot);
        p.drawPixmap(adv->mapTo(f, QPoint(0, adv->height())), menu->grab());
    }
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/retail_cash_register_menu.png")));
    menu->hide();

    // "Печать" (F4): the group, the receipt table and the receipt's values.
    SeenPrintout seen;
    // The factory keeps a reference to the local record and must be set before the print action
    // runs.
    SetPrintManagerDialogFactory([&seen](TRepoManager &m) { return std::make_unique<RecordingPrintDialog>(m, seen); });
    f->findChild<QLineEdit *>(QStringLiteral("CurrencySum"))->setText(QStringLiteral("200"));
    f->findChild<QLineEdit *>(QStringLiteral("EditAddInfo"))->setText(QStringLiteral("к заказу 7"));
    QAction *print = f->findChild<QAction *>(QStringLiteral("ActionPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->shortcut(), QKeySequence(Qt::Key_F4));
    print->trigger();
    ASSERT_EQ(seen.Shown, 1);
    EXPECT_EQ(seen.Group, QStringLiteral("Чек розницы"));
    // The addresses are compared: the printout works on the receipt's own table and not on a copy.
    EXPECT_EQ(seen.Data, &f->Desk().Receipt().Table());
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VARCURRENCYSUMM")).toDouble(), 200.0);
    // No client was chosen for this receipt, which the printout gets as 0 and not as a missing
    // variable.
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VARClientID")).toInt64(), 0);
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VARADDINFO")).toString(), QStringLiteral("к заказу 7"));
    EXPECT_EQ(seen.Vars.value(QStringLiteral("VARSTORAGE")).toInt64(), St);
    EXPECT_TRUE(seen.Vars.contains(QStringLiteral("VarReceptDate")));
    // The joined list is compared with an empty text, so a failing run names the fields concerned.
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("Чек розницы[Основной]"), f->Desk().Receipt().Table()).join(u", ").toStdString(), "");

    // "Касса" on a connected register: the question, then the script released.
    port->Clear();
    // The answer is queued before the trigger because the question is asked inside it.
    port->PushAnswer(1);
    f->findChild<QAction *>(QStringLiteral("SpButtonDoCash"))->trigger();
    ASSERT_FALSE(port->Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::Confirm).first().Text,
              QStringLiteral("Вы хотите отключить программу от кассового аппарата и сделать его автономным?"));
    // The same state is checked in four places that could drift apart: the model, the loaded
    // script, the menu button and the checked action.
    EXPECT_TRUE(f->Desk().Register().CheckNotKassa());
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
    EXPECT_FALSE(adv->isEnabled());
    EXPECT_TRUE(f->findChild<QAction *>(QStringLiteral("CheckNotKassa"))->isChecked());
}

// An alert of the cash desk sits below the totals panel (received sum, change, total), never
// over it; the same refusal twice shows once.
TEST_F(retail_window, AlertsKeepOffTheTotalsAndTheTypedCell)
{
    openMain(QStringLiteral("admin"));
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    ASSERT_EQ(cashForms().size(), 1);
    TCashForm *f = cashForms().first();
    f->parentWidget()->showMaximized();
    QCoreApplication::processEvents();
    auto *totals = f->findChild<QWidget *>(QStringLiteral("PanelSummary"));
    ASSERT_NE(totals, nullptr);
    // The alert and the totals have different parents, so both rectangles are taken in global
    // coordinates before they are compared.
    const QRect totalsRect(totals->mapToGlobal(QPoint(0, 0)), totals->size());

    // Created after the cash window, so anything reported while it opened went to the recording
    // port and the alert stack holds only what is shown below.
    RealAlerts shown;
    const QString refusal = QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена");
    CreateHintE(refusal, QString(), 10);
    CreateHintE(refusal, QString(), 10);
    // Does the pending removals now, so the count does not depend on when the timer would fire.
    AlertStack().RemovalTimerFired();
    ASSERT_EQ(AlertStack().Count(), 1);
    TDesktopAlert *a = AlertStack().Items().first();
    const QRect alertRect(a->mapToGlobal(QPoint(0, 0)), a->size());
    EXPECT_FALSE(alertRect.intersects(totalsRect)) << alertRect.y() << " over the totals at " << totalsRect.y();
    // QRect's bottom() is the last row of pixels inside the rectangle, so "greater" means that the
    // alert starts right below it at the earliest.
    EXPECT_GT(alertRect.y(), totalsRect.bottom());
    // Without the rule the stack would start right under the window's title, over the totals.
    EXPECT_LT(totalsRect.top(), f->mapToGlobal(QPoint(0, 0)).y() + 10 + TDesktopAlert::AlertHeight);
}

// The desk's error alert is a part of its window: inside it, under the windows over it, clear of
// the totals after the window is restored from maximised; it goes when the register is switched
// off and when a receipt is saved, while an alert shown outside the desk stays on the desktop.
TEST_F(retail_window, ErrorAlertStaysInTheDeskAndLeavesWithItsCause)
{
    // The receipt saved further down needs a sale reason, and the default set after openMain
    // points to this row. The statement updates the row if it exists, so it can be repeated.
    exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
                        "matching (id)"));
    ConnectedRegister reg;
    ASSERT_TRUE(reg.Copied);
    openMain(QStringLiteral("admin"));
    dm->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 5);
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    ASSERT_EQ(cashForms().size(), 1);
    TCashForm *f = cashForms().first();
    // The register must be in use here, or switching it off below would change nothing.
    ASSERT_FALSE(f->Desk().Register().CheckNotKassa());
    f->parentWidget()->showMaximized();
    QCoreApplication::processEvents();

    RealAlerts shown;
    // Carries out pending removals before returning the list, so an alert that is already closed
    // is not counted.
    auto alerts = [] {
        AlertStack().RemovalTimerFired();
        return AlertStack().Items();
    };
    auto *totals = f->findChild<QWidget *>(QStringLiteral("PanelSummary"));
    ASSERT_NE(totals, nullptr);
    auto globalRect = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

    // A register error as the print raises it: the kind's ten minutes, inside the desk's window.
    const QString printError = QStringLiteral("Ошибка при печати чека");
    CreateHintE(QStringLiteral("Нет связи с кассовым аппаратом"), printError);
    ASSERT_EQ(alerts().size(), 1);
    TDesktopAlert *a = alerts().first();
    EXPECT_EQ(a->DisplayTime(), 600 * 1000);
    EXPECT_EQ(a->Host(), f);
    EXPECT_FALSE(a->isWindow());
    EXPECT_EQ(a->parentWidget(), f);
    // The alert is a child of the form, so its geometry is in the form's coordinates and can be
    // held against rect() directly.
    EXPECT_TRUE(f->rect().contains(a->geometry())) << a->x() << "," << a->y() << " in " << f->width() << "x" << f->height();
    EXPECT_FALSE(globalRect(a).intersects(globalRect(totals)));

    // Restored from maximised to a smaller frame: still inside and still clear of the totals.
    f->parentWidget()->showNormal();
    f->parentWidget()->setGeometry(20, 20, 900, 520);
    QCoreApplication::processEvents();
    // The second pass handles events that were posted while the first one ran.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->rect().contains(a->geometry())) << a->x() << "," << a->y() << " in " << f->width() << "x" << f->height();
    EXPECT_FALSE(globalRect(a).intersects(globalRect(totals)))
        << globalRect(a).y() << " over the totals at " << globalRect(totals).y();
    EXPECT_TRUE(QPointer<TDesktopAlert>(a));
    // What a person sees: the register's error inside the receipt window, clear of its totals.
    EXPECT_TRUE(f->parentWidget()->grab().save(CashShot(QStringLiteral("retail_cash_error_alert_inside.png"))));

    // "Касса": the register switched off takes the error away.
    OnModal([](QDialog *d) { Click(d, "BtnOk"); });
    f->findChild<QAction *>(QStringLiteral("SpButtonDoCash"))->trigger();
    ASSERT_TRUE(f->Desk().Register().CheckNotKassa());
    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0)->Message().toStdString();

    // A receipt saved takes away the errors shown before it; a warning stays.
    CreateHintE(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена"), QString(), 10);
    CreateHintW(QStringLiteral("Нет в наличии такого товара: 7"), QString(), 10);
    ASSERT_EQ(alerts().size(), 2);
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->RefreshView();
    // 200 covers the single row at 100, so the receipt is not refused for too small a sum.
    f->findChild<QLineEdit *>(QStringLiteral("CurrencySum"))->setText(QStringLiteral("200"));
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_EQ(f->Desk().Receipt().Table().RecordCount(), 0) << "the receipt was not saved";
    const QList<TDesktopAlert *> left = alerts();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->Kind(), mtWarning);
    // Removes the warning that is left, so the next count covers only the alert of the other
    // window.
    CloseHints();

    // An error shown while another window is worked in stays on the desktop.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Другое окно"));
    other.show();
    // The alert's place depends on the window being worked in; with this one active, the desk must
    // not take the alert in.
    QApplication::setActiveWindow(&other);
    other.setFocus();
    CreateHintE(QStringLiteral("Ошибка другого окна"));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first()->Host(), nullptr);
    EXPECT_TRUE(alerts().first()->isWindow());
}

TEST_F(retail_window, F3AndTheKeypadStarFinishTheReceipt)
{
    for (qint64 r : {5})
        exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (%1, 'R5', 'Продажа', 1, 1) "
                            "matching (id)")
                 .arg(r));
    GetAppIniFile()->SetF3Alternative(true);
    // Puts the setting back on every way out of the case, including the return made by a failed
    // ASSERT.
    struct Restore
    {
        ~Restore() { GetAppIniFile()->SetF3Alternative(false); }
    } restore;
    openMain(QStringLiteral("admin"));
    dm->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 5);
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    ASSERT_EQ(cashForms().size(), 1);
    TCashForm *f = cashForms().first();
    // Counts the stored receipts in the database itself, so an emptied window alone does not pass
    // for a saved receipt.
    auto stored = [&] { return dm->QueryValue(QStringLiteral("select count(*) from out_invoices")).toInt64(); };
    const qint64 before = stored();

    // Three rows, a received sum; F3 stores the receipt and opens an empty one.
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000024"));
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000031"));
    f->RefreshView();
    f->findChild<QLineEdit *>(QStringLiteral("CurrencySum"))->setText(QStringLiteral("200"));
    QAction *ok = f->findChild<QAction *>(QStringLiteral("ActionNew"));
    ok->trigger();
    EXPECT_EQ(stored(), before + 1) << hintHeaders().join(u'|').toStdString();
    EXPECT_EQ(f->Desk().Receipt().Table().RecordCount(), 0);
    // The action and the grid must be usable again after the save, or the cashier could not go on
    // with the next receipt.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(f->Grid()->isEnabled());
    // The rows cost 100 + 35.5 + 48 = 183.50, so the change from 200 is 16.50; the label keeps it
    // although the new receipt is empty.
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabItogNal"))->text(), QStringLiteral("16,50 ₽"));
    // What a person sees: the new empty receipt with the previous received sum and change.
    f->parentWidget()->resize(1150, 560);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/retail_cash_after_check.png")));

    // The keypad "*" finishes the next receipt and is not typed into the grid.
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->RefreshView();
    // Built by hand because key() sends no modifiers, and the keypad modifier is what marks this
    // star as the one on the keypad.
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    QApplication::sendEvent(f->Grid(), &star);
    EXPECT_EQ(f->CellEdit(), nullptr);
    EXPECT_EQ(stored(), before + 2);
    EXPECT_EQ(f->Desk().Receipt().Table().RecordCount(), 0);
}

// The first barcode of an empty receipt adds its goods, as on a receipt with rows: typed into
// the grid, typed after Ctrl+B, or read by the scanner.
TEST_F(retail_window, FirstBarcodeOfAnEmptyReceiptAddsTheGoods)
{
    // Switched off for all three ways, so they run under the same setting; the guard below turns
    // it back on.
    GetAppIniFile()->SetRosnEnterAfterScaner(false);
    struct Restore
    {
        ~Restore() { GetAppIniFile()->SetRosnEnterAfterScaner(true); }
    } restore;
    openMain(QStringLiteral("admin"));
    const struct
    {
        const char *way;
        bool ctrlB, scanner;
    } cases[] = {{"typed into the grid", false, false}, {"Ctrl+B, then typed", true, false}, {"scanner", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        // The administrator may open several windows, so each way gets a new empty receipt of its
        // own, and last() is the one just opened.
        main->Action(QStringLiteral("ActionRosnOper"))->trigger();
        TCashForm *f = cashForms().last();
        f->parentWidget()->resize(1150, 560);
        f->Grid()->setFocus();
        ASSERT_TRUE(f->Desk().Receipt().ReceiptOpen());
        ASSERT_EQ(f->Desk().Receipt().Table().RecordCount(), 0);
        if (c.scanner) {
            EXPECT_TRUE(InjectScannedCode(QStringLiteral("4600000000017")));
        } else {
            if (c.ctrlB)
                f->findChild<QAction *>(QStringLiteral("ActionGetBarCode"))->trigger();
            // Only the first digit is sent as a key, as it has to open the box; the whole code is
            // then set as text and confirmed with Enter.
            key(f->Grid(), Qt::Key_4, QStringLiteral("4"));
            ASSERT_NE(f->CellEdit(), nullptr);
            EXPECT_TRUE(f->CellEdit()->isVisible());
            // With no rows there is no cell to take the box's size from, so the box is checked to
            // have an area and not merely to exist.
            EXPECT_FALSE(f->CellEdit()->geometry().isEmpty());
            EXPECT_EQ(f->CellEdit()->text(), QStringLiteral("4"));
            f->CellEdit()->setText(QStringLiteral("4600000000017"));
            key(f->CellEdit(), Qt::Key_Return);
        }
        DataSet &t = f->Desk().Receipt().Table();
        t.CheckBrowseMode();
        ASSERT_EQ(t.RecordCount(), 1) << hintHeaders().join(u'|').toStdString();
        t.First();
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), G);
        // One package at 100: the barcode was taken as a code to look up and not as a quantity.
        EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->text(), QStringLiteral("100,00 ₽"));
        if (c.scanner) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(f->grab().save(vex::test::PictureDir() + QStringLiteral("/cash_receipt_first_scan.png")));
        }
    }
    EXPECT_EQ(cashForms().size(), 3);
}

// A scan into a grid scrolled to the right brings the name of what was scanned into view; the
// cursor stays where the scan left it.
TEST_F(retail_window, AScanShowsTheNameOfWhatWasScanned)
{
    openMain(QStringLiteral("admin"));
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    TCashForm *f = cashForms().last();
    // Narrow on purpose: the columns must not fit, or there would be nothing to scroll.
    f->parentWidget()->resize(520, 560);
    QApplication::processEvents();
    TzvDBGrid *g = f->Grid();
    // The column is looked up by its field, as its position depends on the layout; -1 means not
    // found and ends the case.
    int name = -1;
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns()[i]->FieldName().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
            name = i;
    ASSERT_GE(name, 0);
    DataSet &t = f->Desk().Receipt().Table();
    // The name cell of the receipt's row of a goods item is inside the grid's view.
    auto nameInView = [&](const QString &goods) {
        for (int row = 0; row < g->model()->rowCount(); ++row)
            if (g->model()->index(row, name).data().toString() == goods) {
                const QRect cell = g->visualRect(g->model()->index(row, name));
                return cell.left() >= 0 && cell.left() < g->viewport()->width() && cell.top() >= 0
                       && cell.bottom() <= g->viewport()->height();
            }
        ADD_FAILURE() << "no row of " << goods.toStdString();
        return false;
    };
    const struct
    {
        const char *code, *name;
    } scans[] = {{"4600000000017", "Аспирин 500 мг"}, {"4600000000024", "Бинт стерильный 7x14"}};
    for (const auto &s : scans) {
        SCOPED_TRACE(s.code);
        const QString goods = QString::fromUtf8(s.name);
        // The cursor on a column far to the right, the grid scrolled to the end.
        selectColumn(f, "BARCODE");
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        // Checked from the second scan on, because before the first one the receipt has no row to
        // look for. The loop variable is a reference, so comparing addresses tells which element
        // this is.
        if (&s != &scans[0])
            ASSERT_FALSE(nameInView(QString::fromUtf8(scans[0].name))) << "the grid is scrolled past the names";
        ASSERT_TRUE(InjectScannedCode(QLatin1String(s.code)));
        // The scrolling may be done by events posted during the scan, so they are run before
        // looking.
        QApplication::processEvents();
        EXPECT_TRUE(nameInView(goods));
        // Selecting the name column would also bring it into view, so this makes sure the grid was
        // scrolled without moving the cursor.
        EXPECT_NE(g->currentIndex().column(), name) << "the cursor is not moved to the name";
    }
    t.CheckBrowseMode();
}

// In a cash window of 1280 pixels, a code scanned or typed into the grid (keystrokes and Enter, as
// a keyboard scanner sends them) while the grid sits scrolled to the right leaves the grid from its
// first columns on: "№ п.п.", "Код" and "Наименование" in view, also once the events of the scan
// have run.
TEST_F(retail_window, AScanAt1280KeepsTheFirstColumnsInView)
{
    GetAppIniFile()->SetRosnEnterAfterScaner(false);
    struct Restore
    {
        ~Restore() { GetAppIniFile()->SetRosnEnterAfterScaner(true); }
    } restore;
    openMain(QStringLiteral("admin"));
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    TCashForm *f = cashForms().last();
    f->parentWidget()->resize(1280, 700);
    QApplication::processEvents();
    TzvDBGrid *g = f->Grid();
    int name = -1;
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (g->Columns()[i]->FieldName().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
            name = i;
    ASSERT_GE(name, 0);
    const struct
    {
        const char *way, *code;
        bool scanner;
    } cases[] = {{"scanner", "4600000000017", true}, {"typed into the grid", "4600000000024", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        g->setFocus();
        selectColumn(f, "BARCODE");
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        if (c.scanner) {
            ASSERT_TRUE(InjectScannedCode(QLatin1String(c.code)));
        } else {
            const QString code = QLatin1String(c.code);
            // Qt's digit keys are consecutive, so Key_0 plus the digit gives the key: "4" becomes
            // Key_4. This press goes to the grid and opens the box.
            key(g, Qt::Key(Qt::Key_0 + code.at(0).digitValue()), code.left(1));
            ASSERT_NE(f->CellEdit(), nullptr);
            // The other twelve digits go to the box one by one and not through setText, because
            // the grid may react to each keystroke.
            for (const QChar ch : code.mid(1))
                key(f->CellEdit(), Qt::Key(Qt::Key_0 + ch.digitValue()), QString(ch));
            key(f->CellEdit(), Qt::Key_Return);
        }
        // Several rounds are run because handling one event can post another, and a late one could
        // scroll the grid back to the right.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // Zero is the leftmost position, so the grid starts from its first column.
        EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
        // Falls back to the first row when the grid has no current cell.
        const int row = g->currentIndex().isValid() ? g->currentIndex().row() : 0;
        for (int col = 0; col <= name; ++col) {
            // A hidden column has no cell on the screen and would fail the check for no reason.
            if (g->isColumnHidden(col))
                continue;
            const QRect cell = g->visualRect(g->model()->index(row, col));
            // Stricter than looking at the left edge alone: each shown column up to the name has
            // to fit with its right edge too.
            EXPECT_TRUE(cell.left() >= 0 && cell.right() <= g->viewport()->width()) << "column " << col;
        }
    }
    // One row for each of the two passes, so neither code was lost or entered twice.
    EXPECT_EQ(f->Desk().Receipt().Table().RecordCount(), 2);
}

// Scans reach the open receipt through the window's scanner receiver: a medicine that needs a
// code, its code, a tobacco code and a coupon; the window after them is what a person sees.
TEST_F(retail_window, ScansOfMarksAndACoupon)
{
    // Set before any scan: the decoder turns a full mark code into the shorter form the stored
    // marks are kept under.
    SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
    const QString gtin = QStringLiteral("04600000000017");
    // Built by the GS1 scheme: 01 precedes the 14-digit GTIN and 21 the serial number. The GTIN is
    // the goods' 13-digit barcode with a zero in front.
    const QString medCode = QStringLiteral("01") + gtin + QStringLiteral("21SER0000000001");
    exec(QStringLiteral("update in_invoices set date_shipping = date_doc"));
    // The marking flag and the GTIN belong to the card behind the lot, so the lot's row id leads
    // to it; NeedMark on the receipt row is checked against this below.
    exec(QStringLiteral("update cards set ismarking = 1, gtin = '%1' where id = (select id_cards from in_invoices_rows where id = %2)")
             .arg(gtin)
             .arg(L));
    // Stores the mark under both forms: the full code as scanned, and the GTIN followed by the
    // serial number.
    exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin, io_status) values (%1, '%2', '%3', 7)")
             .arg(L)
             .arg(medCode, gtin + QStringLiteral("SER0000000001")));
    LotsSeed s(db());
    const qint64 tob = s.Goods(QStringLiteral("Сигареты \"Ява\""));
    exec(QStringLiteral("update goods set code = 'TOB1' where id = %1").arg(tob));
    const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 2);
    exec(QStringLiteral("update in_invoices set date_shipping = date_doc where id = %1").arg(inv));
    // The lot's barcode with a zero in front makes the first 14 characters of the tobacco code
    // scanned below, which is how that code relates to these goods.
    s.NewLot(inv, tob, 10, 1, 180, QStringLiteral("T1"), QStringLiteral("4606203090030"), 150);
    exec(QStringLiteral("insert into discount_coupon_types (id, name, discount_percent, active_days) values (77, 'Купон', 10, 30)"));
    const QString guid = QStringLiteral("11111111-2222-3333-4444-777777777777");
    exec(QStringLiteral("insert into discount_coupons (guid, id_discount_coupon_types) values ('%1', 77)").arg(guid));
    openMain(QStringLiteral("admin"));
    // The pattern covers the code TOB1 given to the cigarettes above and so marks them as tobacco;
    // it is emptied again at the end of the scans.
    dm->Ini()->SetFilterNNTobacco(QStringLiteral("TOB*"));
    GetAppIniFile()->SetRosnEnterAfterScaner(true);
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    TCashForm *f = cashForms().first();
    ASSERT_TRUE(f->Desk().Receipt().ReceiptOpen());
    EXPECT_NE(f->findChild<ScannerReceiver *>(QStringLiteral("zvBarCodeScanerReceiver")), nullptr);

    EXPECT_TRUE(InjectScannedCode(QStringLiteral("4600000000017")));
    MemDataSet &t = f->Desk().Receipt().Table();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("NeedMark"))->AsBoolean());
    // The order matters: the goods barcode has made a row that waits for a mark, and this code
    // fills that row instead of adding another.
    EXPECT_TRUE(InjectScannedCode(medCode));
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("04606203090030Ab1-cdEF8005123456")));
    EXPECT_TRUE(InjectScannedCode(guid));
    f->RefreshView();
    QStringList codes;
    MemDataSet c;
    // A cloned cursor walks the same rows on its own, so the current row of the open window does
    // not move.
    c.CloneCursor(t);
    for (c.First(); !c.Eof(); c.Next())
        codes << c.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString();
    // Two codes for two rows: the tobacco code brought its own row together with its mark, and the
    // coupon added none.
    EXPECT_EQ(codes, (QStringList{medCode, QStringLiteral("04606203090030Ab1-cdEF8005123456")}));
    // The coupon type gives 10 percent, which appears as a markup of -10, the same form as the
    // pensioner discount.
    EXPECT_EQ(f->Desk().Percents().ActiveNakladNacenka, -10);
    EXPECT_NE(f->Desk().Head().FDSC_CP_ID_USED, 0);
    f->parentWidget()->resize(1150, 560);
    EXPECT_TRUE(f->grab().save(CashShot(QStringLiteral("cash_marks.png"))));
    dm->Ini()->SetFilterNNTobacco(QString());

    // "Касса-доп." offers the sums without goods.
    QAction *sum = f->findChild<QAction *>(QStringLiteral("ActionSummaWithoutTovar"));
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(f->findChild<QAction *>(QStringLiteral("ActionVozvratWithoutTovar")), nullptr);
    EXPECT_TRUE(f->findChild<QMenu *>(QStringLiteral("CashAdvMenu"))->actions().contains(sum));
}

TEST_F(retail_window, SumWithoutGoodsDialogAndBarcodeEditor)
{
    openMain(QStringLiteral("admin"));
    // The remembered names are kept as one text with a separator between them, so the list must
    // offer two entries.
    GetAppIniFile()->WriteString(QStringLiteral("TGetSumCashWithoutGoodsForm"), QStringLiteral("memolist"),
                                 QStringLiteral("Услуга<ENTERSEPARATOR>Пакет"));
    {
        // The block ends the first dialog before another is made, so what the second one shows
        // cannot come from a live object.
        TGetSumCashWithoutGoodsForm d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Пробить чек на сумму..."));
        EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("EditGoodsName"))->count(), 2);
        EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("EditSection"))->value(), 1);
        d.findChild<QDoubleSpinBox *>(QStringLiteral("EditSum"))->setValue(150);
        d.findChild<QSpinBox *>(QStringLiteral("EditSection"))->setValue(2);
        d.findChild<QComboBox *>(QStringLiteral("EditCheckType"))->setCurrentIndex(1);
        d.findChild<QComboBox *>(QStringLiteral("EditTaxTypeNum"))->setCurrentIndex(1);
        d.findChild<QComboBox *>(QStringLiteral("EditGoodsName"))->setEditText(QStringLiteral("Пакет"));
        const TCashRegister::TSumWithoutGoods v = d.Values();
        EXPECT_EQ(v.Sum, Currency::fromDouble(150));
        EXPECT_EQ(v.Section, 2);
        EXPECT_EQ(v.CheckType, 1);
        EXPECT_EQ(v.TaxTypeNum, 1);
        EXPECT_EQ(v.GoodsName, QStringLiteral("Пакет"));
        d.show();
        EXPECT_TRUE(d.grab().save(CashShot(QStringLiteral("sum_without_goods.png"))));
    }
    // The last name is offered again next time.
    {
        TGetSumCashWithoutGoodsForm d;
        EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("EditGoodsName"))->currentText(), QStringLiteral("Пакет"));
    }
    // The barcode editor: "Выбрать" closes it with OK, "Выход" with Cancel; the barcode stays readable.
    for (const char *button : {"SpButtonDo", "BtnExit"}) {
        TBarCodeDialogForm b;
        b.EditBAR->setText(QStringLiteral("4600000000017"));
        // Execute blocks in its own event loop; the zero timer fires once that loop runs and
        // presses the button from inside.
        QTimer::singleShot(0, &b, [&b, button] { b.findChild<QPushButton *>(QString::fromLatin1(button))->click(); });
        // Only "SpButtonDo" is expected to give true; the comparison yields false for the exit
        // button.
        EXPECT_EQ(b.Execute(), qstrcmp(button, "SpButtonDo") == 0) << button;
        EXPECT_FALSE(b.isVisible());
        // Compares the first twelve digits and leaves the thirteenth open.
        EXPECT_TRUE(b.EditBAR->text().startsWith(QStringLiteral("460000000001")));
    }
}

// The register set up as a pharmacy does it: the shipped sample named on "Периферия" is refused
// with its own text and the desk stays autonomous with the reason shown; a copy with the refusal
// taken out sells a receipt with a gift and a discount, and its log holds the stored rows.
TEST_F(retail_window, TheSampleRegisterScriptFromThePeripheryPage)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterCashScripts();
    // The script folders as the program sets them at start: its own "scripts/", then the shared one.
    const QString previousScriptsPath = ScriptsPath();
    InitScriptsPath();
    GetAppIniFile()->CheckSharedDirs();
    ClearParamsFrames();
    RegisterShellParamsFrames();
    RegisterParamsRefEdits();
    RegisterCashUnit();
    // An empty hook takes the place of the quit action while the settings are saved here; the
    // previous one is kept for the guard.
    const TParamsQuitHook previousQuit = SetParamsQuitHook([] {});
    QTemporaryDir dir;
    struct Restore
    {
        TParamsQuitHook Quit;
        QString Path;
        // The guard is declared after the temporary folder and so is destroyed before it: the
        // script is released while its file still exists.
        ~Restore()
        {
            SetScriptsPath(Path);
            delete ParamProgForm();
            SetParamsQuitHook(Quit);
            ClearParamsFrames();
            FreeMainCashScript();
            GetAppIniFile()->SetCashScriptName(QString());
            GetAppIniFile()->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), true);
            ScriptModuleList::instance().ResetForTests();
        }
    } restore{previousQuit, previousScriptsPath};
    // Two reasons are needed: 5 is the default sale, and 11 is the one openMain ties to the
    // pensioner mode.
    for (const auto &[id, name] : {std::pair{5, "Продажа"}, std::pair{11, "Пенсионер"}})
        exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (%1, 'R%1', '%2', 1, 1) "
                            "matching (id)")
                 .arg(id)
                 .arg(QString::fromUtf8(name)));
    // Gives the lots a VAT rate, so the VAT compared between the log and the stored rows is not
    // simply zero.
    exec(QStringLiteral("update in_invoices_rows set nds_out = 10"));
    openMain(QStringLiteral("admin"));
    dm->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 5);
    // The gift: one "Бинт" at 1 with every "Аспирин", the rule's whole quantities without denominators.
    const qint64 gift = dm->QueryValue(QStringLiteral("select id from goods where name starting 'Бинт'")).toInt64();
    exec(QStringLiteral("insert into goods_gifts (id_goods, id_goods_gift, quantity, quantity_gift, multiple_qnt, price) "
                        "values (%1, %2, 1, 1, 0, 1)")
             .arg(G)
             .arg(gift));

    // Names the script as a user would, through the settings page and its save, and not by writing
    // the setting directly. The form is deleted on both ways out.
    auto choose = [&](const QString &file) {
        auto *f = new Tp2ParamProgForm;
        if (!f->SelectPath(QStringLiteral("Документы: Накладные: Чеки ТЗ: Периферия"))) {
            ADD_FAILURE() << "no page";
            delete f;
            return;
        }
        QWidget *page = f->CurrentPage();
        auto *help = page->findChild<QLabel *>(QStringLiteral("LabelCashScriptHelp"));
        EXPECT_TRUE(help && help->text().contains(QStringLiteral("CASH_Execute")) && help->text().contains(QStringLiteral("var")));
        page->findChild<QLineEdit *>(QStringLiteral("EditCashScriptName"))->setText(file);
        port->PushAnswer(1);
        EXPECT_TRUE(f->DoSave());
        delete f;
    };
    // Closes the open desk and opens a new one, as the script is connected on opening. Earlier
    // form pointers are dead after this call, so the callers take the returned one, which is null
    // if no window appeared.
    auto openDesk = [&] {
        for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The register as the cashier left it: switched on.
        GetAppIniFile()->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), false);
        port->Clear();
        main->Action(QStringLiteral("ActionRosnOper"))->trigger();
        return cashForms().value(0);
    };

    // The template as shipped, named as the program finds it in the script folder beside it.
    const QString samples = GetProgramDir() + QStringLiteral("scripts/kkm/samples/");
    QDir().mkpath(samples);
    // QFile::copy does not overwrite, so a file left by an earlier run is removed first.
    QFile::remove(samples + QStringLiteral("kkm_sample.pas"));
    ASSERT_TRUE(QFile::copy(vex::test::BinaryDir(u"/bin/scripts/kkm/samples/kkm_sample.pas"), samples + QStringLiteral("kkm_sample.pas")));
    // A relative name, which is looked up from the script folder and not from the working folder.
    choose(QStringLiteral("kkm/samples/kkm_sample.pas"));
    TCashForm *f = openDesk();
    ASSERT_NE(f, nullptr);
    const QString refusal = QStringLiteral("Это образец скрипта кассового аппарата: подключите скрипт вашего аппарата");
    EXPECT_TRUE(f->Desk().Register().CheckNotKassa());
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabKassaState"))->text().contains(QStringLiteral("касса автономна")));
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabKassa"))->text().contains(refusal))
        << f->findChild<QLabel *>(QStringLiteral("LabKassa"))->text().toStdString();
    EXPECT_TRUE(hintHeaders().contains(QStringLiteral("Ошибка инициализации кассы"))) << hintHeaders().join(u'|').toStdString();

    // A script that does not compile: the same, with the compiler's reason.
    QFile broken(dir.filePath(QStringLiteral("broken.pas")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The condition is missing between "if" and "then", so the text fails to compile before
    // anything runs.
    broken.write("begin\n  if then;\nend.");
    broken.close();
    choose(broken.fileName());
    f = openDesk();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Desk().Register().CheckNotKassa());
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabKassaState"))->text().contains(QStringLiteral("касса автономна")));
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabKassa"))->text().startsWith(QStringLiteral("Касса не подключена: ")));

    // A copy with the refusal taken out.
    QFile shipped(GetProgramDir() + QStringLiteral("scripts/kkm/samples/kkm_sample.pas"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << shipped.fileName().toStdString();
    QString text = QString::fromUtf8(shipped.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("  raise Exception.Create('Это образец"));
    ASSERT_GE(at, 0);
    // Removes from the start of the line to its line break; the added 1 takes the break itself, so
    // the line disappears whole.
    text.remove(at, text.indexOf(u'\n', at) - at + 1);
    QFile copy(dir.filePath(QStringLiteral("my_kkm.pas")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text.toUtf8());
    copy.close();
    const QString log = GetLogFilesDir() + QStringLiteral("kkm_sample.log");
    // The log is compared row by row with a single receipt, so rows of an earlier run must not be
    // in it.
    QFile::remove(log);
    choose(copy.fileName());
    f = openDesk();
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->Desk().Register().CheckNotKassa()) << hintHeaders().join(u'|').toStdString();
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabKassa"))->text(), QStringLiteral("Касса активна!"));

    // "Аспирин" and "Витамин C" at the pensioner's discount, and the gift that comes with the first.
    f->findChild<QAction *>(QStringLiteral("ActionPension"))->trigger();
    port->PushAnswer(1);
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000017"));
    f->Desk().Rows().SetBarCode(QStringLiteral("4600000000031"));
    f->RefreshView();
    // Two scans give three rows: the aspirin, the gift it brings and the vitamin.
    ASSERT_EQ(f->Desk().Receipt().Table().RecordCount(), 3) << hintHeaders().join(u'|').toStdString();
    // coalesce gives 0 for an empty table. A larger highest id after the save shows that a receipt
    // was stored and also tells which one it is.
    const qint64 before = dm->QueryValue(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    const qint64 doc = dm->QueryValue(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    ASSERT_GT(doc, before) << hintHeaders().join(u'|').toStdString();

    // The log beside what a second attachment reads of the stored rows.
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    QStringList rows;
    // The log is in the ANSI code page with Windows line ends; only the lines describing goods
    // rows are kept.
    for (const QString &l : Codepage::fromAnsi(logFile.readAll()).split(QStringLiteral("\r\n")))
        if (l.startsWith(QStringLiteral("Row=")))
            rows << l;
    MemDataSet stored;
    uib::UIBReadQueryDB(&stored,
                        QStringLiteral("select quantity, coalesce(quantity_dnmr, 1) dnmr, summary_price, summary_nds "
                                       "from out_invoices_rows where id_out_invoices = :d order by id"),
                        {Variant(doc)}, Other());
    // Must be fatal: the loop below uses the row number as an index into the log lines.
    ASSERT_EQ(rows.size(), stored.RecordCount()) << rows.join(u'\n').toStdString();
    int i = 0;
    bool discounted = false;
    for (stored.First(); !stored.Eof(); stored.Next(), ++i) {
        SCOPED_TRACE(rows[i].toStdString());
        // Formats as the log does, with two decimals and a comma, for example 90 as "90,00".
        auto money = [&](const char *n) { return FormatFloat(QStringLiteral("0.00"), stored.FieldByName(QLatin1String(n))->AsFloat()); };
        EXPECT_TRUE(rows[i].contains(QStringLiteral(";QUANTITY=") + stored.FieldByName(QStringLiteral("QUANTITY"))->AsString() +
                                     QStringLiteral(";QUANTITY_DNMR=") + stored.FieldByName(QStringLiteral("DNMR"))->AsString() +
                                     QLatin1Char(';')));
        EXPECT_FALSE(rows[i].contains(QStringLiteral("QUANTITY_DNMR=0;")));
        // The semicolons on both sides pin the whole field, so "1,00" is not found inside "11,00".
        EXPECT_TRUE(rows[i].contains(QStringLiteral(";SUMMA=") + money("SUMMARY_PRICE") + QLatin1Char(';')));
        EXPECT_TRUE(rows[i].contains(QStringLiteral(";VAT=") + money("SUMMARY_NDS") + QLatin1Char(';')));
        // The aspirin at 100 less 10 percent gives 90,00. One such row is enough, as the gift and
        // the vitamin have other prices.
        discounted = discounted || rows[i].contains(QStringLiteral(";PRICE=90,00;"));
    }
    EXPECT_TRUE(discounted) << rows.join(u'\n').toStdString();
}
