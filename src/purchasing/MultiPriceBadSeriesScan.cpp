/*
 * Walks the shown rows of a merged price list, asks a database procedure about each row that
 * carries a series, and gathers the rejected results in a separate set. Row texts are first held
 * in a hash by row ID and copied into the list in a second pass, once the query work has ended.
 * The findings set, the counter and the stop flag are shared state that each scan resets, so read
 * them before scanning again. A thin wrapper turns the outcome into messages and a yes/no answer.
 * The search statement builder stands apart and only produces text.
 */
#include "MultiPriceBadSeriesScan.h"

#include "Field.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QHash>

namespace {

const QString kScanCall =
    QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,null)");
// The order here is the order of the parts in a finding's text.
const char *const kResultParts[] = {"RESULT_NAME_LETTER", "RESULT_DATE_DOC_LETTER", "RESULT_SERIA", "RESULT_NAME",
                                    "RESULT_TYPENAME"};

// A column the dataset lacks reads as Null instead of failing.
Variant valueOf(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QLatin1String(name));
    return f ? f->Value() : Variant::null();
}

// One positive quantity is enough; missing and Null fields count as not ordered.
bool ordered(const DataSet &ds, const QStringList &fields)
{
    for (const QString &n : fields)
        if (const Field *f = ds.FindField(n); f && !f->IsNull() && f->AsFloat() > 0)
            return true;
    return false;
}

// The search query's macros: each takes its fixed text in one mode and nothing in the other.
struct SearchPredicate
{
    const char *containing, *starting;
};
const SearchPredicate kSearchPredicates[] = {
    {"pr.name_original containing", "pr.name_norm starting"},
    {"qt.name containing", "qt.name_norm starting"},
    {"g.name containing", "g.name_norm starting"},
};

} // namespace

// Both modes give the same line layout, the unused macro leaving only a blank: Containing yields
// "pr.name_original containing  :name" (two blanks), otherwise " pr.name_norm starting :name" (a
// leading blank).
QString MultiPriceSearchSQL(bool Containing)
{
    QStringList lines{QStringLiteral("select pr.name_original as name,pr.name_idx,pr.name_norm"),
                      QStringLiteral("  ,qt.name as name_qt,qt.name_norm as name_norm_qt"),
                      QStringLiteral("  ,g.name as name_goods,g.name_norm as name_norm_goods"), QStringLiteral(",pr.id"),
                      QStringLiteral("from prices_rows pr"), QStringLiteral("        left join goods g on pr.id_goods = g.id"),
                      QStringLiteral("        left join goods_qt qt on pr.id_goods_qt = qt.id"), QStringLiteral("where")};
    // One joint fewer than there are predicates: the size check below keeps an "or" from following
    // the last one. A further predicate needs a further joint.
    const QStringList joins{QStringLiteral("or "), QStringLiteral("or")};
    int i = 0;
    for (const SearchPredicate &p : kSearchPredicates) {
        const QString first = Containing ? QString::fromLatin1(p.containing) : QString();
        const QString second = Containing ? QString() : QString::fromLatin1(p.starting);
        lines << first + QLatin1Char(' ') + second + QStringLiteral(" :name");
        if (i < joins.size())
            lines << joins[i];
        ++i;
    }
    // Sorts by position: the second selected column is name_idx, so a column put before it would
    // change the order.
    lines << QStringLiteral("ORDER BY 2");
    return lines.join(QLatin1Char('\n'));
}

TMultiPriceBadSeriesScan::TMultiPriceBadSeriesScan(fb::Database *db) : FDB(db) {}

int TMultiPriceBadSeriesScan::Scan(DataSet &MainDS, const QStringList &OrderFields)
{
    FFindings = 0;
    FStopped = false;
    ScopedWait wait(true, nullptr, QStringLiteral("Идет сканирование на забракованные серии"), true, true);
    CDSBadSeries.Close();
    CDSBadSeries.GetFieldDefs().Clear();
    // The order of the two definitions matters: the packed rows below address ID as 0 and name as
    // 1.
    CDSBadSeries.GetFieldDefs().Add(QStringLiteral("ID"), ftFloat);
    CDSBadSeries.GetFieldDefs().Add(QStringLiteral("name"), ftWideString, 500);
    CDSBadSeries.CreateDataSet();
    CDSBadSeries.SetLogChanges(false);
    // Findings go straight into the store: the set is new, keeps no change log and has no
    // observers yet.
    PackedRowBuilder finding;
    // Row ID to the text of its first finding, the source of the BADSERIES pass.
    QHash<qint64, QString> first;

    MainDS.DisableControls();
    struct Enable
    {
        DataSet &ds;
        // Runs on an exception too, so the list can't be left with its controls off. Going to the
        // first row before enabling spares the controls the move.
        ~Enable()
        {
            ds.First();
            ds.EnableControls();
        }
    } enable{MainDS};
    if (wait)
        wait.get()->SetAdvancedText(QStringLiteral("Сбор данных"));
    MainDS.First();
    // The divisor of the percentage, kept at 1 or more.
    const int shown = std::max(MainDS.RecordCount(), 1);
    // The row's fields, looked up once.
    const Field *fId = MainDS.FindField(QStringLiteral("ID")), *fSeria = MainDS.FindField(QStringLiteral("SERIA")),
                *fGoods = MainDS.FindField(QStringLiteral("ID_GOODS")), *fProducer = MainDS.FindField(QStringLiteral("ID_PRODUCERS")),
                *fName = MainDS.FindField(QStringLiteral("NAME")), *fBarcode = MainDS.FindField(QStringLiteral("BARCODE"));
    auto value = [](const Field *f) { return f ? f->Value() : Variant::null(); };
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        fb::Statement q(nullptr, tr);
        q.SetSQL(kScanCall);
        q.Prepare();
        const int isBad = q.FieldIndex(QStringLiteral("RESULT_ISBADSERIA"));
        std::vector<int> partAt;
        for (const char *p : kResultParts)
            partAt.push_back(q.FieldIndex(QLatin1String(p)));
        // -1 matches no real value, so the first row shows 0 findings and its percentage at once.
        int rowNo = 0, shownPercent = -1, shownFindings = -1;
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (MainDS.First(); !MainDS.Eof(); MainDS.Next()) {
            ++rowNo;
            // Called ahead of the stop check, so a stop requested in the callback ends the scan
            // before this row is looked up.
            if (OnRow)
                OnRow(wait.get(), rowNo);
            if (wait) {
                // Events (and so the Stop button) are looked at every 100 ms; a stop already
                // requested is seen at once.
                const bool tick = sinceEvents.elapsed() >= 100;
                if (wait.get()->Stopped() || (tick && wait.get()->CheckStop())) {
                    // Only the loop ends: the findings so far are still indexed and written to
                    // BADSERIES below.
                    FStopped = true;
                    break;
                }
                // Whole percents limit the repaints: with 250 rows, row 1 gives 0, row 2 gives 0
                // again and shows nothing, row 3 gives 1. Skipped rows count as well, since rowNo
                // grows before the tests below.
                const int percent = rowNo * 100 / shown;
                const bool progressed = percent != shownPercent;
                if (progressed) {
                    wait.SetProgress(percent);
                    shownPercent = percent;
                }
                // The count of findings is shown with the progress and at each tick, not at
                // every finding (a window repaints for each text).
                if (FFindings != shownFindings && (tick || progressed)) {
                    wait.get()->SetAdvancedText(QStringLiteral("Найдено: ") + QString::number(FFindings));
                    shownFindings = FFindings;
                }
                if (tick)
                    sinceEvents.restart();
            }
            const Variant seria = value(fSeria);
            if (seria.isNullOrEmpty() || seria.toString().isEmpty())
                continue;
            if (!OrderFields.isEmpty() && !ordered(MainDS, OrderFields))
                continue;
            const qint64 id = value(fId).toInt64();
            q.SetParam(QStringLiteral("id_goods"), value(fGoods));
            q.SetParam(QStringLiteral("id_producer"), value(fProducer));
            q.SetParam(QStringLiteral("seria"), seria);
            q.SetParam(QStringLiteral("name"), value(fName));
            q.SetParam(QStringLiteral("barcode"), value(fBarcode));
            QString text;
            for (q.Execute(); !q.Eof(); q.Next()) {
                if (q.Value(isBad).toInt64() == 0)
                    continue;
                // The text is not cleared between results of one row: rejected results A and B add
                // the records "A" and "A; B" and count as two findings.
                if (!text.isEmpty())
                    text += QStringLiteral("; ");
                for (size_t p = 0; p < partAt.size(); ++p) {
                    // The separator is written even when a part is empty, so each part keeps its
                    // place.
                    if (p > 0)
                        text += QStringLiteral(" / ");
                    const Variant v = q.Value(partAt[p]);
                    if (!v.isNullOrEmpty())
                        text += v.toString();
                }
                // Cut to the size of the name field; text itself goes on growing uncut.
                const QString kept = text.left(500);
                finding.begin(2);
                finding.setDouble(0, double(id));
                finding.setString(1, kept);
                CDSBadSeries.AppendPackedRow(finding.finish());
                ++FFindings;
                // Later findings of the same ID don't replace the first.
                if (!first.contains(id))
                    first.insert(id, kept);
            }
            // Ends this row's result before the prepared statement is run with the next row's
            // values.
            q.Close();
        }
    });
    CDSBadSeries.SetIndexFieldNames(QStringLiteral("ID"));
    CDSBadSeries.First();
    // BADSERIES of the rows found: the first record of the row.
    if (Field *bad = MainDS.FindField(QStringLiteral("BADSERIES")); bad && !first.isEmpty()) {
        for (MainDS.First(); !MainDS.Eof(); MainDS.Next()) {
            auto it = first.constFind(valueOf(MainDS, "ID").toInt64());
            if (it == first.constEnd())
                continue;
            MainDS.Edit();
            bad->SetAsString(it.value());
            MainDS.Post();
        }
    }
    return FFindings;
}

// True means only that the user agreed; applying the filter is left to the caller.
bool TMultiPriceBadSeriesScan::ScanAndReport(DataSet &MainDS, const QStringList &OrderFields)
{
    try {
        Scan(MainDS, OrderFields);
    } catch (const Exception &e) {
        // An error during the lookups leaves Scan before its BADSERIES pass, so the list's texts
        // stay as they were.
        CreateHintE(e.message(), QStringLiteral("Сканирование забракованных серий"), 60);
        return false;
    }
    if (FFindings == 0) {
        CreateHintI(QStringLiteral("Сканирование завершено, забракованных позиций не выявлено"));
        return false;
    }
    CreateHintW(QStringLiteral("Сканирование завершено, найдено ") + QString::number(FFindings) + QStringLiteral(" позиций"),
                QStringLiteral("Забраковка"), 360);
    return GetConfirm(QStringLiteral("Отфильтровать найденные позиции?")) == 1;
}
