/*
 * Generates a Firebird EXECUTE BLOCK that returns goods with a price and a percentage column per
 * chosen list, runs it in a background thread and finishes the result in memory. The list ID
 * inside each column name ties the steps together: BlockSQL writes it, and Complete,
 * PricesCrossColumns and PricesCrossCellStyle parse it back. Run keeps the order: read the
 * categories, check the lists, run the block, then complete the rows. Cell styling depends on that
 * completion, because it recognises a best price by a percentage not above 0.
 */
#include "PricesCross.h"

#include "DBThread.h"
#include "DMQueries.h"
#include "Field.h"
#include "MemDataSet.h"
#include "Rounding.h"
#include "zvWaitUnit1.h"

#include <QPointer>
#include <cmath>

const QString TPricesCross::NoListText =
    QStringLiteral("Не выделено ни одного поставщика. Выберите поставщиков, которых Вы хотели бы сравнить.");

namespace {

const QString kPricePrefix = QStringLiteral("PRICE");
const QString kPercentPrefix = QStringLiteral("PERCENT_PLUS");
const QString kCRLF = QStringLiteral("\r\n");

QString idText(qint64 id) { return QString::number(id); }

// An empty list would give "in ()", which is not valid SQL; Run rejects empty Headers before any
// statement is built.
QString headerList(const QList<qint64> &ids)
{
    QStringList l;
    for (qint64 id : ids)
        l << idText(id);
    return l.join(QLatin1Char(','));
}

// The conditions of the loop, each in brackets, joined by "and".
QStringList loopConditions(const TPricesCrossParams &P)
{
    // Both BlockSQL and CountSQL take their conditions from here, so they filter alike. The texts
    // rely on the aliases tx and ph, which both statements must keep.
    QStringList c;
    c << QStringLiteral("ph.id in (") + headerList(P.Headers) + QLatin1Char(')');
    if (!P.GroupCondition.trimmed().isEmpty())
        c << P.GroupCondition.trimmed();
    // The same isEmpty test decides whether BlockSQL declares the parameter and whether Run binds
    // it; the three must stay in step.
    if (!P.NameFilter.isEmpty())
        c << QStringLiteral(" tx.name  containing :FILTER_NAME ");
    return c;
}

// The ID after a prefix of a field name, 0 when none.
qint64 fieldListId(const QString &fieldName, const QString &prefix)
{
    // Case is ignored because Firebird turns the unquoted names of the block into upper case.
    if (!fieldName.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    // The whole remainder must be a number: PRICE12 gives 12, while PRICE_OLD gives 0.
    // PERCENT_PLUS12 does not begin with PRICE, so the two kinds of column cannot be confused.
    const qint64 id = fieldName.mid(prefix.size()).toLongLong(&ok);
    return ok ? id : 0;
}

bool colourSet(quint32 c) { return c != CrossNoColour && c != 0; }

// Walks up from a node, filling what is still unset.
void walkColours(const TCrossStyleInput &In, QString key, TCrossCellStyle &s)
{
    // The step limit ends the walk even if the parent keys form a loop.
    int guard = 0;
    while (!key.isEmpty() && guard++ < 1000 && (!colourSet(s.Font) || !colourSet(s.Back))) {
        const TCrossGroupNode *n = In.Node ? In.Node(key) : nullptr;
        if (!n)
            return;
        // Font and background are filled separately, and the node nearest the start wins for each;
        // a parent supplies only what is still unset.
        if (!colourSet(s.Back) && colourSet(n->Back))
            s.Back = n->Back;
        if (!colourSet(s.Font) && colourSet(n->Font))
            s.Font = n->Font;
        key = n->Parent;
    }
}

} // namespace

QString TPricesCross::BlockSQL(const TPricesCrossParams &P)
{
    QString s = QStringLiteral("EXECUTE BLOCK\r\n");
    if (!P.NameFilter.isEmpty())
        s += QStringLiteral("( FILTER_NAME varchar(100) = :FILTER_NAME )\r\n");
    s += QStringLiteral("RETURNS (");
    for (const char *out : {" ID BIGINT,", " ID_PRODUCER BIGINT,", " NAME VARCHAR(300),", " NAME_PRODUCER VARCHAR(200),",
                            " NAME_COUNTRY VARCHAR(200),", " ISLIVENEED SMALLINT,", " ISRECEPTED SMALLINT,",
                            " ISNEEDRECEPT SMALLINT,", " MAXPERCENT SMALLINT,", " NDS SMALLINT,", " CODE_GROUP varchar(30),",
                            " code_group_name varchar(250)"})
        s += QString::fromLatin1(out) + kCRLF;
    // The style code later looks these columns up as CODE_GROUP plus the category ID, so the name
    // must not change on one side alone.
    for (qint64 c : P.Categories)
        s += QStringLiteral(",code_group") + idText(c) + QStringLiteral(" TID");
    for (qint64 h : P.Headers)
        s += QStringLiteral(",price") + idText(h) + QStringLiteral(" numeric(15,4)") + QStringLiteral(",percent_plus") + idText(h)
             + QStringLiteral(" numeric(10,1)");
    s += QStringLiteral(")") + kCRLF;
    // Without detail by producer nothing else assigns these three outputs, so they stay Null in
    // every row.
    s += QStringLiteral("AS\r\nDECLARE VARIABLE CURRENT_NAME_PRODUCER VARCHAR(250)='';\r\nBEGIN\r\n ID_PRODUCER  = null;\r\n "
                        "NAME_PRODUCER  = null;\r\n NAME_COUNTRY = null;\r\n");
    // The loop over the registered goods of the chosen lists.
    s += QStringLiteral("FOR select distinct\r\n tx.ID,\r\n tx.NAME,\r\n tx.ISLIVENEED,\r\n tx.ISRECEPTED,\r\n tx.ISNEEDRECEPT,\r\n "
                        "tx.MAXPERCENT,\r\n tx.NDS,\r\n tx.CODE");
    // Optional columns are appended as producer first, then categories. The INTO list below has to
    // follow the same order, since Firebird pairs the two by position.
    if (P.DetailByProducer)
        s += QStringLiteral(",px.id,px.name,cx.name");
    for (qint64 c : P.Categories)
        s += QStringLiteral(",(select first 1 gg.id from goods_groups gg join goods_groups_ref ggr on gg.id=ggr.id_goods_groups "
                            "where ggr.id_goods = tx.id and gg.id_goods_groups_cat= ")
             + idText(c) + QLatin1Char(')');
    s += QStringLiteral(" from goods tx ") + kCRLF + QStringLiteral("  join prices_rows p on tx.id = p.id_goods") + kCRLF
         + QStringLiteral("  join prices_headers ph on ph.id = p.id_prices_headers") + kCRLF;
    // Left joins keep price rows without a registered producer; they form a row of their own with
    // a Null producer.
    if (P.DetailByProducer)
        s += QStringLiteral(" left join producers px on px.id = p.id_producers ") + kCRLF
             + QStringLiteral(" left join countries cx on px.id_countries = cx.id") + kCRLF;
    QStringList where;
    for (const QString &c : loopConditions(P))
        where << QLatin1Char('(') + c + QLatin1Char(')');
    s += QStringLiteral(" where ") + where.join(QStringLiteral(" and ")) + kCRLF;
    s += QStringLiteral("    order by ") + (P.Sort == 1 ? QStringLiteral("tx.code,tx.name") : QStringLiteral("tx.name")) + kCRLF;
    s += QStringLiteral("      INTO :ID,\r\n           :NAME,\r\n           :ISLIVENEED,\r\n           :ISRECEPTED,\r\n           "
                        ":ISNEEDRECEPT,\r\n           :MAXPERCENT,\r\n           :NDS,\r\n           :CODE_GROUP");
    if (P.DetailByProducer)
        s += QStringLiteral(",:id_producer,:name_producer,:name_country");
    for (qint64 c : P.Categories)
        s += QStringLiteral(",:code_group") + idText(c);
    // Takes the longest group code the goods code begins with: for 010203 and groups 01 and 0102,
    // the descending order puts 0102 first.
    s += QStringLiteral("  DO\r\nBegin\r\n\r\n");
    // The body: the group name and, per list, its smallest price above 0.
    s += QStringLiteral("   select first 1 name from goods_groups where id_goods_groups_cat is null and :code_group starting CODE  "
                        "order by CODE desc into :code_group_name;")
         + kCRLF;
    for (qint64 h : P.Headers) {
        const QString id = idText(h);
        s += QStringLiteral("price") + id + QStringLiteral("=null;") + kCRLF;
        // An aggregate without grouping returns a row even when nothing matches, so a list without
        // a price above 0 yields Null here.
        s += QStringLiteral(" select min(pr.price) from prices_rows pr where pr.id_goods = :id and pr.id_prices_headers = ") + id
             + QStringLiteral(" and pr.price > 0");
        // Null equals Null under this comparison; a plain "=" would leave the rows without a
        // registered producer with no price.
        if (P.DetailByProducer)
            s += QStringLiteral(" and pr.id_producers  is not distinct from  :id_producer ");
        s += QStringLiteral(" into :price") + id + QLatin1Char(';') + kCRLF;
        // Only a starting value; Complete works out the real percentages on the client.
        s += QStringLiteral("percent_plus") + id + QStringLiteral("=0;") + kCRLF;
    }
    s += QStringLiteral("suspend;\r\nEnd\r\nEnd\r\n");
    return s;
}

QString TPricesCross::CountSQL(const TPricesCrossParams &P)
{
    // The 1=1 lets each condition be appended with a leading "and".
    QString s = QStringLiteral("select count(distinct tx.id) from goods tx join prices_rows p on tx.id = p.id_goods  join "
                               "prices_headers ph on ph.id = p.id_prices_headers  WHERE  1=1");
    for (const QString &c : loopConditions(P))
        s += QStringLiteral(" and ( ") + c + QLatin1Char(')');
    return s;
}

// P is taken by value because the categories read here replace those the caller passed.
bool TPricesCross::Run(MemDataSet *CDS, TPricesCrossParams P, TMyWait *Wait)
{
    // Holds the bound controls off until Run returns, so they do not follow the load or the
    // completion pass row by row.
    ControlsDisabler frozen(CDS);
    P.Categories.clear();
    for (const Variant &v : DMQueryValuesRows(QStringLiteral("select id from goods_groups_cat")))
        P.Categories << v.toInt64();
    // Thrown before the dataset is closed, so an earlier report stays in place.
    if (P.Headers.isEmpty())
        throw EPricesCrossWarning(NoListText);
    CDS->Close();
    QPointer<TDBThread> th = new TDBThread(true, enFibPlus);
    th->SQLText = BlockSQL(P);
    if (!P.NameFilter.isEmpty())
        th->SetParam(QStringLiteral("FILTER_NAME"), Variant(P.NameFilter));
    if (P.Progress)
        th->RecordCountSQL = CountSQL(P);
    // The thread gets a pointer into the local P, so Run must not return while the thread is
    // alive. The same goes for the flag captured by reference below.
    th->IDArr().Add(&P.GroupIDs);
    th->SetReturnData(CDS);
    if (Wait)
        th->SetWaitForm(Wait);
    bool failed = false;
    th->OnTerminate = [&failed](TDBThread *t) { failed = !t->ExceptionMessage().isEmpty() || t->Terminated(); };
    th->start();
    // The QPointer turns null once the thread object is destroyed, which ends the wait; events are
    // handled meanwhile. After this point th must not be used.
    WaitProcessingEvents([&] { return !th.isNull(); });
    // A run the user stopped counts as failed too, so partial rows are never completed.
    if (failed || !CDS->Active())
        return false;
    if (Wait)
        Wait->SetText(QStringLiteral("Анализ полученных данных"));
    Complete(*CDS);
    CDS->First();
    return true;
}

void TPricesCross::Complete(DataSet &CDS)
{
    // The pairs of each list.
    std::vector<std::pair<Field *, Field *>> pairs;
    // Fields are paired once before the row loop; a price column without its percentage column is
    // left out.
    for (int i = 0; i < CDS.FieldCount(); ++i) {
        Field *f = CDS.Fields(i);
        const qint64 id = fieldListId(f->FieldName(), kPricePrefix);
        if (id == 0)
            continue;
        if (Field *pct = CDS.FindField(kPercentPrefix + idText(id)))
            pairs.emplace_back(f, pct);
    }
    for (CDS.First(); !CDS.Eof(); CDS.Next()) {
        qint64 best = 0;
        for (const auto &[price, pct] : pairs) {
            if (price->IsNull())
                continue;
            // Prices have four decimals, so 12.3 becomes 123000. Comparing whole numbers keeps
            // equal prices equal despite floating-point representation.
            const qint64 v = std::llround(price->AsFloat() * 10000.0);
            if (v > 0 && (best == 0 || v < best))
                best = v;
        }
        // With no price above 0 there is nothing to compare with, and the row keeps the zeros the
        // block returned.
        if (best <= 0)
            continue;
        CDS.Edit();
        for (const auto &[price, pct] : pairs) {
            double percent = 0;
            if (!price->IsNull()) {
                const qint64 v = std::llround(price->AsFloat() * 10000.0);
                // With 100 and 112.5 the best is 1000000 and the other 1125000, giving 12.5. The
                // -1 asks for one decimal.
                if (v > best)
                    percent = zvRoundTo((double(v) / double(best) - 1.0) * 100.0, -1);
            }
            pct->SetAsFloat(percent);
        }
        CDS.Post();
    }
}

std::vector<TPricesCrossColumn> PricesCrossColumns(const DataSet &CDS, const std::function<QString(qint64)> &Caption)
{
    std::vector<TPricesCrossColumn> out;
    bool firstPrice = true;
    for (int i = 0; i < CDS.FieldCount(); ++i) {
        const QString name = CDS.Fields(i)->FieldName();
        const qint64 pct = fieldListId(name, kPercentPrefix);
        const qint64 price = pct == 0 ? fieldListId(name, kPricePrefix) : 0;
        const qint64 id = pct != 0 ? pct : price;
        if (id == 0)
            continue;
        // Called for the price and the percentage column alike, so twice per list; an empty
        // function would throw here.
        const QString caption = Caption(id);
        if (caption.isEmpty())
            continue;
        TPricesCrossColumn c;
        c.FieldName = name;
        c.IsPrice = price != 0;
        if (c.IsPrice) {
            c.Title = caption + (firstPrice ? QStringLiteral("|Цена") : QStringLiteral("|Цена "));
            // Cleared only for a column that is kept, so a list skipped for lack of a caption does
            // not use up the first title.
            firstPrice = false;
        } else {
            c.Title = caption + QStringLiteral("|%+");
        }
        out.push_back(c);
    }
    return out;
}

QString PricesCrossListCaption(qint64 HeaderID)
{
    const QString code = DMQueryValue(QStringLiteral("select code from prices_headers where id = :id"), {HeaderID}).toString();
    // Blanks alone count as no code, but a code that has text is returned untrimmed.
    if (!code.trimmed().isEmpty())
        return code;
    return DMQueryValue(QStringLiteral("select o.name from orgs o join prices_headers ph on ph.id_orgs=o.id where ph.id = :id"), {HeaderID})
        .toString();
}

TCrossCellStyle PricesCrossCellStyle(const DataSet &Row, const QString &FieldName, const TCrossStyleInput &In)
{
    TCrossCellStyle s;
    // The group found by goods code has priority; the categories follow in their given order and
    // fill only what it left unset.
    if (const Field *code = Row.FindField(QStringLiteral("CODE_GROUP")); code && !code->IsNull())
        walkColours(In, QStringLiteral("code:") + code->AsString(), s);
    for (qint64 cat : In.Categories) {
        if (colourSet(s.Font) && colourSet(s.Back))
            break;
        const Field *g = Row.FindField(QStringLiteral("CODE_GROUP") + idText(cat));
        if (g && !g->IsNull())
            walkColours(In, QStringLiteral("group:") + g->AsString(), s);
    }
    // With no best-price styling configured the function ends here, so BestPrice stays false even
    // for the smallest price.
    if (!In.MinPriceBold && !colourSet(In.MinPriceColor) && !colourSet(In.MinPriceBackground))
        return s;
    const qint64 id = fieldListId(FieldName, kPricePrefix);
    if (id == 0)
        return s;
    const Field *price = Row.FindField(FieldName);
    const Field *pct = Row.FindField(kPercentPrefix + idText(id));
    // Reads the completed, rounded percentage: ties with the best price qualify, and so does
    // 100.04 against 100, whose 0.04 percent rounds to 0. A missing or Null percentage does not
    // rule a price out.
    if (!price || price->IsNull() || price->AsFloat() <= 0 || (pct && !pct->IsNull() && pct->AsFloat() > 0))
        return s;
    s.BestPrice = true;
    s.Bold = In.MinPriceBold;
    // Unlike the category pass, a configured best-price colour replaces one already set by a
    // group; an unset one leaves the group's colour.
    if (colourSet(In.MinPriceColor))
        s.Font = In.MinPriceColor;
    if (colourSet(In.MinPriceBackground))
        s.Back = In.MinPriceBackground;
    return s;
}
