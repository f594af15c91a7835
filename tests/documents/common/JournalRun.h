#pragma once
// Runs a journal query on its own thread the way the journal window does and keeps the result,
// the statement, the error and the totals; columns are read by invoice number.
#include "InInvoicesListQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "FbStatement.h"
#include "Field.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

struct JournalRun
{
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    QString sql, error;
    int docs = 0;
    Currency out, out1, sup, in;

    // Column values by invoice number.
    std::map<int, double> col(const char *name) const
    {
        std::map<int, double> m;
        for (result->First(); !result->Eof(); result->Next()) {
            Field *f = result->FieldByName(QString::fromLatin1(name));
            m[result->FieldByName(QStringLiteral("NUMBER_DOC"))->AsInteger()] = f->IsNull() ? 0.0 : f->AsFloat();
        }
        return m;
    }
    QList<int> numbers() const
    {
        QList<int> l;
        for (const auto &[n, v] : col("ROW_CNT"))
            l << n;
        return l;
    }
};

// Builds the statement with Build on a new thread of the kind and waits for its end.
inline JournalRun RunJournal(TInvoiceKind Kind, const JournalFilter &f, void (*Build)(const JournalFilter &, TDBThread &))
{
    JournalRun r;
    auto *t = new TDBInvoicesListThread(Kind, true, enUIB);
    t->DisconnectAfterExecute = true;
    t->ndsarr = f.NDSArr;
    t->SetReturnData(r.result.get());
    Build(f, *t);
    r.sql = t->SQLText;
    bool done = false;
    t->OnTerminate = [&](TDBThread *) {
        r.error = t->ExceptionMessage();
        r.docs = t->QNTDocs;
        r.out = t->thSummary()->GetSummaryOut(-1, -1);
        r.out1 = t->thSummary()->GetSummaryOut1(-1, -1);
        r.sup = t->thSummary()->GetSummarySup(-1, -1);
        r.in = t->thSummary()->GetSummaryIn(-1, -1);
        done = true;
    };
    t->start();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
    return r;
}

// Every per-rate column of a journal's result against the one-step statement that writes each
// VAT family for each rate on every row (the lots' price and rate through their computed
// columns), by invoice number, to the last of the four decimals; NULL only where that
// statement gives NULL. Outgoing rows take their sale rate from their lot.
inline void ExpectRateSumsOfOneStepStatement(fb::Database *db, TInvoiceKind Kind, const JournalFilter &f, const JournalRun &r)
{
    const bool in = Kind == TInvoiceKind::Incoming;
    const QString own = QStringLiteral("ir"), lot = in ? QStringLiteral("ir") : QStringLiteral("iir");
    struct Family
    {
        QString Name;
        TSummaryType Mode;
        QString Price, Rate;
    };
    std::vector<Family> families;
    for (const auto &[mode, prefix] : {std::pair{stNDS, "SUMMARY_NDS%1"}, std::pair{stSummaryFull, "SUMMARY_GOODS_NDS%1"},
                                       std::pair{stSummaryNoNDS, "SUMMARY_GOODS_WO_NDS%1"}}) {
        families.push_back({QString::fromLatin1(prefix), mode, own + QStringLiteral(".price"), own + QStringLiteral(".nds")});
        families.push_back({QString::fromLatin1(prefix) + QStringLiteral("_OUT"), mode, lot + QStringLiteral(".price_out"),
                            lot + QStringLiteral(".nds_out")});
        families.push_back({QString::fromLatin1(prefix) + QStringLiteral("_SUP"), mode, QStringLiteral("cards.price"),
                            QStringLiteral("cards.nds")});
    }
    QStringList rates, names, columns;
    for (int n : f.NDSArr)
        rates << QString::number(n);
    const QString q = QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
    for (const QString &b : rates + QStringList{QStringLiteral("X")})
        for (const Family &fam : families) {
            const bool other = b == QLatin1String("X");
            names << fam.Name.arg(b);
            columns << QStringLiteral("sum(")
                           + GenVATSQL(fam.Mode, fam.Price, q, fam.Rate, lot + QStringLiteral(".nds_out"), other ? QString() : b,
                                       other ? rates.join(u',') : QString())
                           + QStringLiteral(")");
        }
    const QString sql = QStringLiteral("select i.number_doc,") + columns.join(u',')
                        + (in ? QStringLiteral(" from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id "
                                               "left join cards on ir.id_cards = cards.id ")
                              : QStringLiteral(" from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id "
                                               "left join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id "
                                               "left join cards on iir.id_cards = cards.id "))
                        + QStringLiteral("where i.date_doc between :a and :b group by i.number_doc");
    fb::WorkScope scope(db, false);
    fb::Statement st(nullptr, scope.transaction());
    st.SetSQL(sql);
    st.SetParam(QStringLiteral("a"), Variant::fromDateTime(f.MinDate));
    st.SetParam(QStringLiteral("b"), Variant::fromDateTime(f.MaxDate));
    st.Execute();
    int invoices = 0;
    for (; !st.Eof(); st.Next(), ++invoices) {
        const std::vector<Variant> row = st.Row();
        const int number = row.at(0).toInt();
        ASSERT_TRUE(r.result->Locate(QStringLiteral("NUMBER_DOC"), Variant(number))) << number;
        for (qsizetype k = 0; k < names.size(); ++k) {
            const Variant &want = row.at(size_t(k) + 1);
            Field *got = r.result->FieldByName(names.at(k));
            SCOPED_TRACE(QStringLiteral("invoice %1, %2").arg(number).arg(names.at(k)).toStdString());
            EXPECT_EQ(got->IsNull(), want.isNullOrEmpty());
            if (!got->IsNull() && !want.isNullOrEmpty())
                EXPECT_EQ(qRound64(got->AsFloat() * 10000), qRound64(want.toDouble() * 10000));
        }
    }
    st.Close(fb::EndAction::StayIn);
    EXPECT_EQ(invoices, r.result->RecordCount());
}

// Runs Check under each way of splitting the per-rate sums ("goodsgroupndsin" 0 and 1) and each
// VAT rounding ("roundnds" 0, 1, 2), then puts the settings back.
inline void ForEachRateSetting(const std::function<void()> &Check)
{
    const std::shared_ptr<const TaxSettings> saved = taxSettings();
    for (int groupRate : {0, 1})
        for (int round : {0, 1, 2}) {
            SCOPED_TRACE(QStringLiteral("goodsgroupndsin %1, roundnds %2").arg(groupRate).arg(round).toStdString());
            TaxSettings t = *saved;
            t.GoodsGroupNDS = int16_t(groupRate);
            t.RoundNDS = int16_t(round);
            setTaxSettings(t);
            Check();
        }
    setTaxSettings(*saved);
}
