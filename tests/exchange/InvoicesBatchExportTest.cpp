// Invoices exported one by one with the settings of one export window: three invoices as
// packets and as 1C tables into a folder, the packet stopping at a missing invoice while the 1C
// table goes on, the dial-up refused before anything is exported, a single current row.
#include "InvoiceExportFixture.h"

#include "AppIniFile.h"
#include "ExportNaklTo1C.h"
#include "InvoicesBatchExport.h"
#include "PrivateProgramFolder.h"
#include "zvRAS.h"

class InvoicesBatchExportTest : public InvoiceExportTest
{
protected:
    void SetUp() override
    {
        InvoiceExportTest::SetUp();
        UsePrivateProgramFolder();
        GetAppIniFile()->SetSMTPConnectRAS(false);
        IDs << Out;
        for (const int n : {13, 14}) {
            const qint64 id = Id("insert into out_invoices (number_doc, number_doc_ext, date_doc, id_storage, id_orgs, "
                                 "id_doc_reasons, doc_status) values (:n, 'А-7', '2024-03-05', :s, :o, :r, 1) returning id",
                                 {n, S1, B15, R01});
            Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                 "price, nds) select :o, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds "
                 "from out_invoices_rows where id_out_invoices = :f",
                 {id, Out});
            IDs << id;
        }
        QDir().mkpath(Target);
    }
    void TearDown() override
    {
        GetAppIniFile()->SetSMTPConnectRAS(false);
        InvoiceExportTest::TearDown();
    }
    void Into(TExportNaklToPel &m)
    {
        m.OutputVariant = eoDir;
        m.Dir = Target;
        m.UseZip = true;
        m.AddHeader = true;
    }
    // The "header.txt" number lines of the archives in Target.
    QStringList Numbers()
    {
        QStringList out;
        for (const QString &zip : Names(Target)) {
            const QString text = Run(Python(), {QStringLiteral("-c"),
                                                QStringLiteral("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                                                               "print(' '.join(sorted(z.namelist())))"),
                                                Target + QLatin1Char('/') + zip});
            out << zip + QLatin1Char(':') + text.trimmed();
        }
        return out;
    }
    // The texts of the alerts of one kind, without their headers.
    QStringList Texts(TMsgDlgType type) const
    {
        QStringList r;
        for (const QString &a : Alerts(type))
            r << a.section(QLatin1Char('|'), 1);
        return r;
    }
    QList<qint64> IDs;
};

TEST_F(InvoicesBatchExportTest, exchange_PacketsOfASelectionStopAtTheFirstError)
{
    {
        TExportNaklToPel m(FDM.get());
        Into(m);
        // As the export window leaves it for a list: the general settings, not the organisation's.
        m.RestoreCurrClientIni = false;
        m.FileType = 4;
        ExportInvoicesBatch(m, TInvoiceExportDialog::Packet, false, IDs, true);
        EXPECT_FALSE(m.NeedConnect);
    }
    const QString want = QStringLiteral("12_05.03.2024.zip:header.txt naklad.csv,13_05.03.2024.zip:header.txt naklad.csv,"
                                        "14_05.03.2024.zip:header.txt naklad.csv");
    EXPECT_EQ(Numbers().join(QLatin1Char(',')).toStdString(), want.toStdString());
    EXPECT_EQ(Texts(mtCustom), QStringList{QStringLiteral("Процедура экспорта завершена")});
    EXPECT_TRUE(Alerts(mtError).isEmpty());

    // The second invoice gone after the list was made: its error, the third not exported.
    QDir(Target).removeRecursively();
    QDir().mkpath(Target);
    FPort->Clear();
    Exec("delete from out_invoices_rows where id_out_invoices = :i", {IDs[1]});
    Exec("delete from out_invoices where id = :i", {IDs[1]});
    {
        TExportNaklToPel m(FDM.get());
        Into(m);
        ExportInvoicesBatch(m, TInvoiceExportDialog::Packet, false, IDs, true);
    }
    EXPECT_EQ(Names(Target), QStringList{QStringLiteral("12_05.03.2024.zip")});
    const QStringList errors = Texts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при экспорте: Расходная накладная с ID %1").arg(IDs[1])))
        << errors[0].toStdString();
    EXPECT_TRUE(Alerts(mtCustom).isEmpty());
}

TEST_F(InvoicesBatchExportTest, exchange_OneCTablesGoOnAfterAnErrorAndTheDialUpRefusesAll)
{
    Exec("delete from out_invoices_rows where id_out_invoices = :i", {IDs[1]});
    Exec("delete from out_invoices where id = :i", {IDs[1]});
    {
        TExportNaklTo1C m(FDM.get());
        Into(m);
        ExportInvoicesBatch(m, TInvoiceExportDialog::OneC, false, IDs, true);
    }
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("12_05.03.2024.zip"), QStringLiteral("14_05.03.2024.zip")}));
    EXPECT_EQ(Alerts(mtCustom).size(), 2);
    EXPECT_EQ(Alerts(mtError).size(), 1);
    EXPECT_EQ(Texts(mtInformation), QStringList{QStringLiteral("Операция завершена.")});

    // Dialling before a selection: refused with the dial-up's text, no file.
    QDir(Target).removeRecursively();
    QDir().mkpath(Target);
    FPort->Clear();
    GetAppIniFile()->SetSMTPConnectRAS(true);
    {
        TExportNaklTo1C m(FDM.get());
        Into(m);
        ExportInvoicesBatch(m, TInvoiceExportDialog::OneC, false, {IDs[0], IDs[2]}, true);
    }
    EXPECT_TRUE(Names(Target).isEmpty());
    EXPECT_EQ(Texts(mtError), QStringList{QStringLiteral("Ошибка при экспорте: ") + QString::fromUtf8(RasNotAvailableText)});

    // The current row alone (no selection): no dialling, that invoice only.
    FPort->Clear();
    {
        TExportNaklToPel m(FDM.get());
        Into(m);
        ExportInvoicesBatch(m, TInvoiceExportDialog::Packet, false, {IDs[2]}, false);
        EXPECT_TRUE(m.NeedConnect);
    }
    EXPECT_EQ(Names(Target), QStringList{QStringLiteral("14_05.03.2024.zip")});
    EXPECT_TRUE(Alerts(mtError).isEmpty());
}
