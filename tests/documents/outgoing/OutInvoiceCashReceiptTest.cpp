// The outgoing invoice's cash receipt through a stand-in register script port: the refusals,
// the payment kind and department by the cash desk's default reasons, the variables the script
// gets and the fiscal numbers it returns.
#include "CashScriptPort.h"
#include "OutInvoiceCashReceipt.h"
#include "OutInvoiceFixture.h"
#include "ServiceRegistry.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A register script that records its variables; CASH_Execute returns numbers made of them.
class StandInCashScript : public ICashScriptPort
{
public:
    // The tests flip these flags to provoke one refusal at a time; as they stand, the script is
    // ready to run.
    bool Named = true, HasExecute = true, Fails = false;
    // Holds the last value set under each name, so a second run on the same port overwrites what
    // the first one left.
    std::map<QString, Variant> Vars;
    int Runs = 0;
    bool HasScript() override { return Named; }
    bool HasFunction(const QString &Name) override { return HasExecute && Name == QLatin1String("CASH_Execute"); }
    Variant Device() override { return Variant(QStringLiteral("device")); }
    void SetVariable(const QString &Name, const QString &, const Variant &Value) override { Vars[Name] = Value; }
    // Only a marker is kept, not the pointer, so nothing here depends on how long the data set
    // lives.
    void SetDataSet(const QString &Name, DataSet *) override { Vars[Name] = Variant(QStringLiteral("dataset")); }
    void Evaluate(const QString &) override
    {
        // Throws before the count goes up, so Runs counts only the evaluations that succeeded.
        if (Fails)
            throw Exception(QStringLiteral("нет связи с ККМ"));
        ++Runs;
    }
    // Echoes the variables back, so the returned numbers prove what the script was given: close
    // type 1 and section 3 come back as SN-1 and session 3. Any other name gives 77.
    QString VariableText(const QString &Name) override
    {
        if (Name == QLatin1String("ResultSerialNumber"))
            return QStringLiteral("SN-") + Vars[QStringLiteral("DOC_TYPE_CLOSE")].toString();
        if (Name == QLatin1String("ResultSessionNumber"))
            return Vars[QStringLiteral("CurrentSection")].toString();
        return QStringLiteral("77");
    }
};

} // namespace

class outgoing_CashReceipt : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        Reset();
        // 130 before the discount against the total of 120 gives the discount of 10 checked later.
        // The spaces around the e-mail are there to be trimmed.
        Receipt.SummaryBeforeDiscount = Currency::fromInt(130);
        Receipt.ReasonID = R01;
        Receipt.ClientName = QStringLiteral("Покупатель 1");
        Receipt.Email = QStringLiteral(" a@b.ru ");
    }
    // A fresh stand-in registered and the receipt's total back to 120.
    void Reset()
    {
        // A new object brings back the flags, the variables and the run count together. It is
        // registered again because one refusal case unregisters the port.
        Port = std::make_shared<StandInCashScript>();
        ServiceRegistry::instance().Register<ICashScriptPort>(Port);
        Receipt.Summary = Currency::fromInt(120);
    }
    void TearDown() override
    {
        ServiceRegistry::instance().Unregister<ICashScriptPort>();
        // Department settings belong to the application, so each one a test wrote is set to 0
        // here. A key recorded several times is simply written again.
        for (const auto &[k, s] : FOtdel)
            GetAppIniFile()->SetOtdelValue(k, s, 0);
        OutInvoiceTest::TearDown();
    }
    // Tests set departments through this method, not directly, so that TearDown knows which keys
    // to clear.
    void Otdel(const QString &k, const QString &s, int v)
    {
        GetAppIniFile()->SetOtdelValue(k, s, v);
        FOtdel.push_back({k, s});
    }
public:
    // Public because the case lambdas reach these through a reference to the fixture class, which
    // C++ does not allow for protected members from within a test's derived class.
    std::shared_ptr<StandInCashScript> Port;
    TOutCashReceipt Receipt;

protected:
    std::vector<std::pair<QString, QString>> FOtdel;
};

TEST_F(outgoing_CashReceipt, RefusalsLeaveNoNumbers)
{
    // Each case breaks one condition and leaves the rest in order, so the warning can come only
    // from that condition.
    const struct
    {
        const char *what;
        std::function<void(outgoing_CashReceipt &)> set;
        const char *warning;
    } cases[] = {
        {"zero total", [](outgoing_CashReceipt &t) { t.Receipt.Summary = Currency(); },
         "Попытка сохранить пустой чек с нулевой суммой. Операция невозможна."},
        {"no script named", [](outgoing_CashReceipt &t) { t.Port->Named = false; }, "Не указан скрипт для работы с кассой"},
        {"no port", [](outgoing_CashReceipt &) { ServiceRegistry::instance().Unregister<ICashScriptPort>(); },
         "Не указан скрипт для работы с кассой"},
        {"no CASH_Execute", [](outgoing_CashReceipt &t) { t.Port->HasExecute = false; },
         "Функция пробития чека CASH_Execute не прописана в скрипте, работающем с кассой"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases expect the same warning, so an alert left from the case before could pass for
        // the new one.
        FPort->Clear();
        c.set(*this);
        EXPECT_FALSE(PrintOutInvoiceCash(Receipt, false).has_value());
        EXPECT_TRUE(Shown(mtWarning, QString::fromUtf8(c.warning)));
        EXPECT_EQ(Port->Runs, 0);
        Reset();
    }
    Port->Fails = true;
    // The script's exception does not reach the caller: it becomes an error alert carrying its
    // text, and no numbers are returned.
    EXPECT_FALSE(PrintOutInvoiceCash(Receipt, false).has_value());
    EXPECT_TRUE(Alerts(mtError).contains(QStringLiteral("Ошибка исполнения скрипта работы с кассой|нет связи с ККМ")));
    // Asked and refused: nothing runs.
    Port->Fails = false;
    // The second argument asks for confirmation first; the queued answer 2 declines it.
    FPort->PushAnswer(2);
    EXPECT_FALSE(PrintOutInvoiceCash(Receipt, true).has_value());
    EXPECT_EQ(Port->Runs, 0);
}

TEST_F(outgoing_CashReceipt, KindAndDepartmentByTheDefaultReasonsAndTheNumbersBack)
{
    TMyDBIniFile &db = *FDM->Ini();
    // Reasons and the default discount are kept in the database settings, departments in the
    // application's. The close type needs only the former, the section both.
    db.SetDefaultOsnov(QStringLiteral("Pension"), QStringLiteral("BN"), R02);
    db.SetDefaultOsnov(QStringLiteral("BN1"), QString(), R03);
    db.SetProcentByKey(QStringLiteral("DefaultSk"), QString(), 5);
    Otdel(QStringLiteral("Default"), QString(), 2);
    Otdel(QStringLiteral("defaultSk"), QString(), 4);
    const struct
    {
        qint64 reason;
        double discount;
        int otdelPensionBN, close, section;
    } cases[] = {
        {R02, 0, 3, 1, 3},  // the Pension cashless reason with its department
        {R02, 0, 0, 1, 2},  // … without it: the default department
        {R03, 0, 0, 2, 2},  // the default second cashless reason (kept under "BN1")
        {R04, 5, 0, 0, 4},  // no default reason, the default discount: the discount department
        {R04, -5, 0, 0, 4}, // its absolute value counts
        {R04, 3, 0, 0, 2},  // another discount: the default department
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // Written before each check, as the section is read from the settings at the time of the
        // call. A department of 0 counts as not set, so R02 falls from 3 to the default 2 while
        // its close type stays 1.
        Otdel(QStringLiteral("Pension"), QStringLiteral("BN"), c.otdelPensionBN);
        EXPECT_EQ(GetCloseTypeByReason(db, c.reason), c.close);
        EXPECT_EQ(GetCashSectionByReason(db, *GetAppIniFile(), c.reason, c.discount), c.section);
    }
    // The last case left this department at 0; with 3 back, the session number below shows that
    // the section reached the script.
    Otdel(QStringLiteral("Pension"), QStringLiteral("BN"), 3);
    Receipt.ReasonID = R02;
    const auto numbers = PrintOutInvoiceCash(Receipt, false);
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->SerialNumber, QStringLiteral("SN-1"));
    EXPECT_EQ(numbers->Session, QStringLiteral("3"));
    EXPECT_EQ(numbers->NumberDoc, QStringLiteral("77"));
    EXPECT_EQ(Port->Vars[QStringLiteral("Summary")].toDouble(), 120.0);
    EXPECT_EQ(Port->Vars[QStringLiteral("DiscountSummary")].toDouble(), 10.0);
    EXPECT_EQ(Port->Vars[QStringLiteral("EMAIL")].toString(), QStringLiteral("a@b.ru"));
    EXPECT_EQ(Port->Vars[QStringLiteral("CODE_DOC_REASONS")].toString(), QStringLiteral("02"));
    // Being the default of Pension with BN sets neither flag, although the close type is 1.
    EXPECT_FALSE(Port->Vars[QStringLiteral("VarActionBN")].toBool());
    EXPECT_FALSE(Port->Vars[QStringLiteral("VarActionPension")].toBool());
    EXPECT_TRUE(Port->Vars[QStringLiteral("IsInvoice")].toBool());
    // A default cashless reason of the kind Default sets its flag.
    db.SetDefaultOsnov(QStringLiteral("BN"), QString(), R01);
    // R01 has the same close type 1 as R02, but it is kept under BN with an empty second key, and
    // that turns the flag on.
    Receipt.ReasonID = R01;
    ASSERT_TRUE(PrintOutInvoiceCash(Receipt, false).has_value());
    EXPECT_TRUE(Port->Vars[QStringLiteral("VarActionBN")].toBool());
    EXPECT_EQ(Port->Vars[QStringLiteral("DOC_TYPE_CLOSE")].toInt(), 1);
}
