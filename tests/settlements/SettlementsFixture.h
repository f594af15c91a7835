/*
 * Gives the settlement tests a connected data module on a test database, with known documents and
 * a fixed clock. SetUp first installs the process-wide settings (formats, UI port, user, time),
 * then connects the data module, and finally inserts the counterparties and documents whose IDs
 * the tests use. The helpers write rows with plain SQL, past the binding routines, so a test can
 * build any starting state and then compare the result as short texts from Joins and J. TearDown
 * releases the data module before it puts the shared settings back. A test that needs the
 * connections closed calls CloseDM, after which dm() is null.
 */
#pragma once
// A data module on a fresh database and a small set of settlements: counterparty A with the
// client contracts C1 (2024-01-10, 600) and C2 (2024-02-10, 700), a participant S of A in a
// service job of 2024-01-05 (200), and counterparty B; helpers to add payments and bindings.
#include "DM.h"

#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

// Test files give this class an alias of their own for TEST_F, which yields separate suite names
// over one fixture. Members added here are therefore visible to all those suites.
class SettlementsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        FPort = std::make_shared<TRecordingUiPort>();
        // The previous port is kept so that TearDown can reinstall it; FPort stays shared with the
        // program so that tests can read what was recorded.
        FPrev = SetUiPort(FPort);
        // The user and the database path are process-wide and are filled in before the data module
        // is created and connected.
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        // The fixed date lies after the fixture's documents and after the default payment date of
        // 1 March, so results don't depend on the day of the run.
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 10));
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        // The data module applies the workstation's date format; the tests read Russian texts.
        SetProcessFormatSettings(RussianFormatSettings());
        A = Org(QStringLiteral("A"));
        B = Org(QStringLiteral("B"));
        // A owes 200 + 600 + 700 = 1500 in all. By date the order is S, C1, C2, which is the order
        // the binding tests expect a payment to be spread in.
        C1 = Contract(true, A, 2024, 1, 10, Money(600));
        C2 = Contract(true, A, 2024, 2, 10, Money(700));
        S = Participant(A, 2024, 1, 5, Money(200));
    }
    void TearDown() override
    {
        // Resetting an empty pointer does nothing, so this also works after a test that has
        // already called CloseDM.
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        // The rounding mode is program-wide and one of the tests changes it; without this line the
        // change would leak into later tests.
        setDefaultRoundMode(0);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }
    TDM *dm() { return FDM.get(); }
    TRecordingUiPort &port() { return *FPort; }
    void CloseDM()
    {
        FDM.reset();
        CloseAll();
    }

    // Takes whole units. One unit is 10000 raw, so a sum with a fraction has to be made with
    // Currency::fromRaw.
    static Currency Money(int64_t units) { return Currency::fromInt(units); }
    Variant Exec(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, db()); }
    // Works only for statements that end in "returning id", as the returned value is read as the
    // new ID.
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }

    qint64 Org(const QString &name)
    {
        return Id(QStringLiteral("insert into orgs (name) values (:n) returning id"), {name});
    }
    // A client contract (incoming side pays it) or a supplier contract.
    qint64 Contract(bool client, qint64 org, int y, int m, int d, Currency sum)
    {
        // Contracts sit on the opposite side to the payments that settle them: a client contract
        // goes to out_orgs_contracts and is paid from in_payments.
        return Id(QStringLiteral("insert into %1_orgs_contracts (id_orgs, date_doc, summary) values (:o, :d, :s) returning id")
                      .arg(client ? QStringLiteral("out") : QStringLiteral("in")),
                  {org, Variant::fromDateTime(dt::EncodeDate(y, m, d)), sum});
    }
    // Each call creates a job of its own, so cancelling one participant's job doesn't touch
    // another's. A contract of 0 is stored as null, meaning the participant is under no contract.
    qint64 Participant(qint64 org, int y, int m, int d, Currency sum, qint64 contract = 0, bool cancelled = false)
    {
        const qint64 job = Id(QStringLiteral("insert into service_job_journal (date_doc, cancelled_dt) values (:d, :c) returning id"),
                              {Variant::fromDateTime(dt::EncodeDate(y, m, d)), cancelled ? Variant::fromDateTime(dt::EncodeDate(y, m, d)) : Variant::null()});
        return Id(QStringLiteral("insert into service_job_journal_cl (id_service_job_journal, id_orgs, id_out_orgs_contracts, summary)"
                                 " values (:j, :o, :c, :s) returning id"),
                  {job, org, contract ? Variant(contract) : Variant::null(), sum});
    }
    qint64 Payment(bool in, qint64 org, Currency sum, int y = 2024, int m = 3, int d = 1)
    {
        return Id(QStringLiteral("insert into %1_payments (id_orgs, summary, date_doc, type_doc) values (:o, :s, :d, 0) returning id")
                      .arg(in ? QStringLiteral("in") : QStringLiteral("out")),
                  {org, sum, Variant::fromDateTime(dt::EncodeDate(y, m, d))});
    }
    // Nothing here compares the sum with the payment or the contract, which lets a test bind more
    // than the payment holds, such as 900 on a payment of 600.
    qint64 Join(qint64 payment, qint64 contract, Currency sum)
    {
        return Id(QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :c, :s) returning id"),
                  {payment, contract, sum});
    }
    // The bindings of an incoming payment as "kind:document=raw sum" in ID order.
    QStringList Joins(qint64 payment, const QString &side = QStringLiteral("in"))
    {
        const QString q = side == QLatin1String("in") ? QStringLiteral("out") : QStringLiteral("in");
        // The outgoing query selects a typed null in place of the participant column, so both
        // sides return three columns and the loop below can read them alike.
        QString extra = side == QLatin1String("in") ? QStringLiteral("id_service_job_journal_cl") : QStringLiteral("cast(null as bigint)");
        const Variant rows = uib::UIBQueryValues2DDB(
            QStringLiteral("select id_%1_orgs_contracts, %2, summary from %3_payment_joins where id_%3_payments = :p order by id")
                .arg(q, extra, side),
            {payment}, db());
        QStringList out;
        // A result that is not an array is taken as no bindings and gives an empty list.
        if (!rows.isArray())
            return out;
        // The first index of the result is the column and the second the row, so the row count is
        // that of dimension 2.
        for (int r = 0; r < rows.count(2); ++r) {
            const bool contract = !rows.at(0, r).isNull();
            out << QStringLiteral("%1:%2=%3")
                       .arg(contract ? QStringLiteral("C") : QStringLiteral("S"))
                       .arg(contract ? rows.at(0, r).toInt64() : rows.at(1, r).toInt64())
                       .arg(rows.at(2, r).toCurrency().raw());
        }
        return out;
    }
    // Builds the same text as Joins, so lists can be compared directly. For document 5 and
    // Money(150) it is "C:5=1500000", the sum being raw.
    QString J(const char *kind, qint64 doc, Currency sum) const
    {
        return QStringLiteral("%1:%2=%3").arg(QLatin1String(kind)).arg(doc).arg(sum.raw());
    }

    // The texts of the alerts of one type shown so far.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Text;
        return r;
    }

    // These stay 0 until SetUp has inserted the rows.
    qint64 A = 0, B = 0, C1 = 0, C2 = 0, S = 0;

private:
    std::unique_ptr<TDM> FDM;
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
};
