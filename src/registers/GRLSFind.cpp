#include "GRLSFind.h"

#include "Encodings.h"
#include "Formatting.h"

#include <QUrl>

namespace {

const QString ListPath = QStringLiteral(
    "/GRLS.aspx?RegNumber=:P_REGNUMBER&MnnR=:P_MNNR&lf=:P_LF&TradeNmR=:P_TRADENMR&OwnerName=:P_OWNERNAME&MnfOrg=:P_MNFORG"
    "&MnfOrgCountry=:P_MNFORGCOUNTRY&isfs=0&isND=-1&regtype=&pageSize=10&order=TradeName&orderType=asc&pageNum=:P_NUM");
const QString ErrorSpan = QStringLiteral("<span id=\"ctl00_plate_lerr\"");
const QString CountSpan = QStringLiteral("<span id=\"ctl00_plate_lrecn\" ");
const QString RowMarker = QStringLiteral("<tr class=\"hi_sys poi\" onclick=\"det(&#39;");
const QString SitesMarker = QStringLiteral("id=\"ctl00_plate_gr_mnf\"");

QString Enc(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v.trimmed())); }

// The text between the next ">" after from and the following "</span>"; empty when missing.
QString SpanText(const QString &page, int from)
{
    const int gt = page.indexOf(QLatin1Char('>'), from);
    if (gt < 0)
        return QString();
    const int end = page.indexOf(QStringLiteral("</span>"), gt);
    return end < 0 ? QString() : page.mid(gt + 1, end - gt - 1);
}

// One cell: opening is "<td>" (content right after it) or "<td" (content after its ">").
// pos moves 5 characters past the cell's end; false when the cell is incomplete.
bool NextCell(const QString &page, int &pos, const QString &opening, QString &content, int limit = -1)
{
    const int at = page.indexOf(opening, pos);
    if (at < 0 || (limit >= 0 && at >= limit))
        return false;
    int start = at + opening.size();
    if (opening == QStringLiteral("<td")) {
        const int gt = page.indexOf(QLatin1Char('>'), start);
        if (gt < 0)
            return false;
        start = gt + 1;
    }
    const int end = page.indexOf(QStringLiteral("</td>"), start);
    if (end < 0)
        return false;
    content = page.mid(start, end - start);
    pos = end + 5;
    return true;
}

DateTime PageDate(const QString &text)
{
    const QString t = text.trimmed();
    DateTime d = 0;
    if (t.isEmpty() || t == QStringLiteral("&nbsp;") || !TryStrToDate(t, d, RussianFormatSettings()))
        return 0;
    return d;
}

// A detail cell inside [pos, limit): "<td", ">" (error gtErr), "</td>" (error endErr).
int DetailCell(const QString &page, int &pos, int limit, QString &content, int gtErr, int endErr)
{
    const int at = page.indexOf(QStringLiteral("<td"), pos);
    if (at < 0 || at >= limit)
        return -1; // no further cell
    const int gt = page.indexOf(QLatin1Char('>'), at + 3);
    if (gt < 0 || gt >= limit)
        return gtErr;
    const int end = page.indexOf(QStringLiteral("</td>"), gt);
    if (end < 0 || end >= limit)
        return endErr;
    content = DecodeXHtml(page.mid(gt + 1, end - gt - 1)).trimmed();
    pos = end + 5;
    return 0;
}

} // namespace

bool TGRLSSearchParams::Empty() const
{
    for (const QString *s : {&Name, &MNN, &Form, &FirmName, &Producer, &Country, &Reg})
        if (!s->trimmed().isEmpty())
            return false;
    return true;
}

QString GRLSListURL(const QString &Base, const TGRLSSearchParams &p, int PageNum)
{
    if (p.Empty())
        return QString();
    QString url = Base + ListPath;
    url.replace(QStringLiteral(":P_REGNUMBER"), Enc(p.Reg));
    url.replace(QStringLiteral(":P_MNNR"), Enc(p.MNN));
    url.replace(QStringLiteral(":P_LF"), Enc(p.Form));
    url.replace(QStringLiteral(":P_TRADENMR"), Enc(p.Name));
    url.replace(QStringLiteral(":P_OWNERNAME"), Enc(p.FirmName));
    url.replace(QStringLiteral(":P_MNFORGCOUNTRY"), Enc(p.Country));
    url.replace(QStringLiteral(":P_MNFORG"), Enc(p.Producer));
    return GRLSListURLForPage(url, PageNum);
}

QString GRLSListURLForPage(const QString &URL, int PageNum)
{
    QString url = URL;
    if (PageNum > 0)
        url.replace(QStringLiteral(":P_NUM"), QString::number(PageNum));
    return url;
}

QString GRLSDetailURL(const QString &Base, const QString &ID)
{
    return Base + QStringLiteral("/Grls_View_v2.aspx?routingGuid=") + Enc(ID) + QStringLiteral("&t=");
}

TGRLSListPage ParseGRLSListPage(const QString &Page, bool FirstPage, bool OnlyEnabled, DateTime Today)
{
    TGRLSListPage r;
    const int err = Page.indexOf(ErrorSpan);
    if (err >= 0) {
        r.Result = TGRLSListPage::Information;
        r.InfoResult = SpanText(Page, err + ErrorSpan.size());
        r.InfoResultHeader = QStringLiteral("Получен результат с ответом:");
        return r;
    }
    const int cnt = Page.indexOf(CountSpan);
    if (cnt < 0) {
        r.Result = TGRLSListPage::Unknown;
        return r;
    }
    if (FirstPage) {
        const QString text = SpanText(Page, cnt + CountSpan.size());
        if (!text.contains(QStringLiteral("Найдено:"))) {
            r.Result = TGRLSListPage::Unknown;
            r.InfoResult = text;
            r.InfoResultHeader = QStringLiteral("Получен результат с нераспознанным ответом:");
            return r;
        }
        bool ok = false;
        r.Found = text.mid(8).trimmed().toInt(&ok);
        if (!ok || r.Found <= 0) {
            r.Found = 0;
            r.Result = TGRLSListPage::Unknown;
            r.WarningResult = QStringLiteral("Не найдено количество строк в строке: ") + text;
            return r;
        }
    }
    int pos = 0;
    const QString td = QStringLiteral("<td>"), tdOpen = QStringLiteral("<td");
    for (;;) {
        const int at = Page.indexOf(RowMarker, pos);
        if (at < 0)
            break;
        pos = at + RowMarker.size();
        const int idEnd = Page.indexOf(QStringLiteral("&#39;"), pos);
        if (idEnd < 0)
            break;
        TGRLSRecord rec;
        rec.ID = DecodeXHtml(Page.mid(pos, idEnd - pos));
        pos = idEnd;
        QString skip, name, mnn, form, owner, country, reg, d1, d2, d3;
        if (!NextCell(Page, pos, tdOpen, skip) || !NextCell(Page, pos, td, name) || !NextCell(Page, pos, td, mnn) ||
            !NextCell(Page, pos, tdOpen, form) || !NextCell(Page, pos, td, owner) || !NextCell(Page, pos, tdOpen, country) ||
            !NextCell(Page, pos, td, reg) || !NextCell(Page, pos, tdOpen, d1) || !NextCell(Page, pos, tdOpen, d2) ||
            !NextCell(Page, pos, tdOpen, d3))
            break;
        rec.NAME = DecodeXHtml(name);
        rec.MNN = DecodeXHtml(mnn);
        form = form.trimmed();
        if (form.endsWith(QLatin1Char(';')))
            form.chop(1);
        rec.FORM = DecodeXHtml(form);
        rec.NAME_OWNER = DecodeXHtml(owner);
        rec.NAME_COUNTRY = DecodeXHtml(country);
        rec.REG_NUMBER = reg;
        rec.DATE_REGISTRY = PageDate(d1);
        rec.DATE_END = PageDate(d2);
        rec.DATE_NEW = PageDate(d3);
        ++r.Read;
        if (!(OnlyEnabled && rec.DATE_END != 0 && rec.DATE_END < Today))
            r.Kept << rec;
    }
    return r;
}

QString TGRLSDetail::ErrorText() const
{
    return QStringLiteral("Получен нераспозанный результат(") + QString::number(ErrorNumber) + QLatin1Char(')');
}

TGRLSDetail ParseGRLSDetailPage(const QString &Page)
{
    TGRLSDetail d;
    auto fail = [&d](int n) {
        d.ErrorNumber = n;
        return d;
    };
    // Forms and packages.
    const int forms = Page.indexOf(QStringLiteral("ctl00_plate_drugforms"));
    if (forms < 0)
        return fail(1);
    const int formsEnd = Page.indexOf(QStringLiteral("</table>"), forms);
    if (formsEnd < 0)
        return fail(2);
    int pos = forms;
    for (;;) {
        QString form, doze;
        int rc = DetailCell(Page, pos, formsEnd, form, 4, 5);
        if (rc < 0)
            break;
        if (rc > 0)
            return fail(rc);
        rc = DetailCell(Page, pos, formsEnd, doze, 7, 8);
        if (rc < 0)
            return fail(6);
        if (rc > 0)
            return fail(rc);
        const int ul = Page.indexOf(QStringLiteral("<ul>"), pos);
        if (ul < 0 || ul >= formsEnd)
            return fail(9);
        const int ulEnd = Page.indexOf(QStringLiteral("</ul>"), ul);
        if (ulEnd < 0 || ulEnd >= formsEnd)
            return fail(10);
        int li = ul;
        for (;;) {
            const int open = Page.indexOf(QStringLiteral("<li>"), li);
            if (open < 0 || open >= ulEnd)
                break;
            const int close = Page.indexOf(QStringLiteral("</li>"), open);
            if (close < 0 || close > ulEnd)
                return fail(11);
            d.Forms << TGRLSFormRow{form, doze, DecodeXHtml(Page.mid(open + 4, close - open - 4)).trimmed()};
            li = close + 5;
        }
        pos = ulEnd + 5;
    }
    // Production sites.
    const int sites = Page.indexOf(SitesMarker);
    if (sites < 0)
        return fail(12);
    const int sitesEnd = Page.indexOf(QStringLiteral("</table>"), sites);
    if (sitesEnd < 0)
        return fail(13);
    pos = sites;
    for (;;) {
        QString skip;
        int rc = DetailCell(Page, pos, sitesEnd, skip, 14, 15);
        if (rc < 0)
            break;
        if (rc > 0)
            return fail(rc);
        TGRLSSiteRow row;
        QString *cells[] = {&row.ProducerType, &row.Name, &row.Address, &row.Country};
        bool begun = false, end = false;
        for (int i = 0; i < 4; ++i) {
            rc = DetailCell(Page, pos, sitesEnd, *cells[i], 16 + 2 * i, 17 + 2 * i);
            if (rc < 0) {
                end = true;
                break;
            }
            if (rc > 0) {
                if (begun)
                    d.Sites << row;
                return fail(rc);
            }
            begun = true;
        }
        if (begun)
            d.Sites << row;
        if (end)
            break;
    }
    return d;
}
