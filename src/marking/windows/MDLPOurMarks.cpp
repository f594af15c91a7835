/*
 * Turns typed filter values into the JSON of a register query, and listed rows into plain structs
 * that the sending code can walk. On the query side the pair functions give an empty string for a
 * value to leave out, MDLPJoinMembers drops those, and MDLPFilterBody wraps the rest with the <SF>
 * mark still in place for the page loop. On the row side MDLPSelectByRule yields record numbers,
 * MDLPReadMarkRows reads rows by such numbers, and MDLPGroupByPlace merges them by place. The two
 * functions that walk the list move its cursor and then put it back.
 */
#include "MDLPOurMarks.h"

#include "DM.h"
#include "DataSet.h"
#include "Encodings.h"
#include "MDLPMarkCodes.h"
#include "MoneyText.h"
#include "zvShowHintUnit.h"

#include <QDate>
#include <QSet>
#include <map>

// The sgtin is null test passes over records of single marks, so a box counts as ours only when it
// has a record of its own.
const char *const MDLPPackageLookupSQL = "select id from in_invoices_marks where boxnumber = :sscc and sgtin is null";

namespace {

const char *const kSourceCodes[] = {"", "legacy", "primary"};
const char *const kSourceItems[] = {"Все", "реестр эмитированных до 28.03.21", "реестр эмитированных с 28.03.21"};
const char *const kOurStatusItems[] = {"Все",
                                       "Не найдено у нас",
                                       "Найдено у нас",
                                       "Найдено и отгружено",
                                       "Найдено и отгружено чеком ТЗ",
                                       "Найдено и отгружено в РВ",
                                       "Найдено и не отгружено"};

QString omQuoted(const QString &s) { return QLatin1Char('"') + JSONEscapeString(s) + QLatin1Char('"'); }

QString omTextOf(DataSet &ds, const char *name)
{
    Field *f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

QString MDLPJsonPair(const QString &Name, const QString &Value)
{
    return omQuoted(Name) + QLatin1Char(':') + omQuoted(Value);
}

QString MDLPJsonTextPair(const char *Name, const QString &Value)
{
    const QString v = Value.trimmed();
    return v.isEmpty() ? QString() : MDLPJsonPair(QString::fromLatin1(Name), v);
}

// The test is for exactly 0, the value that stands for no date. The time of day is dropped, so
// 15.03.2021 18:40 becomes "2021-03-15".
QString MDLPJsonDatePair(const QString &Name, DateTime Value)
{
    if (Value == 0)
        return QString();
    return MDLPJsonPair(Name, dt::ToQDate(Value).toString(QStringLiteral("yyyy-MM-dd")));
}

QString MDLPJoinMembers(const QStringList &Members)
{
    // Skipping the empty items keeps stray commas out of the JSON: an empty item, A, an empty item
    // and B give A,B.
    QStringList kept;
    for (const QString &m : Members)
        if (!m.isEmpty())
            kept << m;
    return kept.join(QLatin1Char(','));
}

QString MDLPFilterBody(const QString &Members)
{
    return QStringLiteral("{\"filter\":{") + Members + QStringLiteral("},\"start_from\":<SF>,\"count\":100}");
}

QString MDLPOurMarksFilterMembers(const TMDLPOurMarksFilter &F)
{
    auto text = MDLPJsonTextPair;
    auto date = [](const char *name, DateTime d) { return MDLPJsonDatePair(QString::fromLatin1(name), d); };
    QStringList m{text("sys_id", F.SysID),
                  text("inn", F.INN),
                  text("prod_name", F.ProdName),
                  text("sell_name", F.SellName),
                  text("batch", F.Batch),
                  text("gtin", F.GTIN),
                  text("sgtin", F.SGTIN),
                  text("pack3_id", F.SSCC),
                  date("last_tracing_op_date_from", F.LastTracingFrom),
                  date("last_tracing_op_date_to", F.LastTracingTo),
                  date("emission_operation_date_from", F.EmissionFrom),
                  date("emission_operation_date_to", F.EmissionTo)};
    if (F.Source == 1 || F.Source == 2)
        m << MDLPJsonPair(QStringLiteral("source"), QString::fromLatin1(kSourceCodes[F.Source]));
    // Item 0 of the list means no filter, so item N is row N - 1 of the table: Status 1 reads row
    // 0 and Status 54 reads row 53. The pair is built by hand because its value is an array, which
    // MDLPJsonPair would write as quoted text.
    if (F.Status >= 1 && F.Status <= 54)
        m << omQuoted(QStringLiteral("status")) + QStringLiteral(":[")
                 + omQuoted(QString::fromUtf8(MDLPSGTINStatusNames[F.Status - 1].Code)) + QLatin1Char(']');
    return MDLPJoinMembers(m);
}

QStringList MDLPStatusItems()
{
    QStringList out{QStringLiteral("ВСЕ")};
    for (const TMDLPStatusName &row : MDLPSGTINStatusNames)
        out << QString::fromUtf8(row.Name);
    return out;
}

QStringList MDLPWithdrawalTypeItems()
{
    QStringList out{QStringLiteral("ВСЕ")};
    // The number of types is not written down here: the loop relies on MDLPSGTINWithdrawalTypeText
    // giving an unknown code back as its own digits. Codes must run from 1 without a gap, since
    // the first unknown one ends the list.
    for (int k = 1;; ++k) {
        const QString t = MDLPSGTINWithdrawalTypeText(k);
        if (t == QString::number(k))
            break;
        out << t;
    }
    return out;
}

QStringList MDLPSourceItems()
{
    QStringList out;
    for (const char *s : kSourceItems)
        out << QString::fromUtf8(s);
    return out;
}

QStringList MDLPOurStatusItems()
{
    QStringList out;
    for (const char *s : kOurStatusItems)
        out << QString::fromUtf8(s);
    return out;
}

std::vector<TMDLPMarkRow> MDLPReadMarkRows(DataSet &List, const std::vector<int> &RecNos)
{
    std::vector<TMDLPMarkRow> out;
    if (!List.Active())
        return out;
    const Bookmark here = List.GetBookmark();
    auto read = [&] {
        TMDLPMarkRow r;
        r.RecNo = List.RecNo();
        r.SGTIN = omTextOf(List, "sgtin");
        r.SSCC = omTextOf(List, "pack3_id");
        r.SysID = omTextOf(List, "sys_id");
        r.Expiration = omTextOf(List, "expiration_date");
        r.IsCash = omTextOf(List, "out_invoices_doc_reason_iscash");
        if (Field *f = List.FindField(QStringLiteral("id_in_invoices_marks")); f && !f->IsNull())
            r.IdInMark = f->AsString().trimmed().toLongLong();
        out.push_back(std::move(r));
    };
    // No numbers means the whole list, so a caller whose selection is empty must stop before this
    // call.
    if (RecNos.empty()) {
        for (List.First(); !List.Eof(); List.Next())
            read();
    } else {
        for (int n : RecNos) {
            List.SetRecNo(n);
            read();
        }
    }
    if (List.BookmarkValid(here))
        List.GotoBookmark(here);
    return out;
}

std::vector<int> MDLPSelectByRule(DataSet &List, TMDLPSelectRule Rule, DateTime Today)
{
    std::vector<int> out;
    if (!List.Active())
        return out;
    Field *cash = List.FindField(QStringLiteral("out_invoices_doc_reason_iscash"));
    Field *expiry = List.FindField(QStringLiteral("expiration_date"));
    Field *sscc = List.FindField(QStringLiteral("pack3_id"));
    QSet<QString> seen;
    const Bookmark here = List.GetBookmark();
    // Record numbers are counted along the walk, 1 for the first row, and rows that fail the rule
    // count as well.
    int n = 0;
    for (List.First(); !List.Eof(); List.Next()) {
        ++n;
        bool pass = false;
        switch (Rule) {
        case TMDLPSelectRule::CashReason:
            pass = cash && !cash->AsString().isEmpty();
            break;
        case TMDLPSelectRule::Expired: {
            const QString e = expiry ? expiry->AsString() : QString();
            pass = !e.isEmpty() && Today > StrToDateTimeProtected(e);
            break;
        }
        case TMDLPSelectRule::InSSCC:
            pass = sscc && !sscc->AsString().isEmpty();
            break;
        // Takes one row per box: SSCCs A, A, empty and B give records 1 and 4. That suits Unpack,
        // which handles one box per row.
        case TMDLPSelectRule::FirstInSSCC: {
            const QString s = sscc ? sscc->AsString() : QString();
            if (!s.isEmpty() && !seen.contains(s)) {
                seen.insert(s);
                pass = true;
            }
            break;
        }
        }
        if (pass)
            out.push_back(n);
    }
    if (List.BookmarkValid(here))
        List.GotoBookmark(here);
    return out;
}

std::vector<TMDLPPlaceGroup> MDLPGroupByPlace(const std::vector<TMDLPMarkRow> &Rows)
{
    // The map sorts by SysID and merges in one step: places B, A, B give group A, then group B
    // with its two rows in row order.
    std::map<QString, TMDLPPlaceGroup> places;
    for (const TMDLPMarkRow &r : Rows) {
        if (r.SysID.isEmpty())
            continue;
        TMDLPPlaceGroup &g = places[r.SysID];
        g.SysID = r.SysID;
        // SGTINs and MarkIDs are filled independently, so they can differ in length and must not
        // be paired by index.
        if (!r.SGTIN.isEmpty())
            g.SGTINs << r.SGTIN;
        if (r.IdInMark != 0)
            g.MarkIDs.push_back(r.IdInMark);
    }
    std::vector<TMDLPPlaceGroup> out;
    for (auto &[id, g] : places)
        out.push_back(std::move(g));
    return out;
}

QString MDLPPickPlaceOrOrgID(TDM *DM, const std::function<qint64()> &Pick)
{
    for (;;) {
        const qint64 id = Pick();
        if (id == 0)
            return QString();
        const fb::VarArr row = DM->QueryValues(QStringLiteral("select id, mdlp_storage_id, mdlp_sys_id from orgs where id = :id"),
                                               {Variant(id)}, nullptr);
        if (row.empty() || row[0].isNullOrEmpty()) {
            CreateHintW(QStringLiteral("Не найден контрагент: ") + QString::number(id));
            continue;
        }
        // Column 1, mdlp_storage_id, wins over column 2, mdlp_sys_id; a value of blanks counts as
        // missing.
        for (int k : {1, 2})
            if (int(row.size()) > k && !row[k].isNullOrEmpty() && !row[k].toString().trimmed().isEmpty())
                return row[k].toString().trimmed();
        CreateHintW(QStringLiteral("ID адреса или ID организации не указаны в выбранной организации"));
    }
}
