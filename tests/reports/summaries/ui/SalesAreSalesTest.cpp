// Both statements of sales count the sales alone: a week with a sale, a transfer, a return to
// the supplier, a write-off and an inventory's shortage, on a database made for use (the reasons
// it brings) and on one made before (its reasons as that version made them and the ones the
// pharmacy added in the reasons book, every flag left at the column's default) once the
// program's upgrade has run. The windows are opened with no choice of reasons kept, as at a
// workstation's first use.
#include "../ReportsFixture.h"

#include "AppIniFile.h"
#include "BalancesStoragesUnit.h"
#include "CheckDatabaseVersionUnit.h"
#include "DM.h"
#include "DMQueries.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbScriptRunner.h"
#include "FormatSettings.h"
#include "OutSummaryGoodsDaysUnit.h"
#include "PrivateProgramFolder.h"
#include "Schema.h"
#include "TreeViewHelperRef.h"
#include "WorkScope.h"

#include <QLabel>
#include <QRadioButton>

namespace {

DateTime sasDay(int d) { return QDate(1899, 12, 30).daysTo(QDate(2024, 3, d)); }

// The reasons of a database made before: those its making wrote (no money flags given) and the
// transfer, write-off and shortage the pharmacy made itself, flags at the columns' defaults.
const char *const kOlderReasons[] = {
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Поступление от поставщика', 1, 0, 0, 0)",
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Реализация', 0, 1, 0, 0)",
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Розничная продажа', 0, 1, 1, 0)",
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Возврат поставщику', 0, 1, 0, 2)",
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Возврат от покупателя', 1, 0, 0, 2)",
    "insert into doc_reasons (name, is_in, is_out, is_cash_reason, invoice_type) values ('Розничный возврат', 1, 0, 1, 2)",
    "insert into doc_reasons (name, is_in, is_out, invoice_type) values ('Внутреннее перемещение', 1, 1, 1)",
    "insert into doc_reasons (name, is_out) values ('Списание', 1)",
    "insert into doc_reasons (name, is_out, invoice_type) values ('Недостача по инвентаризации', 1, 0)",
};

// The week at S1 from 4 March: ten units received from SUP at 50 (sale price 75); three sold to
// BUY at 80; two moved to S2, one returned to SUP, one written off and one found short, each at
// 75. The sales: 240.
struct SasIssue
{
    int day;
    const char *reason;
    const char *to; // the counterparty; empty: none
    int quantity;
    int price;
};
const SasIssue kWeek[] = {
    {5, "Реализация", "BUY", 3, 80},
    {6, "Внутреннее перемещение", "S2", 2, 75},
    {7, "Возврат поставщику", "SUP", 1, 50},
    {8, "Списание", "", 1, 75},
    {9, "Недостача по инвентаризации", "", 1, 75},
};

void sasWriteWeek(fb::Database *db)
{
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    auto id = [&](const char *sql, const fb::VarArr &values) { return fb::QueryValue(tr, QString::fromUtf8(sql), values).toInt64(); };
    auto reason = [&](const char *name) {
        return fb::QueryValue(tr, QStringLiteral("select id from doc_reasons where name = ?"), {Variant(QString::fromUtf8(name))}).toInt64();
    };
    QHash<QString, qint64> orgs;
    for (const char *o : {"S1", "S2", "SUP", "BUY"}) {
        const QString name = QString::fromLatin1(o);
        const char *flag = name.startsWith(QLatin1Char('S')) && name != QLatin1String("SUP") ? "is_storage"
                           : name == QLatin1String("SUP")                                    ? "is_in_orgs"
                                                                                             : "is_out_orgs";
        orgs.insert(name, fb::QueryValue(tr, QStringLiteral("insert into orgs (code, name, %1) values (:c, :n, 1) returning id").arg(QLatin1String(flag)),
                                         {Variant(name), Variant(QStringLiteral("Орг ") + name)})
                              .toInt64());
    }
    const qint64 goods = id("insert into goods (code, name, nds) values ('G', 'Товар', 0) returning id", {});
    const qint64 in = id("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, id_doc_reasons, summary_price, "
                         "summary_price_out, doc_status) values (1, :d, :d, :s, :o, :r, 500, 750, 1) returning id",
                         {Variant::fromDateTime(sasDay(4)), Variant(orgs[QStringLiteral("S1")]),
                          Variant(orgs[QStringLiteral("SUP")]), Variant(reason("Поступление от поставщика"))});
    const qint64 card = id("insert into cards (id_goods) values (:g) returning id", {Variant(goods)});
    const qint64 row = id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, "
                          "nds, nds_out, summary_price, summary_nds) values (:h, :g, :c, 10, 1, 50, 75, 0, 0, 500, 0) returning id",
                          {Variant(in), Variant(goods), Variant(card)});
    fb::QueryValue(tr, QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {Variant(row), Variant(card)});
    int number = 1;
    for (const SasIssue &s : kWeek) {
        const qint64 out = id("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, id_doc_reasons, "
                              "summary_price, doc_status) values (:n, :d, :d, :s, :o, :r, :sp, 1) returning id",
                              {Variant(++number), Variant::fromDateTime(sasDay(s.day)),
                               Variant(orgs[QStringLiteral("S1")]), *s.to ? Variant(orgs[QString::fromLatin1(s.to)]) : Variant::null(),
                               Variant(reason(s.reason)), Variant(Currency::fromInt(s.quantity * s.price))});
        id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds, summary_price, "
           "summary_nds) values (:h, :r, :g, :q, 1, :p, 0, :sp, 0) returning id",
           {Variant(out), Variant(row), Variant(goods), Variant(s.quantity), Variant(Currency::fromInt(s.price)),
            Variant(Currency::fromInt(s.quantity * s.price))});
    }
    fb::QueryValue(tr, QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {});
    scope.Commit();
}

// The label's number without grouping blanks.
QString sasNumber(QLabel *l)
{
    QString t = l->text();
    t.remove(QChar(0xA0)).remove(QLatin1Char(' '));
    return t;
}

} // namespace

class summaries_ui_SalesAreSales : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
    }
    void TearDown() override
    {
        FDM.reset();
        ReportsTest::TearDown();
    }

    // A database for use, or one made before and brought up by the program's upgrade.
    QString database(bool older)
    {
        const QString path = testdb::FreshCopy();
        auto db = testdb::Attach(path);
        if (!older) {
            fb::ScriptRunner runner(db.get());
            for (const schema::Script &s : schema::FirstUseScripts())
                runner.Run(s.Text, s.Name);
        } else {
            {
                fb::WorkScope scope(db.get(), true);
                for (const char *sql : kOlderReasons)
                    fb::QueryValue(scope.transaction(), QString::fromUtf8(sql), {});
                fb::QueryValue(scope.transaction(), QStringLiteral("update db_vars set db_version = 732"), {});
                scope.Commit();
            }
            std::vector<TUpdateScript> scripts;
            for (const TUpdateScript &s : ResourceUpdateScripts())
                if (s.Version > 732)
                    scripts.push_back(s);
            const TUpgradeOutcome run = UpgradeDatabaseScripts(db.get(), scripts);
            EXPECT_EQ(run.Failed, 0) << run.Error.toStdString();
        }
        sasWriteWeek(db.get());
        db->Detach();
        return path;
    }
    // The program's data module on path, as the windows find it.
    void program(const QString &path)
    {
        FDM.reset();
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path);
        auto dm = std::make_unique<TDM>();
        dm->Connect(false);
        FDM = std::move(dm);
        SetProcessFormatSettings(RussianFormatSettings());
    }
    qint64 reasonID(const char *name)
    {
        return DMQueryValue(QStringLiteral("select id from doc_reasons where name = ?"), {Variant(QString::fromUtf8(name))}).toInt64();
    }
};

TEST_F(summaries_ui_SalesAreSales, BothStatementsOfSalesCountTheSalesAlone)
{
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "a database made before, upgraded" : "a database made for use");
        program(database(older));
        {
            TBalancesStoragesForm f;
            // Every outgoing reason is offered, the transfer's too; the sales are checked.
            for (const SasIssue &s : kWeek) {
                TTreeNode *n = f.FOutDocReasons->FindNode(reasonID(s.reason), false);
                ASSERT_NE(n, nullptr) << s.reason;
                EXPECT_EQ(n->CheckState == csCheckedNormal, qstrcmp(s.to, "BUY") == 0) << s.reason;
            }
            f.EditDate->SetDate(sasDay(10));
            f.CheckRSDate->setChecked(true);
            f.EditRSDate->SetDate(sasDay(1));
            f.Open(true);
            ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(sasNumber(f.LabOutInvSummaryOut), QStringLiteral("240,00"));
            EXPECT_EQ(sasNumber(f.LabOutInvQuantity), QStringLiteral("3"));
            f.NotSave = true;
        }
        {
            TOutSummaryGoodsDaysForm f;
            f.EditMinDate->SetDate(sasDay(1));
            f.EditMaxDate->SetDate(sasDay(10));
            f.Open(true);
            ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(sasNumber(f.LabSummaryOut), QStringLiteral("240,00"));
            EXPECT_EQ(f.ResultDataSet()->RecordCount(), 1);
            f.NotSave = true;
        }
    }
}
