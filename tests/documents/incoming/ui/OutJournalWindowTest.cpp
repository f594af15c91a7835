// The outgoing journal window offscreen over the 40 outgoing invoices: the main window's action,
// the rows with their per-rate columns and totals, the colours and the private buyer's italics,
// "Фильтровать выделенные", the receipt button for administrators only, delete, send to an open
// route sheet, the scanner, and a picture of the journal.
#include "InInvoiceWindowFixture.h"
#include "RefLookups.h"
#include "../OutJournalFixture.h"

#include "ActionCatalogue.h"
#include "Formatting.h"
#include "InInvoiceJournalWindowOps.h"
#include "InterfaceIDOutInvoiceUnit.h"
#include "RightsGate.h"
#include "ExchangeHooks.h"
#include "ScannerReceiver.h"
#include "WinColors.h"
#include "BarcodeLookups.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "InterfaceCashJournalPresetUnit.h"
#include "PrintPackets.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QMenu>

namespace {

// An open route sheet: records the invoices handed to it.
class RouteSheetStandIn : public QWidget, public IInterfaceIDOutInvoice
{
public:
    // Appends instead of overwriting, so Got keeps both the number of handovers and their order.
    // The send test depends on that when it compares Got with {first, third}.
    void SetIDOutInvoice(qint64 Value) override { Got << Value; }
    qint64 GetIDOutInvoice() override { return Got.isEmpty() ? 0 : Got.last(); }
    QList<qint64> Got;
};

} // namespace

class incoming_OutJournalWindow : public OutJournalData<InInvoiceWindowTest>
{
protected:
    void SetUp() override
    {
        OutJournalData<InInvoiceWindowTest>::SetUp();
        FMain->resize(1200, 700);
    }
    // Opens a new journal on a fixed period, 1 to 10 March 2024, so the expected counts do not
    // depend on the day the test runs. The check on IsShown is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    QWidget *Opened()
    {
        QWidget *f = journal::NewOut();
        journal::ResizeToShow(f);
        journal::SetDates(f, dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 10));
        journal::Open(f, true);
        EXPECT_TRUE(journal::IsShown(f));
        return f;
    }
    QString Lab(QWidget *f, const char *name) { return journal::Label(f, name); }
    // Polls cond and pumps this thread's events between attempts, so work that reports back
    // through the event loop can finish. A condition that already holds returns true at once.
    // After 30 seconds without success the result is false, and the caller has to assert on it.
    static bool WaitUntil(const std::function<bool()> &cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    // Whether an alert of the kind showed the text, whatever its header.
    bool Shown(TMsgDlgType type, const QString &text) const
    {
        // Alerts come as "header|text". Matching the separator together with the text means the
        // whole text must agree: "B" is found in "Ошибка|B" but not in "Ошибка|AB".
        for (const QString &a : Alerts(type))
            if (a.endsWith(QLatin1Char('|') + text))
                return true;
        return false;
    }
    // Sets a colour of the workstation settings for the test, restored afterwards.
    using Getter = AppIniClr (TAppIniFile::*)() const;
    using Setter = void (TAppIniFile::*)(const AppIniClr &);
    // Takes the getter and setter as member pointers, so one helper serves every colour setting.
    // The old value is read before the new one is written, and the restorer captures it by value
    // because it runs after this call has returned.
    void Colour(Getter get, Setter set, AppIniClr value)
    {
        TAppIniFile *ini = GetAppIniFile();
        const AppIniClr old = (ini->*get)();
        FRestore.push_back([ini, set, old] { (ini->*set)(old); });
        (ini->*set)(value);
    }
    void TearDown() override
    {
        // gtest calls TearDown after a failed ASSERT too, so the settings are put back even when a
        // test stops early. Restorers run in the order they were queued, so a test should set each
        // colour once: with two calls for one colour, the later restorer would bring back the
        // first test value.
        for (auto &r : FRestore)
            r();
        OutJournalData<InInvoiceWindowTest>::TearDown();
    }
    std::vector<std::function<void()>> FRestore;
};

TEST_F(incoming_OutJournalWindow, TheActionAppearsWithItsRightsAndTheJournalLists40Invoices)
{
    // Every right is granted, so the only thing left to decide the action's visibility is whether
    // its form class is registered.
    UserRights user;
    user.IsAdmin = [] { return true; };
    user.UserLevel = [] { return 0; };
    user.CheckPolicy = [](const QString &) { return true; };
    GateInput in;
    in.User = &user;
    // Looks the class up at the moment of the call. The same GateInput can therefore give hidden
    // before journal::RegisterOut() and visible after it.
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = [](const QString &) { return false; };
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionOutInvoicesList"));
    ASSERT_NE(row, nullptr);
    // Has to come before journal::RegisterOut(), while the form's class is still unknown.
    EXPECT_FALSE(GateAction(*row, in).Visible);
    journal::RegisterOut();
    EXPECT_TRUE(GateAction(*row, in).Visible);
    QStringList keys;
    for (const TPolicyRecord &p : PolicyRegistry())
        if (p.name.startsWith(QLatin1String("REPORTS:OUTINVOICESLIST")))
            keys << p.name + QLatin1Char('|') + p.MSG;
    // Compares the complete list, so a further policy under this prefix or a different order fails
    // as well as a missing one.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("REPORTS:OUTINVOICESLIST|Реестр расходных накладных"),
                                 QStringLiteral("REPORTS:OUTINVOICESLIST:PRINT|Реестр расходных накладных: печать")}));

    QWidget *f = Opened();
    EXPECT_EQ(QString::fromLatin1(f->metaObject()->className()), QStringLiteral("TOutInvoicesListForm"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Реестр расходных накладных"));
    EXPECT_EQ(journal::Numbers(f).size(), 40);
    for (const char *col : {"SUMMARY_GOODS_NDS10", "SUMMARY_NDS20_SUP", "SUMMARY_NDSX_DIFF", "SUMMARY_SURCHARGE", "NAME_CONSIGNEE"})
        EXPECT_TRUE(journal::FieldNames(f).contains(QString::fromLatin1(col))) << col;
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("40"));
    // The expected total sums the whole table with no date condition. This holds only while every
    // outgoing invoice of the fixture falls inside the period set by Opened().
    EXPECT_EQ(Lab(f, "LabSummary"), FormatFloat(QStringLiteral(",#0.00"), Value("select sum(summary_price) from out_invoices").toDouble()));

    // "Фильтровать выделенные": two rows, their totals.
    journal::First(f);
    journal::SelectCurrent(f);
    journal::Next(f);
    journal::SelectCurrent(f);
    journal::SetSelFilter(f, true);
    EXPECT_EQ(journal::Numbers(f).size(), 2);
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("2"));
    journal::SetSelFilter(f, false);
    EXPECT_EQ(journal::Numbers(f).size(), 40);

    // "Только на частные лица".
    journal::SetUR(f, 2);
    // Opened again after the choice of buyers has changed. Of the 40 invoices only number 40 is
    // left, the one with the private buyer.
    journal::Open(f, true);
    EXPECT_EQ(journal::Numbers(f), QList<int>{40});
}

TEST_F(incoming_OutJournalWindow, ColoursAndThePrivateBuyersItalics)
{
    // Each font and background that should show has its own value, so a wrong result also tells
    // which setting was painted. They are set before the window is opened.
    Colour(&TAppIniFile::ColorNotShipped, &TAppIniFile::SetColorNotShipped, 0x111111);
    Colour(&TAppIniFile::ColorNotShippedBG, &TAppIniFile::SetColorNotShippedBG, 0x222222);
    // This font is expected in none of the cases: overdue invoice 2 takes the deadline's
    // background 0x444444, but its font is 0x666666 from the route sheet rule.
    Colour(&TAppIniFile::ColorPayDeadline, &TAppIniFile::SetColorPayDeadline, 0x333333);
    Colour(&TAppIniFile::ColorPayDeadlineBG, &TAppIniFile::SetColorPayDeadlineBG, 0x444444);
    Colour(&TAppIniFile::ColorInvoiceInWaybill, &TAppIniFile::SetColorInvoiceInWaybill, 0x555555);
    Colour(&TAppIniFile::ColorInvoiceNotInWaybill, &TAppIniFile::SetColorInvoiceNotInWaybill, 0x666666);
    // With 0 here and on the next setting, the route sheet rules leave the background alone.
    // Invoice 4 is in a route sheet and still shows 0x222222, the not-shipped background.
    Colour(&TAppIniFile::ColorInvoiceInWaybillBackground, &TAppIniFile::SetColorInvoiceInWaybillBackground, 0);
    Colour(&TAppIniFile::ColorInvoiceNotInWaybillBackground, &TAppIniFile::SetColorInvoiceNotInWaybillBackground, 0);
    QWidget *f = Opened();
    const struct
    {
        int number;
        const char *field;
        bool italic;
        int font, background;
    } cases[] = {
        // not shipped and in route sheet 77: the route sheet's font over the not-shipped background
        {4, "NUMBER_DOC", false, 0x555555, 0x222222},
        // not shipped, not sent
        {8, "NUMBER_DOC", false, 0x666666, 0x222222},
        // overdue payment (due 05.03 against 10.03)
        {2, "PAY_DEADLINE", false, 0x666666, 0x444444},
        // due 13.03: not overdue, the grid's own background
        {9, "PAY_DEADLINE", false, 0x666666, int(clWindow)},
        // the private buyer's name in italics, an organisation's not
        {40, "NAME_ORG", true, 0x666666, 0x222222},
        {1, "NAME_ORG", false, 0x666666, int(clWindow)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // An ASSERT, because after a failed search the look of some other row would be compared.
        ASSERT_TRUE(journal::LocateNumber(f, c.number));
        // The look is a nested pair: first the italic flag, then the font colour with the
        // background colour.
        const auto look = journal::CellLook(f, c.field);
        EXPECT_EQ(look.first, c.italic);
        EXPECT_EQ(look.second.first, c.font);
        EXPECT_EQ(look.second.second, c.background);
    }
}

TEST_F(incoming_OutJournalWindow, ReceiptsOnlyForAdministratorsDeleteAndSend)
{
    UserProgram()->SetUserLevel(2);
    QWidget *f = Opened();
    EXPECT_FALSE(journal::Action(f, "NPrintCash")->isEnabled());
    UserProgram()->SetUserLevel(0);
    journal::Open(f, true);
    EXPECT_TRUE(journal::Action(f, "NPrintCash")->isEnabled());
    // The pointer is tested first, so a missing item fails the check instead of crashing. The item
    // must exist and be disabled.
    EXPECT_TRUE(journal::Action(f, "NJoin") && !journal::Action(f, "NJoin")->isEnabled());
    EXPECT_FALSE(journal::Action(f, "NShowEgaisData")->isVisible());

    // Delete: the question, the alert, the row stays until a refresh.
    ASSERT_TRUE(journal::LocateNumber(f, 7));
    // The answer is queued before the trigger, because the question is asked while trigger() is
    // still running.
    FPort->PushAnswer(1);
    journal::Action(f, "NDel")->trigger();
    const QList<UiRecord> asked = FPort->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Вы хотите удалить расходную накладную\r от 08.03.2024 № 7\rСклад: Склад 1?"));
    EXPECT_TRUE(Shown(mtCustom, QStringLiteral("Накладная удалена!\rДля обновления информации нажмите кнопку \"Обновить\"!")));
    EXPECT_EQ(journal::Numbers(f).size(), 40);
    EXPECT_EQ(Value("select count(*) from out_invoices where number_doc = 7").toInt(), 0);
    // The paid invoice is refused.
    ASSERT_TRUE(journal::LocateNumber(f, 5));
    FPort->PushAnswer(1);
    journal::Action(f, "NDel")->trigger();
    // Only the header up to the separator is compared here, the reverse of Shown(), so the check
    // does not depend on the wording of the reason that follows it.
    bool refused = false;
    for (const QString &a : Alerts(mtError))
        refused = refused || a.startsWith(QStringLiteral("Ошибка при удалении расходной накладной!|"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(Value("select count(*) from out_invoices where number_doc = 5").toInt(), 1);

    // Send: no route sheet open warns; with one, the selected rows in table order.
    journal::Action(f, "NAddToWayBills")->trigger();
    EXPECT_TRUE(Alerts(mtWarning).contains(QStringLiteral("Ошибка|Не найдены открытые документы для вставки накладных")));
    // Created only after the first attempt, which needs no route sheet to be open to get its
    // warning. Nothing passes the sheet to the journal: the command has to find it by itself.
    RouteSheetStandIn sheet;
    sheet.show();
    // The third row is selected before the first, and the cursor ends on the second. The expected
    // {first, third} thus shows that neither the order of selecting nor the current row decides
    // what is sent.
    journal::First(f);
    journal::Next(f);
    journal::Next(f);
    journal::SelectCurrent(f); // the third row
    journal::First(f);
    journal::SelectCurrent(f); // the first row
    journal::Next(f);          // current: the second, not selected
    journal::Action(f, "NAddToWayBills")->trigger();
    journal::First(f);
    const qint64 first = Value("select id from out_invoices where number_doc = :n", {journal::Numbers(f)[0]}).toInt64();
    const qint64 third = Value("select id from out_invoices where number_doc = :n", {journal::Numbers(f)[2]}).toInt64();
    EXPECT_EQ(sheet.Got, (QList<qint64>{first, third}));
}

// The exports through the exchange's export window: shown while the exchange offers them, after
// the separator of the export menu; the selected rows as a selection, else the current row.
TEST_F(incoming_OutJournalWindow, ExportsOfTheSelectedInvoicesThroughTheExportWindow)
{
    QStringList calls;
    // The hook captures local variables by reference, so the previous one is kept and put back
    // before the test ends. It is installed before the window opens, since the export items are
    // expected to be visible only with a hook present.
    auto prev = SetExportInvoicesWithDialogHook([&](TInvoiceExportDialog kind, bool input, const QList<qint64> &ids, bool selected) {
        QStringList n;
        for (qint64 id : ids)
            n << Value("select number_doc from out_invoices where id = :i", {id}).toString();
        // Writes each call as kind, input flag, document numbers and selection flag, with the
        // booleans as 0 or 1. Exporting invoices 3 and 5 as a selection in 1C mode would read "1c
        // 0 3,5 1".
        calls << QStringLiteral("%1 %2 %3 %4")
                     .arg(kind == TInvoiceExportDialog::Packet ? QStringLiteral("packet") : QStringLiteral("1c"))
                     .arg(input)
                     .arg(n.join(QLatin1Char(',')))
                     .arg(selected);
    });
    QWidget *f = Opened();
    QAction *packet = journal::Action(f, "NExportSTD1"), *oneC = journal::Action(f, "N12");
    ASSERT_TRUE(packet && oneC);
    EXPECT_TRUE(packet->isVisible());
    EXPECT_EQ(packet->text(), QStringLiteral("Экспорт в стандартном пакете Peloria"));
    EXPECT_EQ(oneC->text(), QStringLiteral("Экспорт в совместимом с 1С режиме"));
    QMenu *menu = f->findChild<QMenu *>(QStringLiteral("PMExportInvoice"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    const int at = int(items.indexOf(packet));
    // indexOf gives -1 for an absent item, and at 0 nothing would precede it. Both would make the
    // access to items[at - 1] invalid.
    ASSERT_GT(at, 0);
    EXPECT_TRUE(items[at - 1]->isSeparator());
    // value() returns a null pointer past the end of the list, so a missing neighbour is a plain
    // failure.
    EXPECT_EQ(items.value(at + 1), oneC);

    journal::First(f);
    const QString current = QString::number(journal::Numbers(f)[0]);
    packet->trigger();
    journal::First(f);
    journal::SelectCurrent(f);
    journal::Next(f);
    journal::Next(f);
    journal::SelectCurrent(f);
    oneC->trigger();
    const QString first = QString::number(journal::Numbers(f)[0]), third = QString::number(journal::Numbers(f)[2]);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("packet 0 %1 0").arg(current),
                                  QStringLiteral("1c 0 %1,%2 1").arg(first, third)}));
    // Restored before the second window is opened. The last check expects hidden items, so it
    // relies on no hook having been installed before this test.
    SetExportInvoicesWithDialogHook(prev);
    // Without the exchange the items are hidden.
    QWidget *g = Opened();
    EXPECT_FALSE(journal::Action(g, "NExportSTD1")->isVisible());
}

TEST_F(incoming_OutJournalWindow, ScannerFindsOrWarns)
{
    QWidget *f = Opened();
    // The printed barcode of invoice 12.
    const QString code = FDM->RefLookups().Barcodes.GetBarcode(Out[11], idtOutInvoices);
    ASSERT_FALSE(code.isEmpty());
    journal::First(f);
    EXPECT_TRUE(InjectScannedCode(code));
    EXPECT_TRUE(Shown(mtCustom, QStringLiteral("Найден документ с данным штрихкодом: ") + code));
    EXPECT_EQ(journal::Numbers(f).size(), 40);
    // The result is true for an unknown code as well, so it does not tell whether a document was
    // found. Only the alert does.
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("NONE-1")));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Нет документов с подходящим штрихкодом: NONE-1")));
}

TEST_F(incoming_OutJournalWindow, PictureOf40Invoices)
{
    QWidget *f = Opened();
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("40"));
    const QString dir = QDir::temp().filePath(QStringLiteral("vex_screens"));
    // QPixmap::save does not create folders, so the directory must exist before the first picture
    // is written.
    QDir().mkpath(dir);
    EXPECT_TRUE(FMain->grab().save(dir + QStringLiteral("/out_invoices_journal.png")));
    journal::ScrollRight(f);
    EXPECT_TRUE(FMain->grab().save(dir + QStringLiteral("/out_invoices_journal_rates.png")));
}

namespace {

// An outgoing invoice window as the journals drive it: records what it is asked; the invoice
// FailID fails to print, the invoice NoCashID has its receipt command disabled.
struct PrintLog
{
    QStringList Calls;
    qint64 FailID = 0, NoCashID = 0;
    int Windows = 0;
};
PrintLog *Log = nullptr;

class InvoiceWindowStandIn : public QWidget, public IInterfaceInvoicePrinting
{
public:
    InvoiceWindowStandIn() { ++Log->Windows; }
    void SetActiveID(qint64 ID) override
    {
        FID = ID;
        Log->Calls << QStringLiteral("open %1").arg(ID);
    }
    void PrintPacket(qint64 PacketID, const QString &, bool) override
    {
        // Throws before anything is logged, so a failed invoice leaves its "open" entry without a
        // "print" one.
        if (FID == Log->FailID)
            throw Exception(QStringLiteral("принтер не отвечает"));
        Log->Calls << QStringLiteral("print %1 packet %2").arg(FID).arg(PacketID);
    }
    void CloseInvoice(bool) override { Log->Calls << QStringLiteral("close %1").arg(FID); }
    bool CanPrintCash() override { return FID != Log->NoCashID; }
    void PrintCash(bool ShowDialog) override { Log->Calls << QStringLiteral("cash %1 %2").arg(FID).arg(ShowDialog); }
    qint64 FID = 0;
};

} // namespace

TEST_F(incoming_OutJournalWindow, PacketsForManyInvoicesAndReceiptsThroughTheInvoiceWindow)
{
    PrintLog log;
    Log = &log;
    RegisterKnownForm(QStringLiteral("TOutInvoiceForm"), [](QWidget *) -> QWidget * { return new InvoiceWindowStandIn; });
    TPrintPackets packets(db());
    // The packet is bound to buyer B1 alone, so the invoice of B2 finds none and takes the path
    // with the warning.
    const qint64 bound = packets.Save(0, 1, QStringLiteral("Покупателю 1"), {{0, 1, QStringLiteral("QR: Основная"), 1}});
    packets.Bind(bound, B1, 1);
    // Invoices 1 (B1), 2 (B1, fails), 3 (B2: no packet) in that order.
    log.FailID = Out[1];
    TMultiPrintParams p;
    p.UseFixedOrgs = true;
    p.OpenDoc = true;
    PrintInvoicePackets(TInvoiceKind::Outgoing, {Out[0], Out[1], Out[2]}, p, QStringLiteral("TOutInvoicesListForm"));
    // Invoice 1 is opened, printed and closed. Invoice 2 is opened and fails, so neither print nor
    // close follows. Invoice 3 has no packet and is only opened, as OpenDoc asks.
    EXPECT_EQ(log.Calls, (QStringList{QStringLiteral("open %1").arg(Out[0]), QStringLiteral("print %1 packet %2").arg(Out[0]).arg(bound),
                                      QStringLiteral("close %1").arg(Out[0]), QStringLiteral("open %1").arg(Out[1]),
                                      QStringLiteral("open %1").arg(Out[2])}));
    // One window for the printed ones, the failed one left open, a new one for the invoice without a packet.
    EXPECT_EQ(log.Windows, 2);
    EXPECT_TRUE(Shown(mtError, QStringLiteral("принтер не отвечает")));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не найден параметр пакетной печати для контрагента: \rПокупатель 2")));
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Печать пакетов завершена")));
    // The packet found through the buyer is not stored as the journal's own choice.
    EXPECT_EQ(ReadMultiPrintParams(QStringLiteral("TOutInvoicesListForm")).PacketID, 0);

    // Receipts from the journal: every selected invoice, the disabled one warned.
    log.Calls.clear();
    UserProgram()->SetUserLevel(0);
    QWidget *f = Opened();
    journal::First(f);
    journal::SelectCurrent(f);
    journal::Next(f);
    journal::SelectCurrent(f);
    const QList<int> numbers = journal::Numbers(f);
    // Set before the command runs, so the second selected invoice refuses its receipt while the
    // first one gets through.
    log.NoCashID = Value("select id from out_invoices where number_doc = :n", {numbers[1]}).toInt64();
    journal::Action(f, "NPrintCash")->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Печать чека для этой накладной недоступна")));
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Операция печати чеков завершена.")));
    const qint64 first = Value("select id from out_invoices where number_doc = :n", {numbers[0]}).toInt64();
    EXPECT_TRUE(log.Calls.contains(QStringLiteral("cash %1 0").arg(first)));
    EXPECT_FALSE(log.Calls.contains(QStringLiteral("cash %1 0").arg(log.NoCashID)));
    // The log is a local variable of this test, so the global pointer must not outlive it.
    Log = nullptr;
}

TEST_F(incoming_OutJournalWindow, TheCashDesksPresetThroughItsInterface)
{
    const qint64 cash = Id("insert into doc_reasons (code, name, invoice_type, is_out, is_cash_reason) values ('09', 'Розница', 0, 1, 1) "
                           "returning id");
    Exec("update out_invoices set id_doc_reasons = :r where number_doc in (2, 12)", {cash});
    // Opened() is not used here, because it would set the period and open the journal itself, and
    // both should happen through the preset interface.
    QWidget *f = journal::NewOut();
    auto *preset = dynamic_cast<IInterfaceCashJournalPreset *>(f);
    ASSERT_NE(preset, nullptr);
    preset->SetDatePeriod(dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 10));
    preset->SelectCashReasons();
    preset->OpenJournal();
    // OpenJournal may return while the query is still running, so the rows are read only after the
    // journal has stopped.
    ASSERT_TRUE(WaitUntil([&] { return !journal::IsRunning(f); }));
    ASSERT_TRUE(journal::IsShown(f));
    EXPECT_EQ(journal::Numbers(f), (QList<int>{2, 12}));
}
