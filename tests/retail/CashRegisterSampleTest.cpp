// The shipped sample register script: the template itself refuses to act as a register, a copy
// with its refusal taken out logs every call with the receipt's sums, rows and VAT, a script
// that does not compile leaves the register autonomous with the reason shown, and every row the
// script gets has a whole quantity and its sum.
#include "CashScriptsFixture.h"
#include "StockService.h"
#include "TestDirs.h"

#include "Formatting.h"
#include "LogFileUnit.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// The message the shipped template raises, compared with the alert in the first test. The line
// that raises it is also the one Connected() cuts out, so the template, this text and the search
// there have to change together.
const QString kSampleRefusal = u"Это образец скрипта кассового аппарата: подключите скрипт вашего аппарата"_s;

QString SamplePath() { return vex::test::SourceDir(u"/scripts/kkm/samples/kkm_sample.pas"); }

// A file that cannot be opened gives an empty string, so the caller's search for the refusal line
// fails the test.
QString ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A log the scripts write: Windows-1251, as the program's logs are.
QString ReadLog(const QString &path)
{
    // A missing log reads as empty and LogLines() then returns no lines, so a script that never
    // ran shows up as a failed comparison of counts.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return Codepage::fromAnsi(f.readAll());
}
} // namespace

class retail_sample : public retail_cash
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the statements below use its database, its lot L and its
        // invoice Inv.
        retail_cash::SetUp();
        Exec(u"update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
             "matching (id)"_s);
        dm()->Ini()->SetDefaultOsnov(u"Default"_s, QString(), 5);
        // Both lots, L here and the gift's below, get the same outgoing VAT value, so the VAT
        // column has something to compare for each row of the receipt.
        Exec(u"update in_invoices_rows set nds_out = 10 where id = :l"_s, {L});
        Gf = s->Goods(u"Подарок"_s, QString(), 0, u"GF"_s);
        LGf = s->NewLot(Inv, Gf, 20, 1, 50, u"GF1"_s).Row;
        Exec(u"update in_invoices_rows set nds_out = 10 where id = :l"_s, {LGf});
        // Balances are computed after the gift's lot is added, so that its 20 pieces are counted.
        // A failure here is fatal, and the test body does not run on wrong stock.
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        // LogLines() reads the whole file, so lines left by an earlier test would be counted as
        // this one's.
        QFile::remove(LogName());
    }
    // A copy of the template with the refusal line taken out, as a pharmacy makes it.
    QString Connected()
    {
        QString text = ReadAll(SamplePath());
        const qsizetype at = text.indexOf(u"  raise Exception.Create('Это образец"_s);
        // EXPECT, not ASSERT: a function that returns a value cannot use gtest's fatal assertions.
        EXPECT_GE(at, 0);
        // The cut runs from the indent of the raise up to and including its line break. With the
        // match at 100 and the break at 180 it removes 180 - 100 + 1 = 81 characters, and the next
        // line moves up whole.
        text.remove(at, text.indexOf(u'\n', at) - at + 1);
        return Script("my_kkm.pas", text);
    }
    static QString LogName() { return GetLogFilesDir() + u"kkm_sample.log"_s; }
    // Picks the log lines that begin with the prefix, in the order they were written. Prefixes are
    // passed with their equals sign, which keeps "Row=" from also matching the "Rows=" totals
    // line.
    QStringList LogLines(const QString &prefix) const
    {
        QStringList r;
        for (const QString &l : ReadLog(LogName()).split(u"\r\n"_s))
            if (l.startsWith(prefix))
                r << l;
        return r;
    }
    qint64 Gf = 0, LGf = 0;
};

TEST_F(retail_sample, TheTemplateRefusesAndABrokenScriptLeavesTheRegisterAutonomous)
{
    // A script written from the contract alone uses the host's variables without declaring them.
    const QString undeclared =
        Script("undeclared.pas", u"function CASH_Execute: Boolean;\nbegin\n  ResultSerialNumber := CurrToStr(Summary);\n"
                                 "  Result := True;\nend;\n\nbegin\nend."_s);
    struct Case
    {
        const char *Name;
        QString File;
        // The text the alert must contain. The syntax error gives none, so for that case the title
        // of the alert is what is checked, not the compiler's wording.
        QString Reason;
    } cases[] = {
        {"the template as shipped", SamplePath(), kSampleRefusal},
        {"host variables not declared", undeclared, u"Неизвестный идентификатор: ResultSerialNumber"_s},
        {"a syntax error", Script("broken.pas", u"begin\n  if then;\nend."_s), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The script loaded for the previous case has to be dropped, and the new name set, before
        // RefreshCashState() below, so that each case loads its own file.
        FreeMainCashScript();
        app->SetCashScriptName(c.File);
        ui().Clear();
        // Starting from a register that is not autonomous makes the check after the refresh
        // meaningful: the failed script itself must have switched it over.
        desk->Register().SetCheckNotKassa(false);
        desk->RefreshCashState();
        EXPECT_TRUE(desk->Register().CheckNotKassa());
        EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
        EXPECT_TRUE(desk->RegisterStatusText().contains(u"касса автономна"_s)) << desk->RegisterStatusText().toStdString();
        const QStringList alerts = Alerts();
        // Exactly one alert per failed load; ui().Clear() above removed those of the previous
        // case. The check is fatal because alerts[0] is read next.
        ASSERT_EQ(alerts.size(), 1) << alerts.join(u'\n').toStdString();
        EXPECT_TRUE(alerts[0].startsWith(u"Ошибка инициализации кассы|"_s)) << alerts[0].toStdString();
        EXPECT_TRUE(alerts[0].contains(c.Reason)) << alerts[0].toStdString();
        // An alert is recorded as title|message. Section 1 is the message, and the hint on the
        // desk must carry that same reason.
        EXPECT_TRUE(desk->KassaHint.contains(alerts[0].section(u'|', 1, 1))) << desk->KassaHint.toStdString();
    }
}

TEST_F(retail_sample, ACopyWithoutTheRefusalLogsTheReceiptAsStored)
{
    app->SetCashScriptName(Connected());
    FreeMainCashScript();
    desk->RefreshCashState();
    ASSERT_FALSE(desk->Register().CheckNotKassa()) << Alerts().join(u'\n').toStdString();
    desk->CloseNaklad();
    desk->OpenNaklad();
    // 3 packages of G at 100 with a discount of 10 %, and the gift of the rule at 1; the rule's
    // whole quantities kept without denominators, as the rule book stores a whole number.
    Exec(u"insert into goods_gifts (id_goods, id_goods_gift, quantity, quantity_dnmr, quantity_gift, quantity_gift_dnmr, "
         "multiple_qnt, price, percent) values (:g, :f, 3, null, 1, null, 0, 1, 0)"_s,
         {G, Gf});
    desk->Receipt().Table().Append();
    desk->Receipt().Table().FieldByName(u"ID"_s)->SetAsLargeInt(L);
    desk->Rows().SetRecord();
    desk->Rows().SetQuantity(3, 1);
    desk->Receipt().Table().Post();
    // The answer is queued before CheckGifts(), which asks its question and takes the answer
    // during the call. The 3 packages in the row meet the rule's quantity of 3.
    ui().PushAnswer(1);
    desk->Links().CheckGifts();
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 2) << Alerts().join(u'\n').toStdString();
    // Adding the gift left a second row in the table, so the cursor goes back to the first one
    // before its price is changed from 100 to 90.
    desk->Receipt().Table().First();
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(u"PRICE"_s)->SetAsCurrency(Currency::fromDouble(90));
    desk->Receipt().Table().Post();
    // The highest id before the sale. A greater one afterwards proves that a new receipt was
    // stored; coalesce covers an empty table.
    const qint64 lastDoc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    desk->ActionNewExecute();
    const qint64 doc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    ASSERT_GT(doc, lastDoc) << Alerts().join(u'\n').toStdString();

    // Every row as the script saw it beside the stored row, in the order of the rows.
    const QStringList rows = LogLines(u"Row="_s);
    // Reads one expression for all rows of the receipt. Each call uses the same order by id, so
    // index i means the same row in all four arrays and in the log.
    auto column = [&](const char *expr) {
        return uib::UIBQueryValuesRowsDB(u"select "_s + QLatin1String(expr) + u" from out_invoices_rows where id_out_invoices = :d "
                                                                                  "order by id"_s,
                                         {Variant(doc)}, db());
    };
    // A whole quantity may be stored with a null denominator, while the script must see 1, so null
    // is read as 1 here.
    const fb::VarArr q = column("quantity"), dnmr = column("coalesce(quantity_dnmr, 1)"), summa = column("summary_price"),
                     nds = column("summary_nds");
    // Fatal, because the loop below indexes the stored columns by the number of logged rows.
    ASSERT_EQ(rows.size(), int(q.size())) << ReadLog(LogName()).toStdString();
    Currency sum, vat;
    auto money = [](Currency v) { return FormatFloat(u"0.00"_s, v.toDouble()); };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].toStdString());
        const size_t n = size_t(i);
        EXPECT_TRUE(rows[i].contains(u";QUANTITY="_s + q[n].toString() + u";QUANTITY_DNMR="_s + dnmr[n].toString() + u";"_s));
        // Not covered by the line above: coalesce replaces null but keeps a stored 0, and a logged
        // 0 would then match it.
        EXPECT_FALSE(rows[i].contains(u"QUANTITY_DNMR=0;"_s));
        EXPECT_TRUE(rows[i].contains(u";SUMMA="_s + money(summa[n].toCurrency()) + u";"_s));
        EXPECT_TRUE(rows[i].contains(u";VAT="_s + money(nds[n].toCurrency()) + u";"_s));
        sum = sum + summa[n].toCurrency();
        vat = vat + nds[n].toCurrency();
    }
    // 3 packages at 90 make 270, and the gift at 1 makes 271.
    EXPECT_EQ(sum, Currency::fromDouble(271));
    // value(0) gives an empty string when the line is absent, so a missing summary fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(LogLines(u"Summary="_s).value(0).section(u';', 0, 0), u"Summary="_s + money(sum));
    // The whole list is compared, so a second totals line, from a script run twice for one
    // receipt, would fail too.
    EXPECT_EQ(LogLines(u"Rows="_s), QStringList(u"Rows=2;RowsSum="_s + money(sum) + u";VAT="_s + money(vat)));
}

TEST_F(retail_sample, TheCouponTemplateRefusesAndItsCopyWritesTheCoupon)
{
    // Coupons follow a receipt printed on the register (the test register of the fixture).
    Exec(u"insert into discount_coupon_types (name, min_summary, discount_percent) values ('Купон 5%', 50, 5)"_s);
    const QString shipped = vex::test::SourceDir(u"/scripts/kkm/samples/coupon_sample.pas"_s);
    QString text = ReadAll(shipped);
    const qsizetype at = text.indexOf(u"  raise Exception.Create('Это образец"_s);
    ASSERT_GE(at, 0);
    text.remove(at, text.indexOf(u'\n', at) - at + 1);
    const QString copy = Script("my_coupon.pas", text);
    const QString log = GetLogFilesDir() + u"coupon_sample.log"_s;
    struct Case
    {
        const char *Name;
        QString File;
        bool Issued;
    } cases[] = {{"the template as shipped", shipped, false}, {"a copy without the refusal", copy, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without a log, so the text read below was written by this case's
        // script.
        QFile::remove(log);
        app->SetCashDiscountCouponsPrintScript(c.File);
        // Drops the coupon script loaded for the previous case, so the sale below loads the file
        // just named.
        FreeCashScript(TCashScriptKind::DiscountCouponsPrint);
        ui().Clear();
        const qint64 lastDoc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        Row(100, 5);
        desk->ActionNewExecute();
        const qint64 doc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        // Checked for both cases: a coupon script that refuses must not stop the receipt from
        // being stored.
        ASSERT_GT(doc, lastDoc) << Alerts().join(u'\n').toStdString();
        const QString guid = Value(u"select coalesce(max(guid), '') from discount_coupons where id_out_invoices_gen = :d"_s, {doc}).toString();
        if (c.Issued) {
            // A GUID without braces is 36 characters long: 32 hexadecimal digits and 4 hyphens.
            ASSERT_EQ(guid.size(), 36) << Alerts().join(u'\n').toStdString();
            const QString written = ReadLog(log);
            EXPECT_TRUE(written.contains(u"Код купона: "_s + guid)) << written.toStdString();
            EXPECT_TRUE(written.contains(u"Купон 5%"_s)) << written.toStdString();
        } else {
            EXPECT_EQ(guid, QString());
            // Fatal, because last() must not be called on an empty list.
            ASSERT_FALSE(Alerts().isEmpty());
            EXPECT_EQ(Alerts().last().section(u'|', 0, 1),
                      u"Ошибка при печати скидочного купона|Это образец скрипта печати скидочного купона: подключите скрипт вашего аппарата"_s);
        }
    }
    app->SetCashDiscountCouponsPrintScript(QString());
}
