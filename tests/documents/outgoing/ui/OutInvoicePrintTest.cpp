// The outgoing invoice window's printing on a real database: the data every form gets, F5 and the
// invoice-factura form printed to PDF, the invoice-factura number drawn once, the receipt order
// written once and found again (a cancelled dialog writes and prints nothing), the after-print
// script's integer number, the fiscal receipt's numbers reaching the header, and packets printed
// by ID, from the dialog and for many invoices. Pictures of the print preview and the packet
// editor are left in the build folder.
#include "OutInvoicePrintSetup.h"
#include "OutInvoiceWindowFixture.h"

#include "CashScriptPort.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "InInvoicePrintUnit.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "NewPrihOrdUnit.h"
#include "OutInvoicePrintData.h"
#include "OutInvoicePrintUnit.h"
#include "OutInvoiceSaver.h"
#include "OutInvoiceUnit.h"
#include "PreviewUnit.h"
#include "PrintNakladPacketUnit.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "zvControls.h"
#include "ThrowsWithText.h"

#include <QComboBox>
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// A register script standing in for the cash desk's: CASH_Execute hands back fixed numbers.
class PrintCashStandIn : public ICashScriptPort
{
public:
    // What the window hands over is kept here by name, so a test can check the values after
    // printing; a name set twice keeps the later value.
    std::map<QString, Variant> Vars;
    bool HasScript() override { return true; }
    bool HasFunction(const QString &Name) override { return Name == QLatin1String("CASH_Execute"); }
    Variant Device() override { return Variant(); }
    void SetVariable(const QString &Name, const QString &, const Variant &Value) override { Vars[Name] = Value; }
    void SetDataSet(const QString &, DataSet *) override {}
    // Script text is swallowed, so no register code runs; the receipt's results come from
    // VariableText alone.
    void Evaluate(const QString &) override {}
    // Any name other than the two listed yields "345". The document number is expected in the
    // header as the integer 345, so this fallback has to stay numeric.
    QString VariableText(const QString &Name) override
    {
        return Name == QLatin1String("ResultSerialNumber") ? QStringLiteral("SN-1")
               : Name == QLatin1String("ResultSessionNumber") ? QStringLiteral("12")
                                                             : QStringLiteral("345");
    }
};

// The manager's dialog answered with cancel, recording the groups it was shown for.
class ManagerDialogRecorder : public IPrintManagerDialog
{
public:
    // The list is borrowed, not owned, so it must outlive each recorder that the factory makes.
    explicit ManagerDialogRecorder(QStringList *shown) : FShown(shown) {}
    // Cancelling skips the row rather than the packet: the refusal test relies on the row after
    // this one still being reached.
    int ShowModal(TPrintManagerState &state) override
    {
        FShown->append(state.Caption);
        return rmCancel;
    }
    QStringList *FShown;
};

// The preview window is shown, photographed and closed instead of waiting for the user.
class PreviewShot : public TQtRepoEditOutput
{
public:
    explicit PreviewShot(QString file) : FFile(std::move(file)) {}
    // The report is moved into a window on the stack, which is closed before returning, so
    // printing code that called the preview goes on without a user.
    void PreviewReport(TRepoEdit &edit, PreparedReport report, const QString &printerName) override
    {
        TRepoEditPreview w(std::move(report), &edit, printerName);
        w.resize(900, 800);
        w.show();
        w.ZoomToWidth();
        // Showing and zooming take effect through queued events; without these passes the picture
        // could be taken before the page is laid out and painted.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        Saved = w.grab().save(FFile);
        w.close();
    }
    QString FFile;
    // Starts as false, so a preview that was never asked for fails the test just like a picture
    // that could not be written.
    bool Saved = false;
};

} // namespace

// Each test starts with one saved invoice, Inv, for buyer B1 and reaches the printing object
// through Opened. Modal dialogs are answered through ExecDialog, and what was printed is read back
// as text with Pdf->Take, which also empties the list, so a later Take returns only newer prints.
class outgoing_Printing : public OutInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        MainSize = QSize(1000, 700);
        OutInvoiceWindowTest::SetUp();
        Pdf = std::make_unique<OutInvoicePdfPrinting>();
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which therefore has to cope with a half-built fixture.
        ASSERT_TRUE(Pdf->Ready);
        // The text field must exist before Saved runs, because Saved stores a value under its id.
        Text = Id("insert into out_invoices_adv_names (name, typeid, isenabled) values ('Доверенность', 0, 1) returning id");
        Inv = Saved(15, B1);
    }
    void TearDown() override
    {
        // The registry is shared by the whole process, so a port left registered would change the
        // outcome of later tests. This runs for tests that registered none as well.
        ServiceRegistry::instance().Unregister<ICashScriptPort>();
        OutInvoiceWindowTest::TearDown();
        // Released after the base class has finished, so the PDF output is still there while the
        // window is being taken down.
        Pdf.reset();
    }
    // A saved invoice of two rows for the buyer, consignee C1, with the text field filled.
    qint64 Saved(int number, qint64 buyer)
    {
        // The document is filled without a window, and NoDialog is set before NewOpen so that no
        // question interrupts it. A result of 0 means opening or saving failed, so callers have to
        // check the id.
        OutInvoiceDocument d(FDM.get());
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = buyer;
        if (!d.NewOpen())
            return 0;
        d.NumberDoc = QString::number(number);
        d.IDConsignee = C1;
        // Two pieces at 12 and one at 25 make 2 * 12 + 25 = 49, the total that the tests expect in
        // words, in the receipt order and at the cash register.
        d.AddRow(L1, RationalInit(2), Currency::fromDouble(12), false);
        d.AddRow(L2, RationalInit(1), Currency::fromDouble(25), false);
        // The apostrophe is deliberate: the print variable has to come out quoted, with the inner
        // apostrophe doubled.
        d.AdvInfoValues[Text] = Variant(QStringLiteral("О'Брайен"));
        OutInvoiceSaver saver(d);
        return saver.SaveInvoice() ? d.ActiveID() : 0;
    }
    // Hands back the window through the reference and its printing object as the result. The
    // install call returns the object the window already has, so calling it here does not create a
    // second one.
    TOutInvoicePrinting *Opened(TOutInvoiceForm *&form, qint64 id)
    {
        form = new TOutInvoiceForm;
        form->show();
        form->SetID(id);
        TOutInvoicePrinting *p = InstallOutInvoicePrinting(form);
        // Both managers are pointed at the PDF printer; a form printed through the one left out
        // would not be caught by Take.
        p->RepoManager->Printername = QStringLiteral("TestPDF");
        p->RepoManager1->Printername = QStringLiteral("TestPDF");
        return p;
    }
    static QString Var(const TPrintVariables &v, const char *name)
    {
        for (const auto &[n, value] : v)
            if (n == QLatin1String(name))
                return value.toString();
        return QStringLiteral("<none>");
    }
    int Orders() { return Value("select count(*) from in_payments").toInt(); }

    std::unique_ptr<OutInvoicePdfPrinting> Pdf;
    // Text is the id of the extra text field and Inv the id of the invoice; 0 in Inv means that
    // saving it failed.
    qint64 Text = 0, Inv = 0;
};

TEST_F(outgoing_Printing, FormsGetTheRowsAndTheInvoicesVariables)
{
    ASSERT_NE(Inv, 0);
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(InstallOutInvoicePrinting(f), p) << "installed once, by the window";
    OutInvoiceDocument &d = f->Document();
    // The variables are built straight from the document, without printing, so a wrong value shows
    // up here by name before the text of a form is looked at.
    const TPrintVariables v = OutInvoicePrintVariables(d, db());
    const struct
    {
        const char *name;
        QString value;
    } cases[] = {
        {"VARNUMBER_DOC", QStringLiteral("15")},
        {"VARNAME_ORG", QStringLiteral("Покупатель 1")},
        {"VARDEFAULT_ACCOUNT_ORG", QStringLiteral("40702810000000000001")},
        {"VARNAME_ORG2", QStringLiteral("Грузополучатель 1")},
        {"VARNAME_STORAGE", QStringLiteral("Склад 1")},
        {"VARNAME_MANAGER", QStringLiteral("Менеджер 1")},
        {"VARNAME_SUBAGENT", QStringLiteral("Менеджер 1")},
        {"VARNAME_DOC_REASON", QStringLiteral("Продажа")},
        {"VARISPRIHOD", QStringLiteral("1")},
        {"VARSUMMARY_INVOICE_IN_WORDS", QStringLiteral("Сорок девять рублей 00 копеек")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Var(v, c.name), c.value) << c.name;
    // The variable's name ends in the id of the text field, so it has to be put together at run
    // time.
    EXPECT_EQ(Var(v, ("VARAdvInfo_" + QByteArray::number(Text)).constData()), QStringLiteral("'О''Брайен'"));

    // The 1 in the second place sends the form to the printer; the preview test passes 2 there and
    // gets the preview window.
    p->PrintNaklad(QString(), 1, QStringLiteral("Основной"), rtQR, 1);
    // The print data holds one record for each of the two invoice rows.
    EXPECT_EQ(p->CDSPrint->RecordCount(), 2);
    const QStringList printed = Pdf->Take();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Расходная накладная № 15"))) << printed[0].toStdString();
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Покупатель: Покупатель 1")));
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Сумма прописью: Сорок девять рублей 00 копеек")));

    // The print items and the receipt follow the changed flag.
    d.SetDocIsChanged(true);
    // A changed document must be saved before it is printed, otherwise the paper could differ from
    // the database. Setting the flag alone is enough to switch the actions, with no further call.
    EXPECT_FALSE(p->ActionPrintNaklad->isEnabled());
    EXPECT_FALSE(p->NFactura->isEnabled());
    EXPECT_FALSE(p->NPrintCash->isEnabled());
    d.SetDocIsChanged(false);
    EXPECT_TRUE(p->ActionPrintOther->isEnabled());
}

TEST_F(outgoing_Printing, FacturaNumberIsDrawnOnceWhenBlank)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    OutInvoiceDocument &d = f->Document();
    // The second member is the kind of form, 3 for the invoice-factura, then come the variant's
    // name and the number of copies. With packet id 0 the rows are taken from this list instead of
    // a stored packet.
    const QList<TPacketRow> factura = {{0, 3, QStringLiteral("QR: Основной"), 1}};
    // Off: the blank number stays blank.
    p->PrintPacket(0, &factura, QStringLiteral("TestPDF"), false);
    EXPECT_TRUE(d.NumberFact.isEmpty());
    // The window is already open, so the setting has to be read at the time of printing, not when
    // the window opens.
    Setting("AutoGenFactura", QStringLiteral("1"));
    p->PrintPacket(0, &factura, QStringLiteral("TestPDF"), false);
    // Kept for comparison: a number drawn again on the next print would differ from this one.
    const QString drawn = d.NumberFact;
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(d.DocIsChanged()) << "the drawn number is to be saved";
    p->PrintPacket(0, &factura, QStringLiteral("TestPDF"), false);
    EXPECT_EQ(d.NumberFact, drawn) << "a filled number is kept";
    const QStringList printed = Pdf->Take();
    // All three calls printed, including the first one with its blank number, so index 2 is the
    // print made after the number was settled.
    ASSERT_EQ(printed.size(), 3);
    EXPECT_TRUE(printed[2].contains(QStringLiteral("Счет-фактура № ") + drawn)) << printed[2].toStdString();
}

TEST_F(outgoing_Printing, ReceiptOrderIsWrittenOnceAndFoundAgain)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    QStringList shownNumbers;
    bool accept = false;
    // Stands in for the modal loop and decides the result itself. A dialog of another class is
    // rejected, so an unexpected question cannot pass as an accepted order.
    p->ExecDialog = [&](QDialog &dlg) {
        auto *o = qobject_cast<TNewPrihOrdForm *>(&dlg);
        if (!o)
            return int(QDialog::Rejected);
        // The number is recorded before the field is filled in, so the list shows what the window
        // offered and not what the test typed.
        shownNumbers << o->EditNomer->text();
        // Only an empty field is filled; a number the dialog brings along, such as that of an
        // order found again, stays as it is.
        if (o->EditNomer->text().isEmpty())
            o->EditNomer->setText(QStringLiteral("ПО-7"));
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // Cancelled: nothing written, nothing printed (the dialog showed a drawn number).
    p->PrintPrihOrd(1);
    EXPECT_EQ(Orders(), 0);
    EXPECT_TRUE(Pdf->Take().isEmpty());

    accept = true;
    // With this setting the dialog opens with a blank number instead of a drawn one, which is why
    // the second recorded number is empty.
    Setting("PrihOrdNotNum", QStringLiteral("1"));
    p->PrintPrihOrd(1);
    p->PrintPrihOrd(1);
    // The three entries are the cancelled dialog's drawn "1", the blank one filled with "ПО-7",
    // and the "ПО-7" that the third dialog read back from the saved order.
    EXPECT_EQ(shownNumbers, (QStringList{QStringLiteral("1"), QString(), QStringLiteral("ПО-7")})) << "the second print finds the first order";
    EXPECT_EQ(Orders(), 1);
    const qint64 order = Value("select id from in_payments").toInt64();
    // The order is tied to the invoice by a single join row; printing again must add neither an
    // order nor a join.
    EXPECT_EQ(Value("select count(*) from in_payment_joins where id_in_payments = :p", {order}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Value("select summary from in_payments where id = :p", {order}).toDouble(), 49.0);
    const QStringList printed = Pdf->Take();
    // The cancelled attempt left nothing behind, so these two are the accepted prints, and the
    // second came from the existing order.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].contains(QStringLiteral("Приходный ордер к накладной № 15"))) << printed[1].toStdString();
}

TEST_F(outgoing_Printing, AfterPrintScriptTakesTheNumberAsAnInteger)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    const QString file = Pdf->Dir.filePath(QStringLiteral("after.pas"));
    QFile s(file);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The result is true only if all three conditions hold, so one flag shows that the number
    // compares equal to the integer 15 and that the direction and type reached the script.
    s.write("begin VARNeedSave := (VARNUMBER_DOC = 15) and VARIsOutInvoice and (VARInvoiceType = 1); end.");
    // Closing flushes the text to disk; the script is opened again by its path from the settings.
    s.close();
    FDM->Ini()->WriteString(QStringLiteral("invoice"), QStringLiteral("scriptafterprint"), file);
    p->RepoManagerAfterPrint();
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // The script's VARNeedSave comes back to the window through this field.
    EXPECT_TRUE(p->AfterPrintNeedSave);

    // "15-А" cannot be turned into an integer, so the same script now has to end in a reported
    // error.
    f->Document().NumberDoc = QStringLiteral("15-А");
    p->RepoManagerAfterPrint();
    const QStringList errors = Alerts(mtError);
    // The first run raised no error, so the single one here belongs to the second run. Its heading
    // is separated from the details by a bar.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при выполнении скрипта после печати накладных|"))) << errors[0].toStdString();
}

TEST_F(outgoing_Printing, CashReceiptNumbersReachTheHeader)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    IInterfaceInvoicePrinting *i = InvoicePrintingOf(f);
    // The window's interface and the installed object are the same, so calls through either one
    // act on the same state.
    ASSERT_EQ(i, p);
    EXPECT_FALSE(i->CanPrintCash()) << "no cash script named";
    GetAppIniFile()->WriteString(QStringLiteral("common"), QStringLiteral("cashscriptname"), QStringLiteral("kkm.pas"));
    // The script's name was written after the window had opened, so the action's state has to be
    // refreshed by hand.
    p->UpdateEnabled();
    EXPECT_TRUE(i->CanPrintCash());
    EXPECT_TRUE(p->NPrintCash->isEnabled());
    // Without the port the script cannot be reached.
    i->PrintCash(false);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не указан скрипт для работы с кассой")));
    // The test keeps its own shared pointer so that it can read Vars after the window has used the
    // port through the registry.
    auto port = std::make_shared<PrintCashStandIn>();
    ServiceRegistry::instance().Register<ICashScriptPort>(port);
    i->PrintCash(false);
    OutInvoiceDocument &d = f->Document();
    EXPECT_EQ(d.FCashSerialNumber, QStringLiteral("SN-1"));
    EXPECT_EQ(d.FCashSession, QStringLiteral("12"));
    EXPECT_EQ(d.FCashNumberDoc, 345);
    // The receipt's numbers change the document in memory only; they reach the table when the save
    // action below runs.
    EXPECT_TRUE(d.DocIsChanged());
    EXPECT_EQ(port->Vars[QStringLiteral("Summary")].toDouble(), 49.0);
    EXPECT_EQ(port->Vars[QStringLiteral("ClientName")].toString(), QStringLiteral("Покупатель 1"));
    f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    EXPECT_EQ(Value("select cash_serial_num from out_invoices where id = :id", {Inv}).toString(), QStringLiteral("SN-1"));
}

TEST_F(outgoing_Printing, PacketByIdAndFromTheDialogPrintTheSame)
{
    // Passing 0 as the id creates a new packet and returns its id. The kinds 1, 3 and 7 are the
    // outgoing invoice, the invoice-factura and the receipt order, printed in that order.
    const qint64 packet = TPrintPackets(db()).Save(0, 1, QStringLiteral("Опт"),
                                                   {{0, 1, QStringLiteral("QR: Основной"), 1},
                                                    {0, 3, QStringLiteral("QR: Основной"), 1},
                                                    {0, 7, QStringLiteral("QR: Основной"), 1}});
    TPrintPackets(db()).Bind(packet, B1, 1);
    // Written before the window opens, because the header is read on opening; the known number 88
    // can then be looked for in the print.
    Exec("update out_invoices set number_fact = '88' where id = :id", {Inv});
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    // The receipt order asks for confirmation even inside a packet, so its dialog has to be
    // accepted or the third form would be missing.
    p->ExecDialog = [](QDialog &d) { return qobject_cast<TNewPrihOrdForm *>(&d) ? int(QDialog::Accepted) : int(QDialog::Rejected); };
    InvoicePrintingOf(f)->PrintPacket(packet, QStringLiteral("TestPDF"), false);
    const QStringList byId = Pdf->Take();
    ASSERT_EQ(byId.size(), 3);
    EXPECT_TRUE(byId[0].contains(QStringLiteral("Расходная накладная № 15")));
    EXPECT_TRUE(byId[1].contains(QStringLiteral("Счет-фактура № 88")));
    EXPECT_TRUE(byId[2].contains(QStringLiteral("Приходный ордер к накладной № 15")));
    // The mark that a packet is being printed must be back at 0, or the window would go on
    // behaving as if one were still running.
    EXPECT_EQ(p->PacketPrinting, 0);

    // The dialog preselects the buyer's bound packet; printing it leaves "lastpacketid" alone.
    int shown = 0;
    // A copy is taken because the next assignment replaces the handler; the new one passes other
    // dialogs, such as the receipt order's, on to it.
    auto exec = p->ExecDialog;
    p->ExecDialog = [&](QDialog &d) {
        if (auto *e = qobject_cast<TPrintNakladPacketForm *>(&d)) {
            ++shown;
            EXPECT_EQ(e->CurrID(), packet);
            EXPECT_TRUE(e->BtnFixed->isChecked());
            EXPECT_EQ(e->Grid->rowCount(), 3);
            // The test printer is not a real one, so it is added to the list before being
            // selected; setCurrentText on a combo box that cannot be edited picks only an existing
            // item.
            e->EditPrinter->addItem(QStringLiteral("TestPDF"));
            e->EditPrinter->setCurrentText(QStringLiteral("TestPDF"));
            return int(TPrintNakladPacketForm::mrPrint);
        }
        return exec(d);
    };
    p->ActionPrintPacket->trigger();
    EXPECT_EQ(shown, 1);
    // The whole printed text is compared, so both routes must give the same forms in the same
    // order with the same content.
    EXPECT_EQ(Pdf->Take(), byId);
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TOutInvoiceForm"), QStringLiteral("lastpacketid1"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_EQ(Orders(), 1) << "the order printed twice is one";
}

TEST_F(outgoing_Printing, PacketRefusalsAndARowWithoutVariant)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    // No packet chosen: the editor's rows are empty.
    p->ExecDialog = [](QDialog &d) {
        return qobject_cast<TPrintNakladPacketForm *>(&d) ? int(TPrintNakladPacketForm::mrPrint) : int(QDialog::Rejected);
    };
    // This buyer has no packet bound, so the editor opens without rows and pressing print ends in
    // the warning.
    p->ActionPrintPacket->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Набор печатных форм пуст!")));

    // A row without a variant shows the manager's dialog for its group.
    QStringList dialogs;
    // The factory is global, so the former one is kept and put back right after the call, before
    // the results are checked.
    const TPrintManagerDialogFactory saved = GetPrintManagerDialogFactory();
    SetPrintManagerDialogFactory([&dialogs](TRepoManager &) { return std::make_unique<ManagerDialogRecorder>(&dialogs); });
    // The first row has no variant and so needs the dialog; the second names a variant that its
    // group does not have.
    const QList<TPacketRow> rows = {{0, 8, QString(), 1}, {0, 5, QStringLiteral("QR: Основной"), 2}};
    EXPECT_TRUE(ThrowsWithText([&] { p->PrintPacket(0, &rows, QStringLiteral("TestPDF"), false); }, QStringLiteral("Нет вариантов печатных форм")))
        << "the protocol has no variant named so: the packet stops";
    SetPrintManagerDialogFactory(saved);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Реестр цен")});
    EXPECT_EQ(p->RepoManager->AdvancedName, QString()) << "the protocol's suffix cleared after the outgoing price register's \"1\"";
    // An exception ended the packet, yet the mark has to be cleared on that way out too.
    EXPECT_EQ(p->PacketPrinting, 0);
    // The printer name given to the packet is cleared afterwards, not put back to the "TestPDF"
    // that Opened had set.
    EXPECT_TRUE(p->RepoManager->Printername.isEmpty());

    // Without the right nothing opens.
    Exec("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)");
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:OUT_INVOICES:PRINT:PRINTPACKET', 12, 0)");
    // The group is neither an administrators' group nor disabled, so the policy row with enabled =
    // 0 decides.
    UserProgram()->SetUserGroup(12);
    UserProgram()->SetUserLevel(5);
    // Rights are cached, so without this the answers from before the change of group could still
    // be used.
    DropPolicyCaches();
    // Drops the earlier warnings, so the message checked below can only come from the next
    // trigger.
    FPort->Clear();
    p->ActionPrintPacket->trigger();
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Запрещена пакетная печать данному пользователю")));
}

TEST_F(outgoing_Printing, ManyInvoicesOneWithoutPacket)
{
    RegisterOutInvoiceUnit();
    const qint64 packet = TPrintPackets(db()).Save(0, 1, QStringLiteral("Опт"), {{0, 1, QStringLiteral("QR: Основной"), 1}});
    TPrintPackets(db()).Bind(packet, B1, 1);
    // A fresh buyer with no bound packet, so that one invoice of the two has nothing to print.
    const qint64 other = Saved(16, Id("insert into orgs (name) values ('Покупатель 3') returning id"));
    ASSERT_NE(other, 0);
    TMultiPrintParams params;
    params.OpenDoc = false;
    params.PrinterName = QStringLiteral("TestPDF");
    PrintInvoicePackets(TInvoiceKind::Outgoing, {Inv, other}, params, QString());
    // The missing packet is reported with the buyer's name and does not stop the run: the other
    // invoice is printed and the closing message still appears.
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не найден параметр пакетной печати для контрагента: \rПокупатель 3")));
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Печать пакетов завершена")));
    const QStringList printed = Pdf->Take();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Расходная накладная № 15")));
}

TEST_F(outgoing_Printing, PictureOfThePrintPreview)
{
    TOutInvoiceForm *f = nullptr;
    TOutInvoicePrinting *p = Opened(f, Inv);
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("out_invoice_print_preview.png"));
    auto shot = std::make_shared<PreviewShot>(file);
    SetRepoEditOutput(shot);
    p->PrintNaklad(QString(), 2, QStringLiteral("Основной"), rtQR, 1);
    // Puts the usual output back, so the recorder does not take the previews of later tests.
    InstallRepoEditUi();
    EXPECT_TRUE(shot->Saved) << file.toStdString();
}

TEST_F(outgoing_Printing, PacketEditorKindsSavingBindingAndPicture)
{
    TPrintNakladPacketForm e;
    e.SetInvType(1);
    // No packet has been stored in this database yet, so the list of packets starts empty.
    EXPECT_EQ(e.EditType->count(), 0);
    EXPECT_EQ(e.EditPrinter->itemText(0), QStringLiteral("По умолчанию"));
    e.AddRow();
    e.SetRowKindName(0, QStringLiteral("Счет-фактура"));
    EXPECT_EQ(e.Rows()[0].DocType, 3);
    QStringList offered;
    // This handler first confirms without a selection and then picks the first variant, so one
    // call covers both the refusal and the choice.
    e.ExecDialog = [&offered](QDialog &d) {
        auto *v = qobject_cast<TGetRepoVarNameForm *>(&d);
        if (!v)
            return int(QDialog::Rejected);
        for (int i = 0; i < v->ListVariants->count(); ++i)
            offered << v->ListVariants->item(i)->text();
        v->Choose();
        EXPECT_EQ(v->result(), 0) << "nothing chosen: the list stays open";
        v->ListVariants->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    e.ChooseVariant(0);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Необходимо выбрать вариант из списка")));
    EXPECT_EQ(offered, QStringList{QStringLiteral("QR: Основной")});
    e.SetRowCopies(0, 2);
    // A row compares as a whole: kind 3, the chosen variant and two copies.
    EXPECT_EQ(e.Rows()[0], (TPacketRow{0, 3, QStringLiteral("QR: Основной"), 2}));
    // Another kind clears the variant and the copies; a name outside the list is kind 0.
    e.SetRowKindName(0, QStringLiteral("Реестр цен"));
    EXPECT_EQ(e.Rows()[0], (TPacketRow{0, 8, QString(), 0}));
    e.SetRowKindName(0, QStringLiteral("Что-то"));
    EXPECT_EQ(e.Rows()[0].DocType, 0);
    // Kind 0 has no variants to offer, so the editor answers with a message instead of a list.
    e.ChooseVariant(0);
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Укажите правильный тип печатной формы документа")));
    e.SetRowKindName(0, QStringLiteral("Общая форма накладных"));
    e.ChooseVariant(0);
    // Makes a second row, which is why the saved packet is expected to have two.
    e.AddRow(7, QStringLiteral("QR: Основной"), 1);

    // Saving as new twice gives two packets; a new one without a name is refused and asked again.
    QStringList names = {QString(), QStringLiteral("Опт"), QStringLiteral("Опт 2")};
    e.ExecDialog = [&names](QDialog &d) {
        auto *s = qobject_cast<TGetSaveInvPrintVariantsForm *>(&d);
        if (!s || names.isEmpty())
            return int(QDialog::Rejected);
        s->RadioNew->setChecked(true);
        s->EditName->setText(names.takeFirst());
        return int(QDialog::Accepted);
    };
    e.SaveVariant();
    const qint64 first = e.CurrID();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Необходимо указать имя варианта")));
    e.SaveVariant();
    const qint64 second = e.CurrID();
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(e.EditType->count(), 2);
    EXPECT_EQ(TPrintPackets(db()).Rows(second).size(), 2);

    // Bound to the buyer, then deleted with its binding.
    e.SetCurrOrg(B1);
    EXPECT_EQ(e.CurrID(), second) << "no packet bound yet: the selection stays";
    EXPECT_FALSE(e.BtnFixed->isChecked());
    // The answer is queued before the call because SetFixed asks at once; 1 agrees to the binding.
    FPort->PushAnswer(1);
    e.SetFixed(true);
    EXPECT_EQ(TPrintPackets(db()).DefaultForOrg(1, B1), second);
    // Choosing the buyer again now reads the stored binding, which also presses the button that
    // was released before.
    e.SetCurrOrg(B1);
    EXPECT_EQ(e.CurrID(), second);
    EXPECT_TRUE(e.BtnFixed->isChecked());
    e.resize(760, 360);
    e.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(e.grab().save(QDir(vex::test::PictureDir()).filePath(QStringLiteral("print_packet_editor.png"))));
    FPort->PushAnswer(1);
    e.DeleteVariant();
    EXPECT_EQ(e.EditType->count(), 1);
    // The binding goes with the packet, and 0 means that the buyer has no default; the packet's
    // rows have to be gone as well.
    EXPECT_EQ(TPrintPackets(db()).DefaultForOrg(1, B1), 0);
    EXPECT_EQ(Value("select count(*) from invoices_print_pack_rows where id_invoices_print_pack = :p", {second}).toInt(), 0);
}

TEST_F(outgoing_Printing, OtherFormsOfTheOutgoingWindowInPrintOrder)
{
    // The ticks are written in an order different from the expected one, which shows that the
    // print order comes from the dialog and not from the settings.
    for (const char *key : {"naklFinance1", "prihord1", "pril1", "shet1", "nakl1"})
        GetAppIniFile()->WriteBool(QStringLiteral("TGetNaklRepoForm"), QString::fromLatin1(key), true);
    using F = TGetNaklRepoForm::Form;
    // The first and the last entry share a caption and differ in kind: frNaklad is the invoice's
    // main form, frPlain the finance one.
    const QList<F> all = {{QStringLiteral("Расходная накладная"), QString(), false, TGetNaklRepoForm::frNaklad},
                          {QStringLiteral("Счет"), QString(), false, TGetNaklRepoForm::frPlain},
                          {QStringLiteral("Приложение"), QString(), false, TGetNaklRepoForm::frGroup},
                          {QStringLiteral("Приходный ордер"), QString(), false, TGetNaklRepoForm::frPrihOrd},
                          {QStringLiteral("Расходная накладная"), QString(), false, TGetNaklRepoForm::frPlain}};
    {
        TGetNaklRepoForm d(nullptr, TInvoiceKind::Outgoing);
        EXPECT_EQ(d.Forms(), all);
    }
    // The receipt order needs both the money right and the print right.
    Exec("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)");
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('MONEYS:PAY', 12, 0)");
    UserProgram()->SetUserGroup(12);
    UserProgram()->SetUserLevel(5);
    DropPolicyCaches();
    TGetNaklRepoForm d(nullptr, TInvoiceKind::Outgoing);
    EXPECT_FALSE(d.Box("CheckPrihOrd")->isEnabled());
    EXPECT_TRUE(d.Box("CheckShet")->isEnabled());
    // Five forms are still ticked in the settings, but the disabled receipt order is left out,
    // which gives 5 - 1 = 4.
    EXPECT_EQ(d.Forms().size(), 4);
}
