/*
 * Connects an invoice's rows dataset with the scan for rejected series: it names the columns to
 * read, words the counts found, filters rows by the type of finding and builds the register's
 * report rows. The report row is read from the dataset's current row, so the caller positions it
 * first.
 */
#include "InvoiceBadSeries.h"

#include "DataSet.h"
#include "Field.h"
#include "Formatting.h"

namespace {

// A column the dataset lacks and a Null value give the same answer, so callers need not tell them
// apart.
Variant value(DataSet &Rows, const char *name)
{
    Field *f = Rows.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->Value() : Variant::null();
}

qint64 number(DataSet &Rows, const char *name)
{
    const Variant v = value(Rows, name);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

// A denominator as stored with its numerator: an absent one counts as 1.
int dnmr(DataSet &Rows, const char *name)
{
    // Zero and negative values count as 1 too, so a quantity built from the result has no zero
    // denominator.
    const qint64 d = number(Rows, name);
    return d > 0 ? int(d) : 1;
}

} // namespace

TBadSeriesScanColumns InvoiceBadSeriesColumns()
{
    TBadSeriesScanColumns c;
    c.IDCards = QStringLiteral("ID_CARDS");
    c.IDGoods = QStringLiteral("ID_GOODS");
    c.IDProducer = QStringLiteral("ID_PRODUCERS");
    c.Seria = QStringLiteral("SERIA");
    c.Name = QStringLiteral("NAME");
    c.Barcode = QStringLiteral("BarCode");
    c.Gtin = QStringLiteral("GTIN");
    c.IDBS = QStringLiteral("ID_BS");
    return c;
}

QString InvoiceBadSeriesHits(const TBadSeriesScanResult &Result, const std::function<QString(int)> &TypeName)
{
    QStringList lines;
    for (auto it = Result.PerType.cbegin(); it != Result.PerType.cend(); ++it)
        if (it.value() > 0)
            lines << TypeName(it.key()) + QStringLiteral(", Всего : ") + QString::number(it.value()) +
                         QStringLiteral(" позиций.");
    return lines.join(QLatin1Char('\r'));
}

bool PassesBadSeriesTypes(const DataSet &Rows, const DataRow &Row, const QSet<int> &Types)
{
    // Without ticked types the filter is off; with some ticked, a row that has no finding type is
    // hidden.
    if (Types.isEmpty())
        return true;
    const Variant t = Rows.RowValue(Row, QStringLiteral("TYPE_BS"));
    return !t.isNullOrEmpty() && Types.contains(t.toInt());
}

TBadSeriesReportRow InvoiceBadSeriesReportRow(TInvoiceProfile Profile, DataSet &Rows, const TInvoiceBadSeriesHeader &Header,
                                              const TBadSeriesReportParams &Params)
{
    TBadSeriesReportRow r;
    r.IDGoods = number(Rows, "ID_GOODS");
    r.IDStorage = Header.IDStorage;
    r.IDSupplier = number(Rows, "ID_ORGS_SUP");
    r.IDProducer = number(Rows, "ID_PRODUCERS");
    const qint64 own = number(Rows, "QUANTITY"), sup = number(Rows, "QUANTITY_SUP");
    const int ownD = dnmr(Rows, "QUANTITY_DNMR"), supD = dnmr(Rows, "QUANTITY_SUP_DNMR");
    // Numerator and denominator change sides together. With QUANTITY 5/1 and QUANTITY_SUP 3/10 an
    // incoming invoice reports 5/1 in and 3/10 out, an outgoing one 3/10 in and 5/1 out.
    const bool incoming = Profile == TInvoiceProfile::Incoming;
    r.QuantityNum = incoming ? own : sup;
    r.QuantityDnmr = incoming ? ownD : supD;
    r.QuantityOutNum = incoming ? sup : own;
    r.QuantityOutDnmr = incoming ? supD : ownD;
    // A date of 0 means none was chosen.
    r.DateDoc = Params.Date != 0 ? Params.Date : Header.DateDoc;
    r.Seria = value(Rows, "SERIA").toString();
    r.Comment = !Params.Comment.isEmpty()
                    ? Params.Comment
                    : QStringLiteral("Накладная № ") + Header.NumberDoc + QStringLiteral(" от ") + DateToStr(Header.DateDoc) +
                          QStringLiteral(", осн: ") + Header.ReasonText;
    const Variant letterDate = value(Rows, "DATE_DOC_BSL");
    r.LetterText = value(Rows, "DESCR_BS").toString() + QStringLiteral(" от ") +
                   (letterDate.isNullOrEmpty() ? QString() : DateToStr(letterDate.toDouble()));
    return r;
}
