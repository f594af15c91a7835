// The incoming invoice window's print commands: the invoice (F5) printed in automatic mode to the
// PDF printer "TestPDF", F5 following the changed flag, the other-forms dialog and its rights, the
// after-print script's save and write-back, and its error alert.
#include "InInvoiceWindowFixture.h"

#include "InInvoicePrintSetup.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "InInvoicePrintUnit.h"
#include "PrintPackets.h"
#include "MoneyText.h"
#include "RepoManager.h"

#include <QAction>
#include <QCheckBox>

// Fixture for the print commands: a PDF printing setup that lives as long as one test, a window
// with a saved two-row invoice, and a way to install an after-print script. A test takes the form
// and its printing object from Shown, runs a command, then reads the PDF text, the document's
// state or the alerts.
class incoming_PrintCommands : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        InInvoiceWindowTest::SetUp();
        // Set up after the base and checked at once: if the PDF printing is not ready, the test
        // body is not run.
        FPrinting = std::make_unique<InInvoicePdfPrinting>();
        ASSERT_TRUE(FPrinting->Ready);
    }
    void TearDown() override
    {
        // Released in reverse order, before the base tears down what lies beneath it.
        FPrinting.reset();
        InInvoiceWindowTest::TearDown();
    }
    // A window showing a saved invoice of two rows, with its printing.
    TInInvoicePrinting *Shown(TInInvoiceForm *&form)
    {
        const qint64 inv = Invoice(4711);
        Row(inv, G1, 2, 100, 10, Lot(G1));
        Row(inv, G2, 3, 50, 20, Lot(G2));
        form = NewForm();
        form->SetID(inv);
        return InstallInInvoicePrinting(form);
    }
    // Each call overwrites the same file, so a test can run several scripts in turn. The file is
    // closed before its path goes into the settings, so the text is on disk when the script is
    // run. It lies in the printing's directory and is therefore usable only until TearDown.
    void Script(const QString &text)
    {
        const QString file = FPrinting->Dir.filePath(QStringLiteral("after.pas"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        FDM->Ini()->WriteString(QStringLiteral("invoice"), QStringLiteral("scriptafterprint"), file);
    }
    std::unique_ptr<InInvoicePdfPrinting> FPrinting;
};

TEST_F(incoming_PrintCommands, F5PrintsTheInvoiceToPdfAndFollowsTheChangedFlag)
{
    TInInvoiceForm *form = nullptr;
    TInInvoicePrinting *p = Shown(form);
    ASSERT_TRUE(form->Document().IsOpened());
    EXPECT_EQ(InstallInInvoicePrinting(form), p) << "installed once";
    EXPECT_TRUE(p->ActionPrintNaklad->isEnabled());
    p->RepoManager->Printername = QStringLiteral("TestPDF");
    p->PrintNaklad(QString(), 1, QStringLiteral("Основной"), rtQR, 1);
    const QString text = FPrinting->Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Приходная накладная № 4711"))) << text.toStdString();
    const QString words = MoneyText(form->Document().ThSummary.GetSummarySup(-1, -1).toDouble(), false, true, true).simplified();
    // Only the first 30 characters of the sum in words are looked for, so a line break later in
    // the printed text does not matter.
    EXPECT_TRUE(text.contains(words.left(30))) << words.toStdString();
    // One print record for each of the two invoice rows.
    EXPECT_EQ(p->CDSPrint->RecordCount(), 2);

    // A changed document must not be printed: setting the flag disables both actions, and clearing
    // it makes the invoice action available again.
    form->Document().SetDocIsChanged(true);
    EXPECT_FALSE(p->ActionPrintNaklad->isEnabled());
    EXPECT_FALSE(p->ActionPrintOther->isEnabled());
    form->Document().SetDocIsChanged(false);
    EXPECT_TRUE(p->ActionPrintNaklad->isEnabled());
}

TEST_F(incoming_PrintCommands, OtherFormsPrintOnlyEnabledTicks)
{
    // The ticks are read from the settings when the dialog is constructed, so they are written
    // first. Three are remembered, but only two forms come back.
    GetAppIniFile()->WriteBool(QStringLiteral("TGetNaklRepoForm"), QStringLiteral("nakl1"), true);
    GetAppIniFile()->WriteBool(QStringLiteral("TGetNaklRepoForm"), QStringLiteral("factura1"), true);
    GetAppIniFile()->WriteBool(QStringLiteral("TGetNaklRepoForm"), QStringLiteral("shet1"), true);
    using F = TGetNaklRepoForm::Form;
    {
        TGetNaklRepoForm d;
        EXPECT_EQ(d.Forms(), (QList<F>{{QStringLiteral("Приходная накладная"), QString(), false, TGetNaklRepoForm::frNaklad},
                                       {QStringLiteral("Счет-фактура"), QString(), false}}));
        EXPECT_FALSE(d.Box("CheckShet")->isChecked()) << "a box that never prints starts unchecked";
    }
    // Without the invoice right its remembered tick stays but does not print.
    Exec("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)");
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:IN_INVOICES:PRINT:INVOICE', 12, 0)");
    UserProgram()->SetUserGroup(12);
    UserProgram()->SetUserLevel(5);
    // Dropped after the policy rows are inserted and before the dialog is built, so it sees the
    // new rights and not cached ones.
    DropPolicyCaches();
    TGetNaklRepoForm d;
    EXPECT_TRUE(d.Box("CheckNakl")->isChecked());
    EXPECT_FALSE(d.Box("CheckNakl")->isEnabled());
    // A box counts only when it is both ticked and enabled, so the remembered invoice tick is left
    // out.
    EXPECT_EQ(d.Forms(), (QList<F>{{QStringLiteral("Счет-фактура"), QString(), false}}));
    d.SetAll(false);
    EXPECT_TRUE(d.Forms().isEmpty());
}

TEST_F(incoming_PrintCommands, AfterPrintScriptSavesWritesBackAndReportsErrors)
{
    const qint64 field = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 1) returning id");
    TInInvoiceForm *form = nullptr;
    TInInvoicePrinting *p = Shown(form);
    // The script variable carries the id of the additional field: a field with id 3 is reached as
    // VARAdvInfo_3.
    const QString var = QStringLiteral("VARAdvInfo_") + QString::number(field);
    Script(QStringLiteral("begin VARNeedChangeParams := True; ") + var + QStringLiteral(" := 'A-7'; end."));
    // With VARNeedChangeParams set, the value goes back into the document, which then counts as
    // changed.
    p->RepoManagerAfterPrint();
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->Document().AdvInfoValues[field].toString(), QStringLiteral("A-7"));
    EXPECT_TRUE(form->Document().DocIsChanged());

    form->Document().SetDocIsChanged(false);
    Script(QStringLiteral("begin VARNeedSave := True; end."));
    // Cleared first, so the true found afterwards can only come from this script.
    p->AfterPrintNeedSave = false;
    p->RepoManagerAfterPrint();
    EXPECT_TRUE(p->AfterPrintNeedSave);

    Script(QStringLiteral("begin raise Exception.Create('сбой'); end."));
    p->RepoManagerAfterPrint();
    const QStringList errors = Alerts(mtError);
    ASSERT_FALSE(errors.isEmpty());
    // Alerts are kept as title and text joined by a bar; the check fixes the title and leaves the
    // rest of the message open.
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Ошибка при выполнении скрипта после печати накладных|"))) << errors.last().toStdString();
}

TEST_F(incoming_PrintCommands, PacketsPrintThroughTheWindowsInterface)
{
    TInInvoiceForm *form = nullptr;
    TInInvoicePrinting *p = Shown(form);
    IInterfaceInvoicePrinting *i = InvoicePrintingOf(form);
    ASSERT_EQ(i, p) << "the journals and route sheets reach the incoming window too";
    EXPECT_FALSE(i->CanPrintCash());
    ASSERT_NE(form->findChild<QAction *>(QStringLiteral("ActionPrintPacket")), nullptr);
    // Kind 1 prints the invoice, kind 7 (the receipt order) nothing here, kind 12 the invoice group.
    const qint64 packet = TPrintPackets(db()).Save(0, 0, QStringLiteral("Приход"),
                                                   {{0, 1, QStringLiteral("QR: Основной"), 1},
                                                    {0, 7, QStringLiteral("QR: Основной"), 1},
                                                    {0, 12, QStringLiteral("QR: Основной"), 1}});
    i->PrintPacket(packet, QStringLiteral("TestPDF"), false);
    // The packet's printer and printing state are temporary: after the run the counter is back at
    // 0 and the printer name is empty again. The group name stays that of the invoice.
    EXPECT_EQ(p->PacketPrinting, 0);
    EXPECT_TRUE(p->RepoManager->Printername.isEmpty());
    EXPECT_EQ(p->RepoManager->GroupName, QStringLiteral("Приходная накладная"));
    EXPECT_TRUE(FPrinting->Text().contains(QStringLiteral("Приходная накладная № 4711")));
    i->CloseInvoice(true);
    EXPECT_FALSE(form->Document().IsOpened());
}
