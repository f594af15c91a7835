// A branch takes the main storage's invoice: the outgoing invoice exported by the program as a
// packet in each of its six formats, then, on a second database made by "vexctl db create",
// read through the import window's "Пакет", new codes made for its names, "Прием данных в
// накладную" and "Сохранить" in the new incoming window. isql-fb reads both databases: every
// saved receipt holds the outgoing invoice's rows. The same packet taken a second time is
// answered "Документ от этого поставщика с данными номером и датой уже генерировался.".
#include "../InvoiceExportFixture.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "TestDirs.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

void RegisterExchangeWindows();
void RegisterInInvoiceUnit();

namespace {

// The "#"-marked lines of isql-fb's output, trimmed.
QStringList Marked(const QString &out)
{
    QStringList lines;
    for (const QString &l : out.split('\n'))
        if (l.trimmed().startsWith('#'))
            lines << l.trimmed();
    return lines;
}

class exchange_branch : public InvoiceExportTest
{
protected:
    void SetUp() override
    {
        InvoiceExportTest::SetUp();
        RegisterExchangeWindows();
        RegisterInInvoiceUnit();
    }
    void TearDown() override
    {
        CloseWindows();
        TImportInvoiceForm::FindInInvoiceDocument = nullptr;
        InvoiceExportTest::TearDown();
    }
    static void CloseWindows()
    {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TInInvoiceForm *>(w) || qobject_cast<TImportInvoiceForm *>(w))
                open << w;
        for (const QPointer<QWidget> &w : open)
            if (w) {
                if (auto *f = qobject_cast<TInInvoiceForm *>(w.data()))
                    f->Document().NoDialog = true;
                delete w.data();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static TInInvoiceForm *IncomingWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    // The packet through the import window into a new incoming window; nullptr when none opened.
    TInInvoiceForm *Receive(const QString &packet, qint64 storage)
    {
        auto *f = new TImportInvoiceForm;
        f->show();
        f->AskOpenFile = [packet](const QString &, const QString &, const QString &) { return packet; };
        f->ToolButton4->trigger();
        EXPECT_EQ(f->Model()->Table.RecordCount(), 3) << Alerts(mtError).join('\n').toStdString();
        f->Model()->IDStorage = storage;
        f->NNewCodes->trigger();
        f->SpButtonImportRegister->trigger();
        QApplication::processEvents();
        return IncomingWindow();
    }
    static const QString kRows;
};

// Each row as both sides keep it: goods, series, expiry, quantity, price, VAT, producer.
const QString exchange_branch::kRows = QStringLiteral(
    "select '#' || g.name || '|' || coalesce(c.seria, '-') || '|' || coalesce(c.shelf_life, '-') || '|' "
    "|| (r.quantity / coalesce(nullif(r.quantity_dnmr, 0), 1)) || '|' || cast(r.price as numeric(15, 2)) || '|' || r.nds || '|' "
    "|| coalesce(p.name, '-') from %1 r join goods g on g.id = r.id_goods join cards c on c.id = %2 "
    "left join producers p on p.id = c.id_producers where r.%3 = %4 order by r.id;\n");

TEST_F(exchange_branch, EveryPacketFormatArrivesWholeAndOnce)
{
    Exec("update cards set shelf_life = '2027-05-31' where id = (select id_cards from in_invoices_rows where id = :r)", {L1});
    Exec("update cards set shelf_life = '2026-12-31' where id = (select id_cards from in_invoices_rows where id = :r)", {L2});
    QStringList packets;
    for (int type = 0; type < 6; ++type) {
        const QString dir = Target + QString::number(type);
        TExportNaklToPel m(FDM.get());
        m.SetCurrentInvoice(false, Out);
        m.FileType = type;
        m.UseZip = true;
        m.AddHeader = true;
        m.OutputVariant = eoDir;
        m.Dir = dir;
        m.DoExport();
        packets << dir + QStringLiteral("/12_05.03.2024.zip");
        ASSERT_TRUE(QFile::exists(packets.back())) << type;
    }
    FDM.reset();
    CloseAll();
    const QStringList sent = Marked(testdb::Isql(
        path(), QStringLiteral("set heading off;\n") + kRows.arg("out_invoices_rows", "(select id_cards from in_invoices_rows where id = r.id_in_invoices_rows)",
                          "id_out_invoices", QString::number(Out))));
    ASSERT_EQ(sent.size(), 3);

    // The branch: a database of its own, the main storage among its suppliers.
    const QString branch = Tmp.filePath(QStringLiteral("branch/branch.fdb"));
    {
        QProcess vexctl;
        vexctl.setProcessChannelMode(QProcess::MergedChannels);
        vexctl.start(vex::test::BinaryDir(u"/bin/vexctl"), {QStringLiteral("db"), QStringLiteral("create"), branch});
        ASSERT_TRUE(vexctl.waitForFinished(180000));
        ASSERT_EQ(vexctl.exitCode(), 0) << vexctl.readAll().toStdString();
    }
    UserProgram()->SetDatabaseName(branch);
    FDM = std::make_unique<TDM>();
    FDM->Connect(false);
    auto branchId = [&](const char *sql) { return uib::UIBExecSQL(QString::fromUtf8(sql), {}, FDM->GetDB()).toInt64(); };
    const qint64 main = branchId("insert into orgs (name, is_storage) values ('Склад 1', 0) returning id");
    const qint64 storage = branchId("insert into orgs (name, is_storage) values ('Аптека 3', 1) returning id");
    const qint64 reason = branchId("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
    GetAppIniFile()->WriteString("TInInvoiceForm", "LastOsnov", QString::number(reason));
    GetAppIniFile()->WriteString("common", "CurrentStorage", QString::number(storage));

    const QString again = QStringLiteral("Документ от этого поставщика с данными номером и датой уже генерировался.\r\nПродолжить?");
    auto asked = [&] {
        int n = 0;
        for (const UiRecord &r : FPort->Records(UiRecord::Confirm))
            n += r.Confirm_.Text == again;
        return n;
    };
    auto receipts = [&] {
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices"), {}, FDM->GetDB()).toInt64();
    };
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        // After the first receipt every packet of the same invoice is asked about; the user goes on.
        if (type > 0)
            FPort->PushAnswer(1);
        const int before = asked();
        TInInvoiceForm *w = Receive(packets[type], storage);
        EXPECT_EQ(asked() - before, type > 0 ? 1 : 0);
        ASSERT_NE(w, nullptr) << Alerts(mtError).join('\n').toStdString();
        EXPECT_EQ(w->Document().IDOrg, main) << "the supplier found by the packet's storage";
        w->findChild<QAction *>("ActionSave")->trigger();
        EXPECT_EQ(receipts(), type + 1) << Alerts(mtError).join('\n').toStdString();
        CloseWindows();
        if (type == 0) {
            // The same packet a second time, and the user stops there: nothing is taken.
            FPort->PushAnswer(2);
            Receive(packets[0], storage);
            EXPECT_EQ(asked() - before, 1);
            EXPECT_EQ(receipts(), 1);
            CloseWindows();
        }
    }
    FDM.reset();
    const QString out = testdb::Isql(branch, QStringLiteral("set heading off;\n"
                                                            "select '#' || a.number_doc_orgs || '|' || a.date_doc_orgs || '|' || o.name "
                                                            "from in_invoices a join orgs o on o.id = a.id_orgs order by a.id;\n"));
    EXPECT_EQ(Marked(out), QStringList(6, QStringLiteral("#12 (А-7)|2024-03-05|Склад 1"))) << out.toStdString();
    const QStringList ids = Marked(testdb::Isql(branch, QStringLiteral("set heading off;\nselect '#' || id from in_invoices order by id;\n")));
    ASSERT_EQ(ids.size(), 6);
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        const QStringList got = Marked(testdb::Isql(branch, QStringLiteral("set heading off;\n") + kRows.arg("in_invoices_rows", "r.id_cards", "id_in_invoices", ids[type].mid(1))));
        EXPECT_EQ(got, sent);
    }
}

} // namespace
