// The drug register site's addresses, its list and detail pages as the parsers read them, and the
// background search over pages served from 127.0.0.1.
#include "GRLSFind.h"
#include "GRLSSearchThread.h"
#include "HttpStandIn.h"
#include "MemDataSet.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

namespace {

// One record row of the list page.
QString GrlsRow(const QString &id, const QString &name, const QString &end)
{
    // The id fills both the det() argument and the registration number, so "a1" must come back as
    // ID a1 and REG_NUMBER ЛП-a1. The entities, the blanks around таблетки and the &nbsp; in the
    // last date cell give the parser something to decode, trim and read as no date.
    return QStringLiteral("<tr class=\"hi_sys poi\" onclick=\"det(&#39;%1&#39;)\"><td class=\"x\">1</td><td>%2</td>"
                          "<td>МНН &amp; Ко</td><td class=\"f\"> таблетки; </td><td>Держатель</td><td class=\"c\">Россия</td>"
                          "<td>ЛП-%1</td><td class=\"d\">01.02.2020</td><td class=\"d\">%3</td><td class=\"d\">&nbsp;</td></tr>")
        .arg(id, name, end);
}

// The announced count is independent of the rows passed in, which lets a test promise more records
// than it serves.
QString GrlsPage(int found, const QStringList &rows)
{
    // arg() runs on the heading alone, before the rows are joined, so a percent sign inside a row
    // cannot be taken for a placeholder.
    return QStringLiteral("<html><span id=\"ctl00_plate_lrecn\" class=\"n\">Найдено: %1</span><table>").arg(found) +
           rows.join(QString()) + QStringLiteral("</table></html>");
}

// Appended to a forms table this completes a detail page; without it the parser stops with error
// 12. The name is the third cell, after the row number and the kind of work.
const QString GrlsSites = QStringLiteral(
    "<table id=\"ctl00_plate_gr_mnf\"><tr><td>1</td><td>Производство</td><td>Завод &quot;А&quot;</td><td>Москва</td>"
    "<td>Россия</td></tr></table>");

} // namespace

TEST(registers_GRLSFind, ListAddressCarriesEncodedValues)
{
    TGRLSSearchParams p;
    // With no search value set there is no address at all, rather than one that would list the
    // whole register.
    EXPECT_TRUE(GRLSListURL(QStringLiteral("https://h"), p, 0).isEmpty());
    // The outer blanks are trimmed and the Cyrillic letters become UTF-8 percent codes: Л is
    // %D0%9B and П is %D0%9F.
    p.Reg = QStringLiteral(" ЛП-001 ");
    const QString url = GRLSListURL(QStringLiteral("https://h"), p, 0);
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://h/GRLS.aspx?RegNumber=%D0%9B%D0%9F-001&MnnR=&lf=&TradeNmR=&")));
    // Page 0 leaves the :P_NUM mark in place, so the address is a template that GRLSListURLForPage
    // fills for each page.
    EXPECT_TRUE(url.endsWith(QStringLiteral("pageNum=:P_NUM")));
    EXPECT_TRUE(GRLSListURLForPage(url, 3).endsWith(QStringLiteral("pageNum=3")));
    // A value cannot add parameters of its own.
    p.Name = QStringLiteral("a&pageSize=1000#x");
    // Parsing the address back shows what a server would see: an unescaped & would cut the name to
    // "a", and an unescaped # would start the fragment.
    const QUrlQuery q(QUrl(GRLSListURL(QStringLiteral("https://h"), p, 1)));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("TradeNmR"), QUrl::FullyDecoded), QStringLiteral("a&pageSize=1000#x"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("10"));
}

TEST(registers_GRLSFind, ListPageReading)
{
    // A fixed day keeps the expiry checks stable: 01.01.2020 lies before it and 01.01.2030 after
    // it.
    const DateTime today = dt::EncodeDate(2024, 6, 1);
    // The error span is an information answer.
    const TGRLSListPage err = ParseGRLSListPage(
        QStringLiteral("<span id=\"ctl00_plate_lerr\" style=\"x\">Ничего не найдено</span>"), true, false, today);
    EXPECT_EQ(err.Result, TGRLSListPage::Information);
    EXPECT_EQ(err.InfoResult, QStringLiteral("Ничего не найдено"));
    EXPECT_EQ(err.InfoResultHeader, QStringLiteral("Получен результат с ответом:"));
    EXPECT_EQ(ParseGRLSListPage(QStringLiteral("<html/>"), true, false, today).Result, TGRLSListPage::Unknown);
    const TGRLSListPage zero = ParseGRLSListPage(GrlsPage(0, {}), true, false, today);
    EXPECT_EQ(zero.Result, TGRLSListPage::Unknown);
    // An announced count of 0 is treated like an unreadable one: the result stays Unknown and the
    // warning quotes the text of the span.
    EXPECT_EQ(zero.WarningResult, QStringLiteral("Не найдено количество строк в строке: Найдено: 0"));

    // The second flag is now true, which drops records whose end date has passed.
    const TGRLSListPage p = ParseGRLSListPage(
        GrlsPage(3, {GrlsRow(QStringLiteral("a1"), QStringLiteral("Аспирин"), QStringLiteral("01.01.2030")),
                     GrlsRow(QStringLiteral("a2"), QStringLiteral("Старый"), QStringLiteral("01.01.2020")),
                     GrlsRow(QStringLiteral("a3"), QStringLiteral("Бессрочный"), QString())}),
        true, true, today);
    EXPECT_EQ(p.Found, 3);
    // Read counts every row parsed, including the dropped one. Comparing it with Found tells
    // whether the site delivered everything, which the size of Kept could not.
    EXPECT_EQ(p.Read, 3);
    ASSERT_EQ(p.Kept.size(), 2); // the expired one is read, not kept; an empty end date stays
    EXPECT_EQ(p.Kept[0].ID, QStringLiteral("a1"));
    EXPECT_EQ(p.Kept[0].MNN, QStringLiteral("МНН & Ко"));
    EXPECT_EQ(p.Kept[0].FORM, QStringLiteral("таблетки"));
    EXPECT_EQ(p.Kept[0].NAME_COUNTRY, QStringLiteral("Россия"));
    EXPECT_EQ(p.Kept[0].REG_NUMBER, QStringLiteral("ЛП-a1"));
    // Dates are day first, so 01.02.2020 is the 1st of February.
    EXPECT_EQ(p.Kept[0].DATE_REGISTRY, dt::EncodeDate(2020, 2, 1));
    EXPECT_EQ(p.Kept[0].DATE_NEW, 0);
    EXPECT_EQ(p.Kept[1].NAME, QStringLiteral("Бессрочный"));
    EXPECT_EQ(p.Kept[1].DATE_END, 0);
}

TEST(registers_GRLSFind, DetailPageReading)
{
    // The parser makes one entry per package, not per table row: three list items plus one give
    // four forms, and раствор lands at index 3.
    const QString forms = QStringLiteral(
        "<table id=\"ctl00_plate_drugforms\"><tr><td class=\"a\">таблетки</td><td>10 мг</td><td><ul><li>блистер 10</li>"
        "<li>блистер 20</li><li>банка 50</li></ul></td></tr><tr><td>раствор</td><td>5%</td><td><ul><li>флакон</li></ul>"
        "</td></tr></table>");
    const TGRLSDetail d = ParseGRLSDetailPage(forms + GrlsSites);
    EXPECT_EQ(d.ErrorNumber, 0);
    ASSERT_EQ(d.Forms.size(), 4);
    EXPECT_EQ(d.Forms[2].Upak, QStringLiteral("банка 50"));
    EXPECT_EQ(d.Forms[3].LekForm, QStringLiteral("раствор"));
    ASSERT_EQ(d.Sites.size(), 1);
    EXPECT_EQ(d.Sites[0].Name, QStringLiteral("Завод \"А\""));
    EXPECT_EQ(d.Sites[0].Country, QStringLiteral("Россия"));

    struct Case
    {
        QString Page;
        int Error;
        int Forms;
    };
    // Each fragment breaks off at a different point, and the error number tells where. An unclosed
    // package list (10) yields no forms although one item was complete, while faults in the sites
    // part (12 and 13) keep the four forms already read. A filled Forms list therefore does not
    // prove success; ErrorNumber must be checked.
    const Case cases[] = {
        {QStringLiteral("<html/>"), 1, 0},
        {QStringLiteral("ctl00_plate_drugforms <td>x</td>"), 2, 0},
        {QStringLiteral("ctl00_plate_drugforms<td>ф</td><td>д</td><ul><li>у</li></table>"), 10, 0},
        {QStringLiteral("ctl00_plate_drugforms<td>ф</td><td>д</td></table>"), 9, 0},
        {QStringLiteral("ctl00_plate_drugforms<td>ф</td></table>"), 6, 0},
        {forms, 12, 4},
        {forms + QStringLiteral("id=\"ctl00_plate_gr_mnf\"<td>1</td><td>a</td>"), 13, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Page.toStdString());
        const TGRLSDetail e = ParseGRLSDetailPage(c.Page);
        EXPECT_EQ(e.ErrorNumber, c.Error);
        EXPECT_EQ(e.Forms.size(), c.Forms);
    }
    EXPECT_EQ(ParseGRLSDetailPage(QStringLiteral("<html/>")).ErrorText(), QStringLiteral("Получен нераспозанный результат(1)"));
}

TEST(registers_GRLSFind, SearchReadsEveryAnnouncedPage)
{
    // 25 records, every second one expired: three pages are still read.
    QList<int> pagesAsked;
    HttpStandIn site([&](const HttpStandInRequest &r) {
        // The page number is taken from the request itself, so the answer depends on what the
        // thread really asked for.
        const int page = QUrlQuery(QUrl(QString::fromLatin1(r.Target))).queryItemValue(QStringLiteral("pageNum")).toInt();
        pagesAsked << page;
        QStringList rows;
        // Ten rows a page, as the address requests; page 3 runs from 20 to min(25, 30) and has
        // five rows.
        for (int i = (page - 1) * 10; i < std::min(25, page * 10); ++i)
            rows << GrlsRow(QString::number(i), QStringLiteral("Лек"), i % 2 ? QStringLiteral("01.01.2000") : QString());
        HttpStandInAnswer a;
        a.Body = GrlsPage(25, rows).toUtf8();
        return a;
    });
    TGRLSSearchParams p;
    p.Name = QStringLiteral("Лек");
    MemDataSet cds;
    TMyThread t;
    t.CDS = &cds;
    // Page 0 again, because the thread needs the template with the page mark and not the address
    // of one page.
    t.URL = GRLSListURL(site.Url(QString()), p, 0);
    t.OnlyEnabled = true;
    // All fields are set before start(), since the thread reads them while it runs.
    t.Today = dt::EncodeDate(2024, 1, 1);
    t.start();
    ASSERT_TRUE(t.wait(30000));
    EXPECT_EQ(pagesAsked, (QList<int>{1, 2, 3}));
    // The even numbers 0 to 24 have no end date and stay, which makes 13. Stopping once the kept
    // rows ran short of a full page would have missed some.
    EXPECT_EQ(cds.RecordCount(), 13);
    EXPECT_TRUE(t.ErrorResult.isEmpty());
    EXPECT_TRUE(t.WarningResult.isEmpty());

    // A page that adds nothing ends the search with the warning.
    HttpStandIn short_([&](const HttpStandInRequest &r) {
        // Page 1 brings one row and later pages none, though 25 are announced; without a stop on
        // an empty page the search could go on asking.
        const bool first = r.Target.endsWith("pageNum=1");
        HttpStandInAnswer a;
        a.Body = GrlsPage(25, first ? QStringList{GrlsRow(QStringLiteral("1"), QStringLiteral("Лек"), QString())} : QStringList{})
                     .toUtf8();
        return a;
    });
    TMyThread t2;
    t2.CDS = &cds;
    t2.URL = GRLSListURL(short_.Url(QString()), p, 0);
    t2.start();
    ASSERT_TRUE(t2.wait(30000));
    // The message says 1 although the same data set served the first search, so the count belongs
    // to this run alone.
    EXPECT_EQ(t2.WarningResult, QStringLiteral("Получено записей меньше, чем найдено на сайте: 1 из 25"));
}
