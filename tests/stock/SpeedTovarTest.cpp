// Sales speed per goods: the speed file, the calculated columns, the display filter, the
// settings of both sections and the save of speeds and classes into the goods register.
#include "DistributionFixture.h"
#include "Field.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"
#include "SpeedTovar.h"
#include "zvIniUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Rows are built in table, an in-memory data set with the calculated columns, and the save tests
// write it to a file first, because SaveSpeedInfo takes a file name and not the data set. Its
// results are then read from the register through reg, from the file, or from the hints and
// questions in port.
class stock_Speed : public DistributionTest
{
protected:
    void SetUp() override
    {
        DistributionTest::SetUp();
        params = std::make_shared<TSpeedCalcParams>();
        // The calculated columns share params with the test through the shared pointer, so a test
        // can change the days or the limit later without defining the fields again.
        DefineSpeedFields(table, params);
        file = dir.filePath(QStringLiteral("speed.cds"));
    }
    // A speed file row: goods, new speed, its class, stored speed and class.
    void addRow(qint64 goods, double speed, const QString &abc, double old = 0, const QString &abcOld = QString())
    {
        // Opening with an empty name gives an empty table. This happens for the first row only;
        // later calls add to the open table, and after a Close the next call starts from nothing
        // again.
        if (!table.Active())
            OpenSpeedTable(table, QString());
        table.Append();
        set("ID", Variant(goods));
        set("Name", Variant(QStringLiteral("Товар %1").arg(goods)));
        set("Speed", Variant(speed));
        set("ABC", Variant(abc));
        set("SPEED_OLD", Variant(old));
        set("ABC_OLD", abcOld.isEmpty() ? Variant::null() : Variant(abcOld));
        table.Post();
    }
    // Writes to the current record, so the table must be in Append or Edit when it is called.
    void set(const char *name, const Variant &v) { table.FieldByName(QLatin1String(name))->SetValue(v); }
    Variant get(const char *name) { return table.FieldByName(QLatin1String(name))->Value(); }
    // "is not distinct from" treats two nulls as equal, so passing a null storage finds the row
    // for all storages, which a plain "=" would never match. The column is put into the text
    // because an identifier cannot be a parameter.
    Variant reg(qint64 goods, const Variant &storage, const char *column)
    {
        return value(QStringLiteral("select %1 from goods_registries where id_goods = :g and id_storage is not distinct from :s")
                         .arg(QLatin1String(column)),
                     {Variant(goods), storage});
    }
    QStringList alerts() const
    {
        QStringList r;
        for (const UiRecord &x : port->Records(UiRecord::PrepareHint))
            r << x.Text;
        return r;
    }

    QTemporaryDir dir;
    QString file;
    std::shared_ptr<TSpeedCalcParams> params;
    MemDataSet table;
};

TEST_F(stock_Speed, FileNameAndMissingFile)
{
    EXPECT_EQ(GetSpeedTableName(5), GetAppLocalDataFolder() + QStringLiteral("speedtov5.cds"));
    // This ID does not fit into 32 bits, so the name would come out different if the ID were cut
    // on the way.
    EXPECT_EQ(GetSpeedTableName(5000000000LL), GetAppLocalDataFolder() + QStringLiteral("speedtov5000000000.cds"));
    // A missing file is no error here: the table opens empty, yet with all its columns.
    OpenSpeedTable(table, dir.filePath(QStringLiteral("none.cds")));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    for (const char *name : {"ID", "CODE", "Name", "Days", "Speed", "SPEED_OLD", "ABC", "ABC_OLD", "FullCoeff", "GROUP_NAMES"})
        EXPECT_NE(table.FindField(QLatin1String(name)), nullptr) << name;

    TSpeedSaveInput in;
    in.FileName = dir.filePath(QStringLiteral("none.cds"));
    // The save, unlike opening, needs the file: it returns false with one hint.
    EXPECT_FALSE(SaveSpeedInfo(db(), *dm->Ini(), in, today));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Не найден файл с расчетами скорости продаж")});
}

TEST_F(stock_Speed, CalculatedColumns)
{
    struct Case
    {
        const char *name;
        // The inputs of a case: old is the stored speed and p the permitted change in percent,
        // where 0 means no limit.
        double days, quantity, outSumma, speed, old, p;
        int needDays, periodDays;
        // Here -1 stands for a null column, as the helper n below returns it.
        double potreb, coeff;
        Variant diff;
        double newSpeed;
        Variant priceAvg;
    };
    // In "plain" the average price is 600 / 12 = 50, and 30.4 of 90 days, 0.3378, is expected as
    // 0.33. "Limited up" asks for 1.5 over a stored 1.0, and 10 percent allows 1.1; "limited down"
    // stops at 0.9 in the same way. The difference column still shows the full 50 or -50. With no
    // stored speed there is nothing to limit against, so 2 stays 2. Zero days, period or quantity
    // give null where they would be divisors.
    const Case cases[] = {
        {"plain", 30.4, 12, 600, 1.5, 1.0, 0, 5, 90, 2, 0.33, Variant(50), 1.5, Variant(Currency::fromInt(50))},
        {"limited up", 30, 12, 600, 1.5, 1.0, 10, 5, 90, 2, 0.33, Variant(50), 1.1, Variant(Currency::fromInt(50))},
        {"limited down", 30, 12, 600, 0.5, 1.0, 10, 10, 60, 4, 0.5, Variant(-50), 0.9, Variant(Currency::fromInt(50))},
        {"no stored speed", 0, 0, 0, 2, 0, 10, 5, 0, -1, -1, Variant(100), 2, Variant::null()},
        {"nothing", 0, 0, 0, 0, 0, 10, 5, 90, -1, 0, Variant::null(), 0, Variant::null()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters are set before the row is added, so its columns are worked out with this
        // case's values.
        params->NeedDays = c.needDays;
        params->PeriodDays = c.periodDays;
        params->MaxPercentChange = c.p;
        // Closing makes addRow open an empty table, so each case sees only its own row.
        table.Close();
        addRow(1, c.speed, QStringLiteral("A"), c.old);
        // addRow has already posted the row, so it is opened again for the columns that addRow
        // does not fill.
        table.Edit();
        set("Days", Variant(c.days));
        set("QUANTITY_DBL", Variant(c.quantity));
        set("OutSumma", Variant(Currency::fromDouble(c.outSumma)));
        table.Post();
        // Maps null to -1, which lets one comparison cover both a number and a missing value.
        auto n = [this](const char *f) { return get(f).isNullOrEmpty() ? -1.0 : get(f).toDouble(); };
        EXPECT_DOUBLE_EQ(n("PotrebDays"), c.potreb);
        EXPECT_DOUBLE_EQ(n("coeffdays"), c.coeff);
        EXPECT_EQ(get("DiffSpeedPercent").isNullOrEmpty(), c.diff.isNull());
        if (!c.diff.isNull())
            EXPECT_EQ(get("DiffSpeedPercent").toInt(), c.diff.toInt());
        EXPECT_NEAR(n("NewSpeed"), c.newSpeed, 1e-9);
        EXPECT_EQ(get("PRICE_AVG").isNullOrEmpty(), c.priceAvg.isNull());
        if (!c.priceAvg.isNull())
            EXPECT_EQ(get("PRICE_AVG").toCurrency(), c.priceAvg.toCurrency());
    }
    // The arguments are the new speed, the stored speed and the percentage: 2.0 plus or minus 10
    // percent gives the bounds 2.2 and 1.8, and a percentage of 0 lets 3.0 through.
    EXPECT_DOUBLE_EQ(LimitSpeed(3.0, 2.0, 10), 2.2);
    EXPECT_DOUBLE_EQ(LimitSpeed(1.0, 2.0, 10), 1.8);
    EXPECT_DOUBLE_EQ(LimitSpeed(3.0, 2.0, 0), 3.0);
}

TEST_F(stock_Speed, DisplayFilter)
{
    OpenSpeedTable(table, QString());
    struct Goods
    {
        qint64 id;
        const char *name;
        double balance, days, speed, old, quantity, outSumma, bad, badSumma;
    };
    // The average prices follow from sum and quantity: 100 / 2 = 50, 300 / 30 = 10 and 9000 / 180
    // = 50. The deviations cover a surplus, none and a shortage.
    const Goods goods[] = {
        {1, "Анальгин таб. 500мг №10", 0, 10, 0.2, 0.1, 2, 100, 1, 50},
        {2, "Аспирин Кардио", 5, 30, 1, 1, 30, 300, 0, 0},
        {3, "Но-шпа таб. 40мг", 50, 60, 3, 2, 180, 9000, -2, -100},
    };
    for (const Goods &g : goods) {
        table.Append();
        set("ID", Variant(g.id));
        set("Name", Variant(QString::fromUtf8(g.name)));
        set("BALANCE_DBL", Variant(g.balance));
        set("Days", Variant(g.days));
        set("Speed", Variant(g.speed));
        set("SPEED_OLD", Variant(g.old));
        set("QUANTITY_DBL", Variant(g.quantity));
        set("OutSumma", Variant(Currency::fromDouble(g.outSumma)));
        set("BadQUANTITY_DBL", Variant(g.bad));
        set("BadSumma", Variant(Currency::fromDouble(g.badSumma)));
        table.Post();
    }
    struct Case
    {
        const char *name;
        std::function<void(TSpeedFilter &)> set;
        QList<qint64> ids;
    };
    // A maximum left alone is open, so a minimum of 5 lists balances 5 and 50, but a maximum set
    // to 0 is a real limit and lists only the zero balance. The money deviation is compared by
    // size, so -100 passes a minimum of 60 while 50 does not. The quantity deviation keeps its
    // sign: -5 to 0 takes 0 and -2 and leaves out 1.
    const Case cases[] = {
        {"none", [](TSpeedFilter &) {}, {1, 2, 3}},
        {"goods", [](TSpeedFilter &f) { f.ID_GOODS = 2; }, {2}},
        {"mask, any case", [](TSpeedFilter &f) { f.Name = QStringLiteral("а*"); }, {1, 2}},
        {"mask with ?", [](TSpeedFilter &f) { f.Name = QStringLiteral("но-шпа таб. ?0мг"); }, {3}},
        {"balance open maximum", [](TSpeedFilter &f) { f.CheckOstat = true; f.MinOstat = 5; }, {2, 3}},
        {"balance maximum 0", [](TSpeedFilter &f) { f.CheckOstat = true; f.MaxOstat = 0; }, {1}},
        {"speed", [](TSpeedFilter &f) { f.CheckSpeed = true; f.MinSpeed = 1; f.MaxSpeed = 2; }, {2}},
        {"average price", [](TSpeedFilter &f) { f.CheckCena = true; f.MinCena = 40; }, {1, 3}},
        {"deviation in money by size", [](TSpeedFilter &f) { f.CheckBadSumma = true; f.MinBadSumma = 60; }, {3}},
        {"deviation", [](TSpeedFilter &f) { f.CheckBadKol = true; f.MinBadKol = -5; f.MaxBadKol = 0; }, {2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSpeedFilter f;
        c.set(f);
        ApplySpeedFilter(table, f);
        QList<qint64> seen;
        for (table.First(); !table.Eof(); table.Next())
            seen << get("ID").toInt64();
        EXPECT_EQ(seen, c.ids);
        // The filter only hides rows: the visible count follows it, while the count of all rows
        // stays 3.
        EXPECT_EQ(SpeedTotals(table).Visible, int(c.ids.size()));
        EXPECT_EQ(SpeedTotals(table).All, 3);
    }
    // A default filter shows every row again, so the totals below cover all three goods: 1 + 0 - 2
    // = -1.
    ApplySpeedFilter(table, TSpeedFilter());
    const TSpeedTotals t = SpeedTotals(table);
    EXPECT_DOUBLE_EQ(t.Bad, -1);
    EXPECT_DOUBLE_EQ(t.BadPlus, 1);
    EXPECT_DOUBLE_EQ(t.BadMinus, -2);
    EXPECT_EQ(t.BadPlusSum, Currency::fromInt(50));   // 1 × 100/2
    EXPECT_EQ(t.BadMinusSum, Currency::fromInt(-100)); // -2 × 9000/180
    // The ID is read straight after the call, so sorting must also put the cursor on the first
    // row.
    ApplySpeedOrder(table, 7);
    EXPECT_EQ(get("ID").toInt64(), 3);
    ApplySpeedOrder(table, 1);
    EXPECT_EQ(get("ID").toInt64(), 1);
}

TEST_F(stock_Speed, SettingsRoundTrip)
{
    TzvIniFile local(dir.filePath(QStringLiteral("local.ini")));
    TSpeedSettings s;
    // Nothing has been written by this test yet, so these reads give the defaults.
    s.ReadDB(*dm->Ini());
    s.ReadLocal(local);
    EXPECT_EQ(s.PeriodDays, 90);
    EXPECT_EQ(s.MaxDateInterval, 1);
    EXPECT_EQ(s.Order, 1);
    EXPECT_EQ(s.NeedDays, 5);
    s.PeriodDays = 60;
    s.SpeedFormula = 1;
    s.MinOstat = 0.5;
    s.MaxPercentChange = QStringLiteral("15");
    s.DocReasonsOut = QStringLiteral("%1,%2").arg(R1).arg(R2);
    // A storage ID above 32 bits, to show that it is stored whole.
    s.Sklad = 5000000000LL;
    s.Order = 7;
    s.WriteDB(*dm->Ini());
    s.WriteLocal(local);
    TSpeedFilter f;
    f.Name = QStringLiteral("ана*");
    f.CheckCena = true;
    f.MaxCena = 99.5;
    f.ID_GOODS = G[3];
    // The filter goes into the same local file as the settings. Both are read back only after both
    // are written, so a key shared by mistake would show.
    f.Write(local);

    // The database settings are flushed before they are read into a new object, so the values
    // below come from storage and not from the object that wrote them.
    dm->Ini()->UpdateFile();
    TSpeedSettings r;
    r.ReadDB(*dm->Ini());
    r.ReadLocal(local);
    EXPECT_EQ(r.PeriodDays, 60);
    EXPECT_EQ(r.SpeedFormula, 1);
    EXPECT_DOUBLE_EQ(r.MinOstat, 0.5);
    EXPECT_EQ(r.MaxPercentChange, QStringLiteral("15"));
    EXPECT_EQ(r.DocReasonsOut, QStringLiteral("%1,%2").arg(R1).arg(R2));
    EXPECT_EQ(r.Sklad, 5000000000LL);
    EXPECT_EQ(r.Order, 7);
    TSpeedFilter g;
    g.Read(local);
    EXPECT_EQ(g.Name, f.Name);
    EXPECT_TRUE(g.CheckCena);
    EXPECT_DOUBLE_EQ(g.MaxCena, 99.5);
    EXPECT_EQ(g.ID_GOODS, G[3]);
    // The maximum was never set, and it comes back as -1, the mark of an open limit, rather than
    // as 0, which would be a limit.
    EXPECT_EQ(g.MaxKol, -1);
    // an old 32-bit value reads the same
    local.WriteInteger(QStringLiteral("TSpeedTovarForm"), QStringLiteral("Sklad"), 17);
    r.ReadLocal(local);
    EXPECT_EQ(r.Sklad, 17);
}

TEST_F(stock_Speed, SaveLimitsInsertsAndUpdates)
{
    // G0 at S1: stored 0.25 → new 1.0 limited to 0.275; G1 at S1: no row → inserted;
    // G2 at S1: same speed, new class → updated; G3: same speed and class → untouched.
    registry(G[2], Variant(S1), 2, QStringLiteral("B"));
    registry(G[3], Variant(S1), 1, QStringLiteral("C"));
    dm->Ini()->WriteString(QStringLiteral("SPEEDINFO"), QStringLiteral("maxpercentchange"), QStringLiteral("10"));
    addRow(G[0], 1.0, QStringLiteral("A"));
    addRow(G[1], 1.5, QStringLiteral("B"));
    addRow(G[2], 2, QStringLiteral("A"));
    // Only this row carries its stored speed and class in the file. The rows above leave them at 0
    // and null.
    addRow(G[3], 1, QStringLiteral("C"), 1, QStringLiteral("C"));
    // The save reads the file, so the rows have to be written out before it is called.
    table.SaveToFile(file);
    // Firebird changes a record's version whenever the row is updated, even with equal values.
    // Comparing it before and after proves that G3 was not written at all, which comparing speed
    // and class could not.
    const QString version = QStringLiteral("select rdb$record_version from goods_registries where id_goods = :g and id_storage = :s");
    const Variant version3 = value(version, {G[3], S1});

    // The reply that accepts the question; the refusal test below queues 2 instead.
    port->PushAnswer(1);
    TSpeedSaveInput in{S1, true, nullptr, file};
    ASSERT_TRUE(SaveSpeedInfo(db(), *dm->Ini(), in, today));
    const auto confirms = port->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms[0].Text, QStringLiteral("Сохранить скорость продаж в списке товаров?\rСохранение будет произведено только на "
                                               "значения коэффициентов,\rотличающиеся от текущих не более, чем на 10%"));
    // 0.25 × 1.1 = 0.275. The file gives G0 a stored speed of 0, which would mean no limit, so the
    // limit must be taken from the register's own value.
    EXPECT_NEAR(reg(G[0], Variant(S1), "speed").toDouble(), 0.275, 1e-9);
    EXPECT_EQ(reg(G[0], Variant(S1), "abc").toString(), QStringLiteral("A"));
    // A row that is only now inserted has no earlier speed, so 1.5 goes in without a limit.
    EXPECT_DOUBLE_EQ(reg(G[1], Variant(S1), "speed").toDouble(), 1.5);
    EXPECT_EQ(reg(G[2], Variant(S1), "abc").toString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(reg(G[2], Variant(S1), "speed").toDouble(), 2);
    EXPECT_EQ(value(version, {G[3], S1}).toInt64(), version3.toInt64());
    EXPECT_TRUE(alerts().contains(QStringLiteral("Операция сохранения коэффициентов продаж завершена")));
    dm->Ini()->UpdateFile();
    // The save notes its date under a key for each storage, read here after the settings are
    // flushed.
    EXPECT_EQ(dm->Ini()->ReadDate(QStringLiteral("common"), QStringLiteral("LastSpeedDate%1").arg(S1), 0), today);
    // the file carries the stored values back
    MemDataSet back;
    back.LoadFromFile(file);
    ASSERT_TRUE(back.Locate(QStringLiteral("ID"), Variant(G[0])));
    EXPECT_NEAR(back.FieldByName(QStringLiteral("SPEED_OLD"))->AsFloat(), 0.275, 1e-9);
    EXPECT_EQ(back.FieldByName(QStringLiteral("ABC_OLD"))->AsString(), QStringLiteral("A"));

    // storage 0: the row for all storages, ID_STORAGE Null
    TSpeedSaveInput all{0, false, nullptr, file};
    ASSERT_TRUE(SaveSpeedInfo(db(), *dm->Ini(), all, today));
    EXPECT_DOUBLE_EQ(reg(G[1], Variant::null(), "speed").toDouble(), 1.5);
}

TEST_F(stock_Speed, RefusedOrFailedSaveChangesNothing)
{
    addRow(G[0], 1.0, QStringLiteral("A"));
    addRow(G[1], 1.5, QStringLiteral("B"));
    table.SaveToFile(file);
    port->PushAnswer(2);
    TSpeedSaveInput in{S1, true, nullptr, file};
    EXPECT_FALSE(SaveSpeedInfo(db(), *dm->Ini(), in, today));
    EXPECT_DOUBLE_EQ(reg(G[0], Variant(S1), "speed").toDouble(), 0.25);

    // a class too long for the column fails on the second row: the first row rolls back too
    MemDataSet bad;
    // The file's class column is 40 wide, so the 16-character class passes through the file whole
    // and fails only when it reaches the database.
    FieldDefs &d = bad.GetFieldDefs();
    d.Add(QStringLiteral("ID"), ftLargeint);
    d.Add(QStringLiteral("Speed"), ftFloat);
    d.Add(QStringLiteral("ABC"), ftString, 40);
    d.Add(QStringLiteral("SPEED_OLD"), ftFloat);
    d.Add(QStringLiteral("ABC_OLD"), ftString, 40);
    bad.CreateDataSet();
    // The order matters: the valid row for G1 comes first, so that something has already been
    // written when the row for G0 fails.
    for (const auto &[goods, abc] : {std::pair{G[1], "A"}, std::pair{G[0], "ABCDEFGHIJKLMNOP"}}) {
        bad.Append();
        bad.FieldByName(QStringLiteral("ID"))->SetValue(Variant(goods));
        bad.FieldByName(QStringLiteral("Speed"))->SetValue(Variant(1.0));
        bad.FieldByName(QStringLiteral("ABC"))->SetValue(Variant(QString::fromLatin1(abc)));
        bad.Post();
    }
    bad.SaveToFile(file);
    // The raw bytes are kept to show that a failed save leaves the file alone as well, not just
    // the register.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    in.NeedConfirm = false;
    EXPECT_ANY_THROW(SaveSpeedInfo(db(), *dm->Ini(), in, today));
    // G1 had no register row before, so an empty result means that its insert was undone.
    EXPECT_TRUE(reg(G[1], Variant(S1), "speed").isNullOrEmpty());
    EXPECT_DOUBLE_EQ(reg(G[0], Variant(S1), "speed").toDouble(), 0.25);
    const QByteArray after = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);
    EXPECT_FALSE(alerts().contains(QStringLiteral("Операция сохранения коэффициентов продаж завершена")));
}

TEST_F(stock_Speed, ScriptFunctions)
{
    registry(G[2], Variant(S1), 2, QStringLiteral("B"));
    dm->Ini()->WriteString(QStringLiteral("SPEEDINFO"), QStringLiteral("maxpercentchange"), QStringLiteral("10"));
    addRow(G[0], 1.0, QStringLiteral("A"));
    addRow(G[2], 3.0, QStringLiteral("A"));
    // The script functions take a storage and find the file by name, so this test has to use the
    // real application folder instead of the temporary one.
    const QString name = GetSpeedTableName(S1);
    // A run that stopped early may have left its file here, as a failed ASSERT returns before the
    // removal at the end.
    QFile::remove(name);
    table.SaveToFile(name);
    const QByteArray before = [&] { QFile f(name); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Emptying the module list first leaves only the speed module registered for the scripts
    // below. It is emptied again afterwards so that other tests do not inherit it.
    ScriptModuleList::instance().ResetForTests();
    RegisterSpeedTovarScriptModule();
    {
        TMyFastScript host;
        // The script assigns R without declaring it, so the host has to define the variable before
        // compiling.
        host.SetVariable(QStringLiteral("R"), QStringLiteral("string"), Variant(QString()));
        host.SetText(QStringLiteral("begin\n  R := GetSpeedTableName(%1);\n  CheckSpeedInfo(%1, false);\nend.").arg(S1));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.GetVariable(QStringLiteral("R")).toString(), name);
    }
    // CheckSpeedInfo must only look: the file is compared byte by byte with its state before the
    // script.
    const QByteArray between = [&] { QFile f(name); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, between);
    {
        TMyFastScript host;
        // The question is switched off, so the script runs through without a queued answer.
        host.SetText(QStringLiteral("begin\n  SaveSpeedInfo(%1, false, false, nil);\nend.").arg(S1));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
    ScriptModuleList::instance().ResetForTests();
    EXPECT_NEAR(reg(G[0], Variant(S1), "speed").toDouble(), 0.275, 1e-9);
    // The stored 2 allows at most 2 × 1.1 = 2.2 for the requested 3.0. The class has no such limit
    // and changes to A at once.
    EXPECT_NEAR(reg(G[2], Variant(S1), "speed").toDouble(), 2.2, 1e-9);
    EXPECT_EQ(reg(G[2], Variant(S1), "abc").toString(), QStringLiteral("A"));
    QFile::remove(name);
}
