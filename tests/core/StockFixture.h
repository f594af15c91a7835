/*
 * Gives stock and price tests a live data module over a test database, with a movable clock and a
 * recorder in place of the user interface. Rows are written through a second attachment, db(), and
 * reach the module through the database. A test usually builds them from the outside in:
 * organisation and goods first, then an invoice, then its rows, passing on the ids that the
 * helpers return.
 */
#pragma once
// A data module connected to a fresh database with the clock fixed at 2024-03-10 (a Sunday),
// and short helpers that write the rows the stock and price lookups read.
#include "DM.h"

#include "DateTime.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

class StockTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The recorder goes in before the module is created, so alerts raised while connecting are
        // caught as well. The port it replaces is kept for TearDown.
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        // The clock is set before the module exists, so creation and connection already run at
        // 2024-03-10 00:00.
        SetTime(0, 0);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
    }
    void TearDown() override
    {
        // The module goes first, while the user data and the port it has worked with are still in
        // place.
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        // The rounding mode outlives the fixture object, so it is put back in case a test changed
        // it.
        setDefaultRoundMode(0);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }
    TDM *dm() { return FDM.get(); }
    // Closes the module and every attachment (before isql-fb reads the file).
    void CloseDM()
    {
        // From here dm() returns null. The reset in TearDown then finds an empty pointer and does
        // nothing.
        FDM.reset();
        CloseAll();
    }

    static DateTime Today() { return dt::EncodeDate(2024, 3, 10); }
    // The date stays put and only the time of day moves: SetTime(14, 30) makes it 2024-03-10
    // 14:30.
    static void SetTime(int h, int m) { dt::SetNowForTests(Today() + dt::EncodeTime(h, m, 0, 0)); }

    // One statement in a transaction of its own on another attachment; RETURNING gives the ID.
    Variant Exec(const QString &sql, const fb::VarArr &params = {})
    {
        return uib::UIBExecSQL(sql, params, db());
    }
    // The statement must end in a RETURNING clause for the result to be an id.
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }

    // A parent of 0 means none and is stored as NULL. The category, reason and card arguments
    // below follow the same convention.
    qint64 Org(qint64 parent = 0, bool storage = true)
    {
        return Id(QStringLiteral("insert into orgs (name, id_parent_org, is_storage) values ('o', :p, :s) returning id"),
                  {parent ? Variant(parent) : Variant::null(), storage ? 1 : 0});
    }
    qint64 Goods(const QString &code = QStringLiteral("0123"))
    {
        return Id(QStringLiteral("insert into goods (code, name) values (:c, 'g') returning id"), {code});
    }
    qint64 Group(const QString &code, qint64 cat = 0)
    {
        return Id(QStringLiteral("insert into goods_groups (code, name, id_goods_groups_cat) values (:c, 'gr', :cat) returning id"),
                  {code, cat ? Variant(cat) : Variant::null()});
    }
    qint64 Category() { return Id(QStringLiteral("insert into goods_groups_cat (name) values ('c') returning id")); }
    void Link(qint64 goods, qint64 group)
    {
        Exec(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)"), {goods, group});
    }
    qint64 InInvoice(qint64 storage, DateTime date, qint64 reason = 0)
    {
        return Id(QStringLiteral("insert into in_invoices (date_doc, id_storage, id_doc_reasons) values (:d, :s, :r) returning id"),
                  {Variant::fromDateTime(date), storage, reason ? Variant(reason) : Variant::null()});
    }
    qint64 Card(qint64 goods, const QString &seria = QString(), const QString &barcode = QString())
    {
        return Id(QStringLiteral("insert into cards (id_goods, seria, barcode) values (:g, :s, :b) returning id"),
                  {goods, seria, barcode});
    }
    qint64 InRow(qint64 invoice, qint64 goods, qint64 qty, qint64 card = 0, double summary = 0)
    {
        // The denominator is fixed at 1, so qty counts whole units: 10 is stored as 10/1.
        return Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                 "summary_price) values (:i, :g, :c, :q, 1, :s) returning id"),
                  {invoice, goods, card ? Variant(card) : Variant::null(), qty, summary});
    }
    qint64 OutInvoice(qint64 storage, DateTime date)
    {
        return Id(QStringLiteral("insert into out_invoices (date_doc, id_storage) values (:d, :s) returning id"),
                  {Variant::fromDateTime(date), storage});
    }
    qint64 OutRow(qint64 invoice, qint64 lot, qint64 num, int dnmr)
    {
        // The quantity is a fraction: num 1 with dnmr 3 takes a third of a unit from the lot.
        return Id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) "
                                 "values (:i, :l, :q, :d) returning id"),
                  {invoice, lot, num, dnmr});
    }
    // "Header|Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
};

// The fields are printed as they stand, without reducing, so a comparison also checks the
// denominator: 2/4 does not read as 1/2.
inline QString RatText(TRational r) { return QString::number(r.Numerator) + QLatin1Char('/') + QString::number(r.Denominator); }
