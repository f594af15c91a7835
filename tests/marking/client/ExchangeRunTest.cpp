// The exchange run over the stand-in's journals: its stages in order, the cash stage only with
// its setting, and a stage refused by another workstation's lock reported while the next runs.
#include "MarkingFixture.h"

#include "DM.h"
#include "NamedLocks.h"
#include "MDLPExchangeRun.h"
#include "MDLPExchangeSeed.h"

#include <gtest/gtest.h>

// Runs the whole exchange twice and compares the stages in its run log with the hints put on
// screen. The fixture seeds the places of the organisation and picks the open hints by type. In
// the first run a second data module holds the lock of one stage; in the second the lock is free
// and the cash setting is on. Log and hints outlive a run, so both are cleared in between.
class marking_exchange_run : public marking_client
{
protected:
    ExchangeSeed s{};

    void SetUp() override
    {
        // The base comes first, because the database and the organisation used below are its own.
        marking_client::SetUp();
        s.Db = db();
        s.Places(org);
    }
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList out;
        for (const HintSpec &h : port->OpenHints())
            if (h.HintType == type)
                out << h.Msg;
        return out;
    }
};

TEST_F(marking_exchange_run, StagesRunInOrderAndALockedStageDoesNotStopTheRun)
{
    // One invoice row and one matching notice give the incoming stage its single document, hence
    // the count of 1 in the log and the hint.
    s.InRow(s.InInvoice(), QStringLiteral("x"));
    s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org);
    // A data module with its own connection stands for another workstation, so its lock conflicts
    // with the run's.
    auto second = std::make_unique<TDM>();
    second->Connect(false);
    ASSERT_TRUE(second->Locks().LockParam(QStringLiteral("ParseOutcomeDocs")));
    ForgetRunLog(QStringLiteral("MDLPLoadAndParseDocs"));
    DM()->Ini()->SetMDLPLoadOutDocCashAuto(false);

    MDLPLoadAndParseDocs();

    const QStringList expected = {QStringLiteral("Журналы входящих документов"), QStringLiteral("Журналы исходящих документов (кроме ТЗ)"),
                                  QStringLiteral("Обработка входящих документов"), QStringLiteral("Обработка исходящих документов"),
                                  QStringLiteral("Обработка исходящих тикетов")};
    const QStringList log = RunLogLines(QStringLiteral("MDLPLoadAndParseDocs"));
    QStringList stagesLogged;
    // Lines starting with the journal word are kept even when not expected, so a cash journal
    // loaded against the setting would break the comparison.
    for (const QString &line : log)
        if (expected.contains(line) || line.startsWith(QStringLiteral("Журналы")))
            stagesLogged << line;
    EXPECT_EQ(stagesLogged, expected);
    EXPECT_TRUE(log.contains(QStringLiteral("Завершено: Всего: 1, обработано: 1, ошибок: 0")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка в MDLPParseOutcomeDocs: Операция уже проводится")));
    // The refused stage still shows its closing hint, with zero counts, besides the warning
    // checked below.
    EXPECT_EQ(Alerts(mtInformation),
              QStringList({QStringLiteral("Импорт журнала входящих документов завершен\rВсего: 0"),
                           QStringLiteral("Процедура обработки входящих документов завершена \rВсего: 1, обработано: 1, ошибок: 0"),
                           QStringLiteral("Процедура обработки исходящих документов  завершена \rВсего: 0, обработано: 0, ошибок: 0"),
                           QStringLiteral("Процедура обработки исходящих тикетов завершена \rВсего: 0, обработано: 0, ошибок: 0")}));
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Ошибка в MDLPParseOutcomeDocs: Операция уже проводится")});
    // Released before the second run, whose outgoing stage would be refused again otherwise.
    second->Locks().UnLockparam(QStringLiteral("ParseOutcomeDocs"), false);

    // With the cash receipts switched on their journal is loaded after the other outgoing one.
    ForgetRunLog(QStringLiteral("MDLPLoadAndParseDocs"));
    DM()->Ini()->SetMDLPLoadOutDocCashAuto(true);
    port->CloseHints();
    MDLPLoadAndParseDocs();
    const QStringList again = RunLogLines(QStringLiteral("MDLPLoadAndParseDocs"));
    // Guards the index access below, which would be out of range on an empty log.
    ASSERT_GE(again.size(), 3);
    EXPECT_EQ(again[0], QStringLiteral("Журналы входящих документов"));
    EXPECT_TRUE(again.contains(QStringLiteral("Журналы исходящих документов (чеки тз)")));
    EXPECT_LT(again.indexOf(QStringLiteral("Журналы исходящих документов (кроме ТЗ)")),
              again.indexOf(QStringLiteral("Журналы исходящих документов (чеки тз)")));
    EXPECT_TRUE(Alerts(mtInformation).contains(QStringLiteral("Импорт журнала исходящих документов (чеки тз) завершен\rВсего: 0")));
}
