// The search of a scanned code among the marks of a storage while the HTTP client is on: the
// candidates come from this workstation's database, each candidate's state from the serving
// workstation (its database is arranged differently, so an answer read locally shows), the
// balance for "only ready" from here again. And the check whether a code was already sold from
// a storage, which always reads this workstation's outgoing marks.
#include "HttpServiceFixture.h"
#include "MarkService.h"

#include "MDLPMarkCodes.h"
#include "MarkStatus.h"

namespace {

const QString PackGS = QString(QChar(29));
// A drug pack's code: GTIN 04607654321098, a 13-character serial, the check key and signature.
QString PackCode(const QString &serial, bool separators = true)
{
    const QString sep = separators ? PackGS : QString();
    return QStringLiteral("010460765432109821") + serial + sep + QStringLiteral("91EE06") + sep + QStringLiteral("92DGVZDA==");
}
QString PackSgtin(const QString &serial) { return QStringLiteral("04607654321098") + serial; }

class core_MarkFind : public core_HttpService
{
protected:
    void SetUp() override
    {
        core_HttpService::SetUp();
        SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
    }
    void TearDown() override
    {
        SetMarkSGTINDecoder({});
        core_HttpService::TearDown();
    }

    // The same documents in both databases, so that lots have equal IDs on both sides.
    struct Lots
    {
        qint64 storage = 0, otherStorage = 0;
        std::map<std::string, qint64> lot;
    };
    Lots arrange(fb::Database *d)
    {
        Lots l;
        l.storage = Id(d, "insert into orgs (name, is_storage) values ('Аптека', 1) returning id");
        l.otherStorage = Id(d, "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
        // Every invoice has a reason: the switched-off ones are left out by "not in".
        const qint64 receipt = Id(d, "insert into doc_reasons (code, name) values ('ПРИХ', 'Приход') returning id");
        const qint64 off = Id(d, "insert into doc_reasons (code, name) values ('ЗАПР', 'Запрещенное') returning id");
        const qint64 goods = Id(d, "insert into goods (code, name) values ('1', 'Препарат') returning id");
        auto lot = [&](const char *name, qint64 storage, bool shipped, qint64 reason) {
            const qint64 in = Id(d,
                                 "insert into in_invoices (date_doc, date_shipping, id_storage, id_doc_reasons) values "
                                 "('2024-03-01', iif(:sh = 1, date '2024-03-02', null), :s, :r) returning id",
                                 {qint64(shipped ? 1 : 0), storage, reason});
            l.lot[name] = Id(d, "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) "
                                "values (:i, :g, 5, 1) returning id",
                             {in, goods});
        };
        lot("empty", l.storage, true, receipt);
        lot("stocked", l.storage, true, receipt);
        lot("stocked 2", l.storage, true, receipt);
        lot("empty 2", l.storage, true, receipt);
        lot("far", l.otherStorage, true, receipt);
        lot("not shipped", l.storage, false, receipt);
        lot("switched off", l.storage, true, off);
        lot("sold here", l.storage, true, receipt);
        lot("half there", l.storage, true, receipt);
        return l;
    }
    static void InMark(fb::Database *d, qint64 lot, const QString &barcode, const QString &sgtin)
    {
        Exec(d, "insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin) values (:r, :b, :s)",
             {lot, barcode, sgtin.isEmpty() ? Variant::null() : Variant(sgtin)});
    }
    // One outgoing row of the lot in a new invoice of the storage, carrying the code.
    static void OutMark(fb::Database *d, qint64 storage, qint64 lot, const QString &barcode, qint64 num, int dnmr)
    {
        const qint64 out = Id(d, "insert into out_invoices (date_doc, id_storage) values ('2024-03-05', :s) returning id", {storage});
        const qint64 row = Id(d, "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) "
                                 "values (:o, :l, 1, 1) returning id",
                              {out, lot});
        Exec(d, "insert into out_invoices_marks (id_out_invoices_rows, barcode, quantity, quantity_dnmr) values (:r, :b, :q, :n)",
             {row, barcode, num, qint64(dnmr)});
    }
    static void Balance(fb::Database *d, qint64 lot, qint64 balance)
    {
        Exec(d, "update or insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr, balance_isnot0) "
                "values (:r, :b, 1, iif(:b2 = 0, 0, 1)) matching (id_in_invoices_rows)",
             {lot, balance, balance});
    }
    static qint64 MarkOf(fb::Database *d, qint64 lot)
    {
        return Value(d, "select id from in_invoices_marks where id_in_invoices_rows = :r", {lot}).toInt64();
    }
};

TEST_F(core_MarkFind, CandidatesHereStatesFromTheServingWorkstation)
{
    const Lots here = arrange(db());
    const Lots there = arrange(server.get());
    ASSERT_EQ(here.lot, there.lot);
    const auto &lot = here.lot;
    client->Ini()->SetDisabledPROsnov(QStringLiteral("ЗАПР"));

    // Code A: in a lot with no balance left here and in a stocked one; both ready everywhere.
    // Code B: the same, in the opposite order of the lots.
    // Code C: only in lots the search must not take (another storage, not shipped in, a
    // switched-off reason); the serving side would call each of them ready.
    // Code D: unsold here, half sold and wholly sold there.
    const QString a = PackCode(QStringLiteral("SERIAL000000A")), b = PackCode(QStringLiteral("SERIAL000000B"));
    const QString c = PackCode(QStringLiteral("SERIAL000000C")), dd = PackCode(QStringLiteral("SERIAL000000D"));
    const QString e = PackCode(QStringLiteral("SERIAL000000E"));
    for (fb::Database *d : {db(), server.get()}) {
        InMark(d, lot.at("empty"), a, PackSgtin(QStringLiteral("SERIAL000000A")));
        InMark(d, lot.at("stocked"), a, PackSgtin(QStringLiteral("SERIAL000000A")));
        InMark(d, lot.at("stocked 2"), b, PackSgtin(QStringLiteral("SERIAL000000B")));
        InMark(d, lot.at("empty 2"), b, PackSgtin(QStringLiteral("SERIAL000000B")));
        for (const char *name : {"far", "not shipped", "switched off"})
            InMark(d, lot.at(name), c, PackSgtin(QStringLiteral("SERIAL000000C")));
        // Stored without its SGTIN: found by the text of the code alone.
        InMark(d, lot.at("half there"), dd, QString());
        InMark(d, lot.at("sold here"), e, PackSgtin(QStringLiteral("SERIAL000000E")));
    }
    for (const char *name : {"stocked", "stocked 2", "half there", "sold here"})
        Balance(db(), lot.at(name), 5);
    for (const char *name : {"empty", "empty 2"})
        Balance(db(), lot.at(name), 0);
    // The serving side: code D half sold from its lot; code E sold out there, untouched here.
    OutMark(server.get(), there.storage, lot.at("half there"), dd, 1, 2);
    OutMark(server.get(), there.storage, lot.at("sold here"), e, 1, 1);

    app()->SetHTTPClientActive(true);
    app()->SetHTTPClientCanUseDirectAccess(false);
    struct Case
    {
        const char *what;
        QString code;
        bool onlyReady;
        const char *wantLot; // "" = none found
        TMarkStatusType want;
        double quantityOut;
    };
    const Case cases[] = {
        {"only ready skips the lot without balance", a, true, "stocked", mrsReady, 0},
        {"only ready, the lots the other way round", b, true, "stocked 2", mrsReady, 0},
        {"another storage, not shipped in, a switched-off reason", c, false, "", mrsNotFound, 0},
        {"half sold there, with separators removed", PackCode(QStringLiteral("SERIAL000000D"), false), false, "half there",
         mrsReadyPartial, 0.5},
        {"half sold there, only ready", dd, true, "half there", mrsReadyPartial, 0.5},
        {"sold out there is an answer without only ready", e, false, "sold here", mrsIsOut, 1},
        {"sold out there is no answer with only ready", e, true, "", mrsNotFound, 0},
        {"unknown code", PackCode(QStringLiteral("SERIAL000000Z")), false, "", mrsNotFound, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const TMarkStatus s = client->Marks().MarkFind(here.storage, k.code, k.onlyReady, mtMark);
        const qint64 want = *k.wantLot ? lot.at(k.wantLot) : 0;
        EXPECT_EQ(s.ID_ROW, want);
        EXPECT_EQ(s.Status, k.want);
        EXPECT_EQ(s.ID_MARK, want ? MarkOf(server.get(), want) : 0);
        EXPECT_EQ(RationalToDouble(s.QUANTITY_OUT), k.quantityOut);
    }
    // Nothing to look for: no storage, no code.
    EXPECT_EQ(client->Marks().MarkFind(0, a, false, mtMark).Status, mrsNotFound);
    EXPECT_EQ(client->Marks().MarkFind(here.storage, QString(), false, mtMark).Status, mrsNotFound);
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();

    // The serving workstation is gone: each candidate's request fails with the alert, and
    // without direct access nothing is found.
    service->Stop();
    port->Clear();
    EXPECT_EQ(client->Marks().MarkFind(here.storage, dd, false, mtMark).Status, mrsNotFound);
    const QStringList alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alerts.front().startsWith(QStringLiteral("Запрос серверу|Ошибка в HttpClientQueryData: "))) << alerts.front().toStdString();
    // With direct access the local state follows: code D is unsold here.
    app()->SetHTTPClientCanUseDirectAccess(true);
    const TMarkStatus local = client->Marks().MarkFind(here.storage, dd, false, mtMark);
    EXPECT_EQ(local.ID_ROW, lot.at("half there"));
    EXPECT_EQ(local.Status, mrsReady);
    EXPECT_EQ(local.ID_MARK, MarkOf(db(), lot.at("half there")));
}

TEST_F(core_MarkFind, SoldFromTheStorageReadsThisWorkstation)
{
    const Lots here = arrange(db());
    const Lots there = arrange(server.get());
    ASSERT_EQ(here.lot, there.lot);
    const QString sold = PackCode(QStringLiteral("SERIAL0000SOLD"));
    const QString soldThere = PackCode(QStringLiteral("SERIAL000THERE"));
    OutMark(db(), here.storage, here.lot.at("stocked"), sold, 1, 1);
    OutMark(server.get(), there.storage, there.lot.at("stocked"), soldThere, 1, 1);
    app()->SetHTTPClientActive(true);
    struct Case
    {
        const char *what;
        qint64 storage;
        QString code;
        bool want;
    };
    const Case cases[] = {
        {"as scanned", here.storage, sold, true},
        {"without separators and in lower case", here.storage, PackCode(QStringLiteral("SERIAL0000SOLD"), false).toLower(), true},
        {"another storage", here.otherStorage, sold, false},
        {"sold only on the serving workstation", here.storage, soldThere, false},
        {"empty code", here.storage, QString(), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(client->Marks().MarkFindInOutInvoices(k.storage, k.code), k.want);
    }
    EXPECT_TRUE(Alerts().isEmpty()) << Alerts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
