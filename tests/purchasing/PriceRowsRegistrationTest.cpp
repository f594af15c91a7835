// Registration of price rows from the workplace: one row again, one row without its outside
// registration, by hand through the registrar, and the background registration.
#include "PricesFixture.h"

#include "DBThread.h"
#include "MyFastScript.h"
#include "PriceRowsRegistration.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "p2RegisterUnit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <deque>

namespace {

// The registrar's search dialog: answers from a queue (skip when empty), records the names.
class PriceFindPort : public IFindCodeDialogPort
{
public:
    std::deque<TFindCodeAnswer> Answers;
    QStringList Names;
    TFindCodeAnswer ShowFindCode(TxpRegister &Register) override
    {
        Names << Register.RegisteredName();
        TFindCodeAnswer a;
        a.ModalResult = mrFindIgnore;
        if (!Answers.empty()) {
            a = Answers.front();
            Answers.pop_front();
        }
        return a;
    }
};

TFindCodeAnswer chosen(qint64 id, bool save)
{
    TFindCodeAnswer a;
    a.ModalResult = mrFindOk;
    a.ID = QString::number(id);
    a.SaveInGlossary = save;
    return a;
}

TFindCodeAnswer cancelled()
{
    TFindCodeAnswer a;
    a.ModalResult = mrFindCancel;
    return a;
}

class PriceRowsRegistrationTest : public PricesTest
{
protected:
    void SetUp() override
    {
        PricesTest::SetUp();
        Port = std::make_shared<PriceFindPort>();
        FPrevFind = SetFindCodeDialogPort(Port);
        Reg = std::make_unique<TxpRegister>(nullptr, dm());
        Help = std::make_unique<TPriceRowsRegistration>(db(), Reg.get());
    }
    void TearDown() override
    {
        Help.reset();
        Reg.reset();
        SetFindCodeDialogPort(FPrevFind);
        PricesTest::TearDown();
    }
    Variant Goods(qint64 row) { return Value(QStringLiteral("select id_goods from prices_rows where id = :id"), {row}); }
    qint64 Sid(qint64 row) { return Value(QStringLiteral("select sid from prices_rows where id = :id"), {row}).toInt64(); }
    // Runs the background registration and waits for its end.
    void RunAuto(int total, const QList<qint64> *ids, qint64 header)
    {
        QPointer<TDBThread> th = StartAutoRegisterPriceRows(total, ids, 50, 0, header);
        ASSERT_FALSE(th.isNull());
        WaitProcessingEvents([&] { return !th.isNull(); });
    }
    std::shared_ptr<PriceFindPort> Port;
    std::shared_ptr<IFindCodeDialogPort> FPrevFind;
    std::unique_ptr<TxpRegister> Reg;
    std::unique_ptr<TPriceRowsRegistration> Help;
};

using purchasing_PriceRows = PriceRowsRegistrationTest;

} // namespace

TEST_F(purchasing_PriceRows, AgainAfterAGlossaryEntryAndWithoutOutsideRegistration)
{
    // F4: the row registers once the glossary knows its name.
    const qint64 row = AlphaRows[1];
    ASSERT_TRUE(Goods(row).isNull());
    const qint64 goods = Id(QStringLiteral("insert into goods (name) values ('Другое имя') returning id"));
    Exec(QStringLiteral("insert into goods_glossary (name, id_goods) values ((select result from get_normalize_name_goods(:n)), :g)"),
         {Name(2), goods});
    Help->ReRegisterRow(row);
    EXPECT_EQ(Goods(row).toInt64(), goods);

    // F5 on a row our rules registered: a warning and no write.
    const qint64 own = AlphaRows[0];
    const qint64 sid = Sid(own);
    TPriceRowRegistration r;
    r.ID = own;
    r.ID_GOODS = Goods(own).toInt64();
    EXPECT_EQ(Help->DelQTAndRegister(r), TDelQTResult::AlreadyRegistered);
    EXPECT_EQ(Sid(own), sid);
    EXPECT_EQ(LastAlert(), PriceGoodsAlreadyRegisteredText);

    // F5 on rows registered through the outside catalogue: the link goes for every row of that code.
    const qint64 qt = Id(QStringLiteral("insert into goods_qt (name, name_norm) values ('Внешний', 'ВНЕШНИЙ') returning id"));
    const qint64 linked = Id(QStringLiteral("insert into goods (name) values ('Связанный') returning id"));
    Exec(QStringLiteral("insert into goods_qt_join (id_goods_qt, id_goods) values (:q, :g)"), {qt, linked});
    auto viaQt = [&](const QString &name) {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, id_goods_qt) values (:h, :n, :q) "
                                 "returning id"),
                  {Beta, name, qt});
    };
    const qint64 q1 = viaQt(QStringLiteral("Внешний один")), q2 = viaQt(QStringLiteral("Внешний два"));
    ASSERT_EQ(Goods(q1).toInt64(), linked);
    TPriceRowRegistration r1;
    r1.ID = q1;
    r1.ID_GOODS = linked;
    r1.ID_GOODS_QT = qt;
    r1.ID_GOODS_QT_TAG = 1;
    r1.NAME_ORIGINAL = QStringLiteral("Внешний один");
    Port->Answers.push_back(cancelled());
    EXPECT_EQ(Help->DelQTAndRegister(r1), TDelQTResult::NotRegistered);
    EXPECT_EQ(Port->Names, QStringList{QStringLiteral("Внешний один")});
    EXPECT_TRUE(Goods(q1).isNull());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_qt_join where id_goods_qt = :q"), {qt}), 0);
    Help->ReRegisterRow(q2);
    EXPECT_TRUE(Goods(q2).isNull());
}

TEST_F(purchasing_PriceRows, ByHandStopsOnCancelAndNeedsTheGlossary)
{
    MemDataSet rows;
    dm()->ReadQuery(&rows, QStringLiteral("select * from prices_rows where id_prices_headers = :h order by id"), {Alpha});
    rows.SetRecNo(2); // the second row, the first unregistered one
    const qint64 g4 = GoodsOf(4000), g6 = GoodsOf(6000);
    // Row 2: chosen without saving in the glossary; row 4: chosen and saved; row 6: cancelled.
    Port->Answers = {chosen(g4, false), chosen(g6, true), cancelled()};
    const TPriceHandRegResult r = Help->RegisterByHand(TPriceHandRegKind::Goods, rows, nullptr);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Offered, 3);
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(Port->Names, (QStringList{Name(2), Name(4), Name(6)}));
    EXPECT_TRUE(Goods(AlphaRows[1]).isNull()) << "a code not saved in the glossary does not reach the row";
    EXPECT_EQ(Goods(AlphaRows[3]).toInt64(), g6);
    EXPECT_TRUE(Goods(AlphaRows[7]).isNull()) << "nothing after the cancelled row";
    EXPECT_EQ(LastAlert(), QStringLiteral("Операция остановлена."));
}

TEST_F(purchasing_PriceRows, BackgroundRegistrationOfOpenRowsListsAndHeaders)
{
    // The reference book grows: every even name gets its goods.
    for (int i = 2; i <= 120; i += 2)
        GoodsOf(i);
    QHash<qint64, qint64> sids;
    for (qint64 id : AlphaRows)
        sids[id] = Sid(id);
    const qint64 betaRow = Value(QStringLiteral("select first 1 id from prices_rows where id_prices_headers = :h"), {Beta}).toInt64();
    const qint64 betaSid = Sid(betaRow);

    // Only the unregistered rows are written (and logged) without REGISTER_TOTAL.
    RunAuto(0, nullptr, Alpha);
    int touched = 0;
    for (qint64 id : AlphaRows)
        touched += Sid(id) != sids[id];
    EXPECT_EQ(touched, 60);
    EXPECT_EQ(Count(QStringLiteral("select count(distinct id_prices_rows) from prices_rows_logs")), 60);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h and id_goods is null"), {Alpha}), 0);
    EXPECT_EQ(Sid(betaRow), betaSid);

    // The open rows: all 120 IDs under the list's tag, past the first commit of 50.
    for (qint64 id : AlphaRows)
        sids[id] = Sid(id);
    RunAuto(1, &AlphaRows, 0);
    touched = 0;
    for (qint64 id : AlphaRows)
        touched += Sid(id) != sids[id];
    EXPECT_EQ(touched, 120);
    EXPECT_EQ(Sid(betaRow), betaSid);
    EXPECT_EQ(LastAlert(), QStringLiteral("Регистрация завершена: обработано 120, зарегистрировано 90"));
}

TEST_F(purchasing_PriceRows, ScriptProcedureStartsTheBackgroundRegistration)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterPriceRowsScripts();
    for (int i = 2; i <= 120; i += 2)
        GoodsOf(i);
    {
        TMyFastScript host;
        host.SetText(QStringLiteral("begin\n  StartAutoRegisterPriceRows(%1, 0, 1);\nend.").arg(Alpha));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
    // The script returns at once; the thread reports its last line when it ends.
    QElapsedTimer clock;
    clock.start();
    WaitProcessingEvents([&] { return !LastAlert().startsWith(QStringLiteral("Регистрация завершена")) && clock.elapsed() < 60000; });
    EXPECT_EQ(LastAlert(), QStringLiteral("Регистрация завершена: обработано 120, зарегистрировано 90"));
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Header, QStringLiteral("Регистрация строк в прайс-листах"));
    ScriptModuleList::instance().ResetForTests();
}
