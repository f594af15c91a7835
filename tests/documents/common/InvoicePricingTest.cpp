// The pricing engine of the invoices: row rounding over both profiles, the outgoing invoice's
// standard mark-up with its discount limits, alternative groups, fixed mark-ups, the contract's
// goods list and a pricing script, each on the rows in memory of a real document.
#include "../outgoing/OutInvoiceFixture.h"

#include "InInvoiceDocument.h"
#include "InvoicePricing.h"
#include "../incoming/PriceScriptFolder.h"
#include "OutInvoiceSaver.h"
#include "StringList.h"
#include "TaxSummaryUnit.h"


namespace {

Currency Money(double v) { return Currency::fromDouble(v); }

} // namespace

class outgoing_Pricing : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        In = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                "values (2, '2024-03-02', :s, :r, 1) returning id",
                {S1, R01});
        GR = Id("insert into goods_groups (name) values ('GR') returning id");
        Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)", {G2, GR});
        Exec("insert into goods_fixed_prices (id_goods_groups, id_storage, fixedprice) values (:gr, :s, 150)", {GR, S1});
        G3 = Id("insert into goods (code, name, nds, maxdiscount) values ('G3', 'Товар 3', 10, -10) returning id");
        L3 = Lot(In, G3, 5, 80, 100, 10);
    }
    void TearDown() override
    {
        setGNVLSBands({});
        OutInvoiceTest::TearDown();
    }
    // A new sale of S1 to B1 with one row per lot at the lot's sale price.
    void Open(std::initializer_list<qint64> lots, qint64 reason = 0)
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = B1;
        Doc().IDDocReason = reason ? reason : R01;
        for (qint64 lot : lots)
            Doc().AddRow(lot, RationalInit(1));
    }
    // The selling price of the n-th row (from 1).
    Currency Price(int n)
    {
        Doc().TaThis.SetRecNo(n);
        return F("PRICE")->AsCurrency();
    }
    qint64 In = 0, GR = 0, G3 = 0, L3 = 0;
};

TEST_F(outgoing_Pricing, RowRoundingOverBothProfiles)
{
    Setting("CheckDivnRound", QStringLiteral("1"));
    Open({L1});
    InInvoiceDocument in(FDM.get());
    in.IDStorage = S1;
    ASSERT_TRUE(in.NewInvoice());
    in.TaThis.Append();
    in.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G1);
    in.TaThis.Post();
    struct Case
    {
        int Variant;
        bool Up;
        double Price;
        int Divisor;
        double In, Out;
    } cases[] = {
        {0, false, 12.37, 0, 12.37, 12.37},   {1, false, 12.37, 0, 12.35, 12.35},   {1, true, 12.37, 0, 12.40, 12.40},
        {2, false, 12.37, 0, 12.30, 12.30},   {2, true, 12.37, 0, 12.40, 12.40},    {3, false, 12.37, 0, 12.00, 12.00},
        {3, true, 12.37, 0, 12.50, 12.50},    {4, false, 12.37, 0, 12, 12},         {4, true, 12.37, 0, 13, 13},
        {5, false, 12.37, 0, 10, 10},         {5, true, 12.37, 0, 15, 15},          {6, true, 12.37, 0, 20, 20},
        {7, false, 12.37, 0, 0, 0},           {7, true, 12.37, 0, 50, 50},          {8, true, 12.37, 0, 100, 100},
        {9, false, 12.37, 0, 12.30, 12.30},   {9, true, 75.37, 0, 75.50, 75.50},    {9, false, 120.37, 0, 120, 120},
        {10, false, 7.37, 0, 7.35, 7.35},     {10, true, 7.37, 0, 7.40, 7.40},      {11, false, 7.37, 0, 7.30, 7.30},
        {11, true, 12.37, 0, 12.50, 12.50},   {11, false, 45.37, 0, 45, 45},        {12, false, 12.37, 0, 12, 12},
        {12, true, 60.37, 0, 61, 61},         {13, false, 120.37, 0, 120, 120},     {13, true, 600.37, 0, 601, 601},
        {1, false, 12.37, 10, 12.00, 12.00},  {1, true, 12.37, 10, 12.50, 12.50},   {-1, false, 10.0037, 0, 10.00, 10.002},
        {-1, false, 10.37, 0, 10.37, 10.37},
    };
    auto setDivisor = [](DataSet &rows, int divisor) {
        rows.Edit();
        rows.FieldByName(QStringLiteral("GOODS_DNMR"))->SetAsInteger(divisor);
        rows.Post();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("variant %1 up %2 price %3 divisor %4").arg(c.Variant).arg(c.Up).arg(c.Price).arg(c.Divisor).toStdString());
        for (TInvoicePricingState *s : {static_cast<TInvoicePricingState *>(&in), static_cast<TInvoicePricingState *>(&Doc())}) {
            s->ActiveRounding = c.Variant;
            s->ActiveRoundingUp = c.Up;
        }
        setDivisor(in.TaThis, c.Divisor);
        setDivisor(Doc().TaThis, c.Divisor);
        EXPECT_EQ(in.Pricing().RowRounding(Money(c.Price)), Money(c.In));
        EXPECT_EQ(Doc().Pricing().RowRounding(Money(c.Price)), Money(c.Out));
    }
    // A vital drug takes the vital-drug pair.
    Doc().ActiveRoundingIsLiveneed = 4;
    Doc().TaThis.Edit();
    F("ISLIVENEED")->SetAsInteger(1);
    F("GOODS_DNMR")->SetAsInteger(0);
    Doc().TaThis.Post();
    EXPECT_EQ(Doc().Pricing().RowRounding(Money(12.37)), Money(12));
}

TEST_F(outgoing_Pricing, StandardMarkupLimitsDiscounts)
{
    // A vital drug whose price band allows 5 % at most.
    StringList bands;
    bands.Add(QStringLiteral("1000=25;30;5"));
    setGNVLSBands(GNVLSBandsFromLines(bands));
    const qint64 live = Id("insert into goods (code, name, nds, isliveneed, maxdiscount) values ('V', 'ЖНВЛП', 10, 1, -20) returning id");
    const qint64 lLive = Lot(In, live, 5, 80, 100, 10);
    Exec("update cards set price_first = 70 where id_in_invoices_rows = :r", {lLive});
    const qint64 noOut = Lot(In, G1, 5, 80, 0, 10);
    struct Case
    {
        const char *What;
        double Nacen;
        double G3, Live, G1, NoOut;
    } cases[] = {
        {"discount beyond the goods' limit", -15, 90, 95, 10.20, 0},
        {"mark-up unlimited", 5, 105, 105, 12.60, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Open({L3, lLive, L1, noOut});
        TNaklNacParams p;
        p.Nacen = c.Nacen;
        p.CenaIndex = 0;
        p.Rovn = 0;
        p.RovnIsLiveneed = 0;
        EXPECT_EQ(Doc().Pricing().StdNac(p), 4);
        EXPECT_EQ(Price(1), Money(c.G3));
        EXPECT_EQ(F("SUMMARY")->AsCurrency(), Money(c.G3));
        EXPECT_EQ(Price(2), Money(c.Live));
        EXPECT_EQ(Price(3), Money(c.G1));
        EXPECT_EQ(Price(4), Money(c.NoOut));
        EXPECT_DOUBLE_EQ(Doc().ActiveInvoicePercent, c.Nacen);
        EXPECT_TRUE(Doc().DocIsChanged());
    }
}

TEST_F(outgoing_Pricing, StandardMarkupFollowsTheChoices)
{
    const qint64 partial = Id("insert into goods (code, name, nds, ispartial_discount) values ('P', 'Скидка', 10, 1) returning id");
    const qint64 lPartial = Lot(In, partial, 5, 40, 50, 10);
    // Partial discount: only the marked goods change.
    Open({L1, lPartial});
    TNaklNacParams p;
    p.Nacen = -10;
    p.Partial = true;
    p.Rovn = 0;
    EXPECT_EQ(Doc().Pricing().StdNac(p), 1);
    EXPECT_EQ(Price(1), Money(12));
    EXPECT_EQ(Price(2), Money(45));
    EXPECT_TRUE(Doc().activepartialdiscount);

    // Goods with groups: skipped (1), by the group's fixed price (2), the others by CenaIndex.
    for (int alt : {1, 2}) {
        SCOPED_TRACE(alt);
        Open({L1, L2});
        TNaklNacParams q;
        q.Nacen = 10;
        q.CenaIndex = 1;
        q.ForNotBlankAltGr = alt;
        q.Rovn = 0;
        Doc().Pricing().StdNac(q);
        EXPECT_EQ(Price(1), Money(11));
        EXPECT_EQ(Price(2), alt == 1 ? Money(25) : Money(150));
    }

    // Only rows without a price; only the group; only the selection.
    Open({L1, L2, L3});
    Doc().TaThis.SetRecNo(1);
    Doc().TaThis.Edit();
    F("PRICE")->SetAsCurrency(Currency());
    Doc().TaThis.Post();
    TNaklNacParams r;
    r.Nacen = 20;
    r.CenaIndex = 0;
    r.ForNullCens = true;
    r.Rovn = 0;
    EXPECT_EQ(Doc().Pricing().StdNac(r), 1);
    EXPECT_EQ(Price(1), Money(14.40));
    EXPECT_EQ(Price(2), Money(25));
    r.ForNullCens = false;
    r.NacGroup = GR;
    EXPECT_EQ(Doc().Pricing().StdNac(r), 1);
    EXPECT_EQ(Price(2), Money(30));
    EXPECT_EQ(Doc().ActiveNacGroup, GR);
    r.NacGroup = 0;
    Doc().TaThis.SetRecNo(3);
    Doc().SelectedRows = {F("IDPRIMARY")->AsLargeInt()};
    EXPECT_EQ(Doc().Pricing().StdNac(r), 1);
    EXPECT_EQ(Price(3), Money(120));
    EXPECT_EQ(Price(1), Money(14.40));
}

TEST_F(outgoing_Pricing, AlternativeGroupsCapThenRound)
{
    const qint64 S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    Exec("insert into goods_fixed_prices (id_goods_groups, id_storage, fixedprice) values (:gr, :s, 170.55)", {GR, S2});
    Setting("NacAltGrControl", QStringLiteral("2"));
    Open({L1, L2});
    EXPECT_FALSE(Doc().NacAltGrChecked);
    Doc().ActiveRounding = 4;
    EXPECT_EQ(Doc().Pricing().NacAltGr(0), 2);
    EXPECT_TRUE(Doc().NacAltGrChecked);
    // G1 has neither fixed price nor group percent: it keeps its price.
    EXPECT_EQ(Price(1), Money(12));
    EXPECT_EQ(Price(2), Money(150));

    // A transfer prices by the receiving storage's fixed prices; the maximum caps first, then
    // the rounding brings it down to the step.
    Open({L2}, R03);
    Doc().IDOrg = S2;
    Doc().ActiveRounding = 4;
    Doc().Pricing().NacAltGr(1);
    const Currency maxOut = F("MAXPRICE_OUT")->AsCurrency();
    EXPECT_EQ(Price(1), maxOut > Currency() && maxOut < Money(170.55) ? GetRoundingMoney(maxOut, 4) : Money(170));
}

TEST_F(outgoing_Pricing, FixedMarkupsOfTheReason)
{
    Open({L1, L2});
    EXPECT_EQ(Doc().Pricing().NacFromFDSC(), -1);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("В настройках фиксированных надбавок/скидок данное основание расходных документов не зафиксировано")));
    EXPECT_EQ(Price(1), Money(12));
    EXPECT_FALSE(Doc().NacFromFDSCChecked);

    Exec("insert into goods_discounts (id_storage, discount, id_doc_reasons_out) values (:s, -10, :r)", {S1, R04});
    Open({L1, L2}, R04);
    EXPECT_EQ(OutInvoiceSaver(Doc()).Check(db()),
              QStringLiteral("Необходимо произвести расценку по фиксированным надбавкам/скидкам, сохранение невозможно!"));
    Doc().ActiveRounding = 0;
    EXPECT_EQ(Doc().Pricing().NacFromFDSC(), 2);
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Проверка фиксированных надбавок-скидок завершена, найдено и изменено цен: 2")));
    EXPECT_EQ(Price(1), Money(10.80));
    EXPECT_DOUBLE_EQ(F("FixedDiscount")->AsFloat(), -10);
    EXPECT_EQ(Price(2), Money(22.50));
    EXPECT_TRUE(Doc().NacFromFDSCChecked);
    EXPECT_NE(OutInvoiceSaver(Doc()).Check(db()),
              QStringLiteral("Необходимо произвести расценку по фиксированным надбавкам/скидкам, сохранение невозможно!"));
}

TEST_F(outgoing_Pricing, ContractSpecificationPrices)
{
    const qint64 P1 = Id("insert into producers (name) values ('Производитель 1') returning id");
    Exec("update cards set id_producers = :p where id_in_invoices_rows = :r", {P1, L1});
    Exec("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, 100)", {K12, G1});
    const qint64 spec90 = Id("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, id_producers, price) "
                             "values (:k, :g, :p, 90) returning id",
                             {K12, G1, P1});
    Open({L1, L2});
    Doc().IDOrg = 0;
    EXPECT_EQ(Doc().Pricing().NacFromSpec(), -1);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Необходимо указать контрагента или договор")));
    EXPECT_EQ(Price(1), Money(12));
    for (const bool byContract : {true, false}) {
        SCOPED_TRACE(byContract ? "by contract" : "by counterparty");
        Open({L1, L2});
        Doc().FID_CONTRACTS = byContract ? K12 : 0;
        EXPECT_EQ(Doc().Pricing().NacFromSpec(), 1);
        EXPECT_EQ(Price(1), Money(90));
        EXPECT_EQ(F("SUMMARY")->AsCurrency(), Money(90));
        EXPECT_EQ(F("ID_SPEC")->AsLargeInt(), spec90);
        EXPECT_EQ(Price(2), Money(25));
    }
}

TEST_F(outgoing_Pricing, ScriptPricing)
{
    TPriceScriptFolder scripts;
    auto script = [&](const char *name, const char *text) { ASSERT_TRUE(scripts.Write(name, text)); };
    script("halve.pas", "begin Dataset.First; while not Dataset.Eof do begin if IsOutput then begin Dataset.Edit; "
                        "Dataset.FieldByName('PRICE').AsFloat := Dataset.FieldByName('PRICE').AsFloat / 2; Dataset.Post; end; "
                        "Dataset.Next; end; end.");
    script("fails.pas", "begin Dataset.First; Dataset.Edit; Dataset.FieldByName('PRICE').AsFloat := 1; Dataset.Post; "
                        "raise Exception.Create('нет'); end.");
    script("broken.pas", "begin x := ; end.");
    Open({L1, L2});
    EXPECT_TRUE(Doc().Pricing().RunPriceScript(QStringLiteral("\"halve.pas\""), QStringLiteral("Половина")));
    EXPECT_EQ(Price(1), Money(6));
    EXPECT_EQ(Price(2), Money(12.50));
    EXPECT_EQ(F("SUMMARY")->AsCurrency(), Money(12.50));
    EXPECT_FALSE(Doc().Pricing().RunPriceScript(QStringLiteral("broken.pas"), QString()));
    EXPECT_EQ(Price(1), Money(6));
    EXPECT_FALSE(Doc().Pricing().RunPriceScript(QStringLiteral("fails.pas"), QString()));
    EXPECT_FALSE(Alerts(mtError).filter(QStringLiteral("Ошибка при выполнении скрипта|")).isEmpty());
    EXPECT_EQ(Price(1), Money(1));
    // A configured name may not leave the script folders.
    EXPECT_FALSE(Doc().Pricing().RunPriceScript(QStringLiteral("../x"), QString()));
    EXPECT_FALSE(Alerts(mtError).filter(QStringLiteral("Недопустимое имя скрипта: ../x")).isEmpty());
}

namespace {

// The functions a script module declares, as the script engine would receive them.
class TDeclarationsScope : public ScriptScope
{
public:
    QStringList Declarations, Categories;
    void AddMethod(const QString &declaration, ScriptHandler, const QString &category, const QString &) override
    {
        Declarations << declaration;
        Categories << category;
    }
    void AddEnum(const QString &, const QString &) override {}
    void AddEnumSet(const QString &, const QString &) override {}
    void AddConst(const QString &, const QString &, const Variant &) override {}
    void AddVariable(const QString &, const QString &, const Variant &) override {}
    ClassEntry *AddClass(const QString &, const QString &, const QMetaObject *) override { return nullptr; }
    ClassEntry *FindClass(const QString &) override { return nullptr; }
    bool Find(const QString &) const override { return false; }
    QObject *Host() const override { return nullptr; }
};

} // namespace

TEST_F(outgoing_Pricing, SpecificationScriptFunctions)
{
    TPriceScriptFolder scripts;
    RegisterOrgsSpecScriptModule();
    TDeclarationsScope scope;
    for (const ScriptModule &m : ScriptModuleList::instance().Modules())
        if (m.name == QLatin1String("TOrgsSpecFunctions"))
            m.factory(scope);
    const QStringList expected = {
        QStringLiteral("function GetOutPriceFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :Currency"),
        QStringLiteral("function GetInPriceFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :Currency"),
        QStringLiteral("function GetOutPriceIDFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64"),
        QStringLiteral("function GetInPriceIDFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64"),
        QStringLiteral("function GetOutPriceFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :currency"),
        QStringLiteral("function GetInPriceFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :currency"),
        QStringLiteral("function GetOutPriceIDFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64"),
        QStringLiteral("function GetInPriceIDFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64"),
    };
    EXPECT_EQ(scope.Declarations, expected);
    EXPECT_EQ(scope.Categories, QStringList(8, QStringLiteral("Peloria")));

    // A supplier with a contract: the price and the ID found name the same row.
    const qint64 sup = Id("insert into orgs (name) values ('Поставщик') returning id");
    const qint64 k = Id("insert into in_orgs_contracts (id_orgs, date_doc) values (:o, '2024-01-01') returning id", {sup});
    Exec("insert into in_orgs_spec (id_in_orgs_contracts, id_goods, price) values (:k, :g, 41)", {k, G2});
    const qint64 row = Id("insert into in_orgs_spec (id_in_orgs_contracts, id_goods, price) values (:k, :g, 42.5) returning id", {k, G1});
    Exec("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, 77)", {K12, G1});
    TMyFastScript host;
    host.SetText(QStringLiteral("var P, I, C, N: Variant;\nbegin\n"
                                "  P := GetInPriceFromSpecByOrg(%1, %2, 0, '');\n  I := GetInPriceIDFromSpecByOrg(%1, %2, 0, '');\n"
                                "  C := getoutpricefromspecbycontract(%3, %2, 0, '');\n  N := GetInPriceIDFromSpecByContract(%4, 999999, 0, '');\n"
                                "end.")
                     .arg(sup)
                     .arg(G1)
                     .arg(K12)
                     .arg(k));
    ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
    host.Execute();
    EXPECT_EQ(host.GetVariable(QStringLiteral("I")).toInt64(), row);
    EXPECT_EQ(host.GetVariable(QStringLiteral("P")).toCurrency(), Money(42.5));
    EXPECT_EQ(host.GetVariable(QStringLiteral("C")).toCurrency(), Money(77));
    EXPECT_EQ(host.GetVariable(QStringLiteral("N")).toInt64(), 0);
}
