// Row fields that copy stored columns take the longest value their column holds: a lot received
// under a reason of three letters goes onto an outgoing invoice and is saved; every text field
// the invoices' lot and goods statements fill is as long as its column; a lot whose every copied
// column is full crosses into an outgoing invoice, the incoming invoice generated from a
// transfer of it, and its own receipt opened again, each field equal to what is stored.
#include "CopiedColumns.h"
#include "StockService.h"
#include "InInvoiceDocument.h"
#include "OutInvoiceFixture.h"
#include "OutInvoiceSaver.h"
#include "QStringPrinter.h"
#include "TransferGeneration.h"

#include <gtest/gtest.h>

namespace {

const QStringList kInSuffixes = {QStringLiteral("_CARDS"), QStringLiteral("_IIR"), QStringLiteral("_II")};

class outgoing_CopiedFields : public OutInvoiceTest
{
protected:
    std::unique_ptr<InInvoiceDocument> Incoming()
    {
        auto in = std::make_unique<InInvoiceDocument>(FDM.get());
        in->NoDialog = true;
        in->IDStorage = S1;
        return in;
    }
    // A new outgoing invoice of storage S1 under the reason.
    bool New(qint64 reason, qint64 org = 0)
    {
        Doc().NoDialog = true;
        Doc().IDStorage = S1;
        Doc().IDDocReason = reason;
        Doc().IDOrg = org;
        return Doc().NewInvoice();
    }
    bool Save()
    {
        OutInvoiceSaver saver(Doc());
        return saver.SaveInvoice();
    }
    // Every text column of the statement equals the field it is copied into, on the current row.
    void ExpectCopied(const DataSet &rows, const QString &sql, qint64 id, const QStringList &suffixes = {})
    {
        const auto stored = doctools::NamedRows(db(), sql, {Variant(id)});
        ASSERT_EQ(stored.size(), 1u);
        for (const copied::TextColumn &c : copied::StoredTextColumns(db(), sql)) {
            Field *f = copied::TargetField(rows, c.Alias, suffixes);
            if (!f || f->Kind() != fkData)
                continue;
            SCOPED_TRACE(c.Alias.toStdString());
            const Variant v = stored[0].value(c.Alias);
            EXPECT_EQ(f->AsString(), v.isNullOrEmpty() ? QString() : v.toString());
        }
    }
};

TEST_F(outgoing_CopiedFields, ALotReceivedUnderAThreeLetterReasonIsSold)
{
    const qint64 reason = Id("insert into doc_reasons (code, name, invoice_type, is_in) values ('ПРХ', 'Приход', 0, 1) returning id");
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (7, '2024-03-02', :s, :r, 1) returning id",
                         {S1, reason});
    const qint64 lot = Lot(in, G1, 3, 10, 12, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    ASSERT_TRUE(New(R01));
    Doc().AddRow(lot, RationalInit(2), Currency::fromDouble(12), false);
    EXPECT_EQ(F("CODE_DOC_REASONS_IN")->AsString(), QStringLiteral("ПРХ"));
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select sum(quantity) from out_invoices_rows where id_in_invoices_rows = :l", {lot}).toInt64(), 2);
}

TEST_F(outgoing_CopiedFields, EveryTextFieldIsAsLongAsTheColumnItCopies)
{
    ASSERT_TRUE(New(R01));
    auto in = Incoming();
    ASSERT_TRUE(in->NewInvoice());
    struct Case
    {
        const char *name;
        const DataSet &rows;
        QString sql;
        QStringList suffixes;
    };
    const Case cases[] = {
        {"outgoing invoice: lot", Doc().TaThis, Doc().LotStatementSQL(), {}},
        {"incoming invoice: lot", in->TaThis, in->LotStatementSQL(), kInSuffixes},
        {"incoming invoice: goods", in->TaThis, in->GoodsStatementSQL(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto columns = copied::StoredTextColumns(db(), c.sql);
        EXPECT_FALSE(columns.empty());
        EXPECT_EQ(copied::ShortFields(c.rows, columns, c.suffixes).join(QStringLiteral("; ")).toStdString(), "");
    }
}

TEST_F(outgoing_CopiedFields, TheLongestStoredValuesCrossIntoEveryDocument)
{
    ASSERT_TRUE(New(R01));
    {
        auto in = Incoming();
        ASSERT_TRUE(in->NewInvoice());
        auto columns = copied::StoredTextColumns(db(), Doc().LotStatementSQL());
        for (auto &c : copied::StoredTextColumns(db(), in->LotStatementSQL()))
            columns.push_back(c);
        // Storages, buyers and reasons keep their names: only the lot's own columns are filled.
        // The lot's grade is text in the table but a number in the rows: it keeps its value.
        std::erase_if(columns, [](const copied::TextColumn &c) {
            return c.Relation == QLatin1String("ORGS") || c.Relation == QLatin1String("IN_INVOICES_ROWS")
                   || c.Name == QLatin1String("GRADE");
        });
        copied::FillLongest(db(), columns);
        in->CloseInvoice(true);
    }
    ASSERT_TRUE(Doc().CloseInvoice(true));
    doc.reset();
    // A transfer of the lot to another storage: the outgoing invoice, then the receipt
    // generated from it.
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    ASSERT_TRUE(New(R03, s2));
    Doc().AddRow(L1, RationalInit(2), Currency::fromDouble(12), false);
    ExpectCopied(Doc().TaThis, Doc().LotStatementSQL(), L1);
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    const qint64 out = Doc().ActiveID();
    doc.reset();
    Doc().OpenInvoice(out, 0);
    ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    ExpectCopied(Doc().TaThis, Doc().LotStatementSQL(), L1);

    std::vector<std::unique_ptr<InInvoiceDocument>> targets;
    TTransferGeneration gen(Doc());
    gen.CreateTarget = [&] {
        targets.push_back(Incoming());
        return targets.back().get();
    };
    gen.SaveTarget = [](InInvoiceDocument &d) { return d.SaveInvoice(); };
    gen.CloseTarget = [](InInvoiceDocument &) {};
    gen.ShowTarget = [](InInvoiceDocument &) {};
    ASSERT_TRUE(gen.Run(false));
    InInvoiceDocument &t = *gen.Target();
    ASSERT_EQ(t.TaThis.RecordCount(), 1);
    ASSERT_TRUE(t.SaveInvoice()) << t.MSGResult.toStdString();
    const qint64 received = Value("select id from in_invoices_rows where id_in_invoices = :i", {t.ActiveID()}).toInt64();
    ASSERT_NE(received, 0);
    EXPECT_EQ(Value("select id_cards from in_invoices_rows where id = :r", {received}).toInt64(),
              Value("select id_cards from in_invoices_rows where id = :r", {L1}).toInt64());

    // The lot's own receipt and the generated one, opened again.
    for (qint64 lot : {L1, received}) {
        SCOPED_TRACE(lot);
        auto in = Incoming();
        in->OpenInvoice(Value("select id_in_invoices from in_invoices_rows where id = :r", {lot}).toInt64(), lot);
        ASSERT_TRUE(in->TaThis.Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(in->TaThis.Locate(QStringLiteral("ID"), Variant(lot)));
        ExpectCopied(in->TaThis, in->LotStatementSQL(), lot, kInSuffixes);
    }
}

} // namespace
