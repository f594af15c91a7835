/*
 * Assigns service codes to the rows of a report and brings the INNs of two supplier tables
 * together. The interactive run walks the dataset, takes a remembered link or asks through a
 * callback, and writes each code both to the table and to the current dataset row. The barcode
 * pass works on the table alone, in one transaction. On the supplier side one function chooses
 * among three cases, and both the caption and the writing follow that choice, so the user reads
 * the action that will be carried out. The remaining functions build or run the supplier queries.
 */
#include "MOLSRegistration.h"

#include "DM.h"
#include "DataSet.h"
#include "Field.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

namespace {

// Null reads as 0, so the callers test "no code", "no goods" and "no producer" with a single
// comparison.
qint64 MolsInt64Of(const DataSet &ds, const char *f)
{
    const Field *x = ds.FieldByName(QString::fromLatin1(f));
    return x->IsNull() ? 0 : x->AsLargeInt();
}
// A column absent from the dataset gives an empty text, so a report without it can still be
// processed.
QString MolsTextOf(const DataSet &ds, const char *f)
{
    const Field *x = ds.FindField(QString::fromLatin1(f));
    return x ? x->AsString() : QString();
}

// The table is written first: if that statement raises, the dataset row is not touched. The
// dataset then gets the same code, so the walk and the screen see it without reading the report
// again. Report must stand on the row concerned.
void MolsSetCode(TDM *dm, DataSet &Report, qint64 code)
{
    dm->ExecSQL(QStringLiteral("update stat_curr set id_stat_ext_book = :ID_STAT_EXT_BOOK where id = :id"),
                {Variant(code), Variant(MolsInt64Of(Report, "ID"))});
    Report.Edit();
    Report.FieldByName(QStringLiteral("ID_STAT_EXT_BOOK"))->SetAsLargeInt(code);
    Report.Post();
}

} // namespace

// "Анальгин таб." gives the word "Анальгин", 8 characters, cut to "Анальг". A word of 5 characters
// stays whole, while one of 6 is cut to 4.
QString FindCodeStem(const QString &TovName)
{
    PositionRecord pr;
    GetWord(TovName, pr, QStringLiteral(" \t\r\n.;-+="));
    QString w = pr.Text;
    if (!w.isEmpty() && !IsAlphaDigit(w.front()))
        w.remove(0, 1);
    // The second emptiness test is needed: a word of one sign is already empty after the first
    // removal, and back() needs a character. One character at most is removed from each end,
    // before the length is measured.
    if (!w.isEmpty() && !IsAlphaDigit(w.back()))
        w.chop(1);
    if (w.size() > 5)
        w.chop(2);
    return w;
}

TMOLSRegisterResult MOLSRegisterCodes(TDM *dm, DataSet &Report, const TMOLSRegisterParams &Params, const TMOLSFindCode &Ask,
                                      const std::function<bool()> &Stopped)
{
    TMOLSRegisterResult r;
    // Counts all rows of the report, including those that already have a code and those before the
    // starting row, so the summary's second number is not the number of rows tried.
    r.Total = Report.RecordCount();
    if (Params.FromFirst)
        Report.First();
    for (; !Report.Eof(); Report.Next()) {
        if (MolsInt64Of(Report, "ID_STAT_EXT_BOOK") == 0) {
            const qint64 g = MolsInt64Of(Report, "ID_GOODS"), p = MolsInt64Of(Report, "ID_PRODUCERS");
            // Without goods there is nothing to look up. A row without a producer goes on only
            // when OnlyWithProducers is off.
            if (g != 0 && (p != 0 || !Params.OnlyWithProducers)) {
                const Variant linked = dm->QueryValue(
                    QStringLiteral("select id_stat_ext_book from stat_glossary where id_goods  = :id_goods and id_producers = "
                                   ":id_producers"),
                    {Variant(g), Variant(p)});
                if (!linked.isNullOrEmpty() && linked.toInt64() != 0) {
                    MolsSetCode(dm, Report, linked.toInt64());
                    ++r.Registered;
                } else if (!Params.NoDialog && Ask) {
                    // The dialog shows the larger of the two prices, rounded to two decimals: 9.20
                    // and 10.504 give 10.50.
                    const double price = std::max(Report.FieldByName(QStringLiteral("PRICE_OUT"))->AsFloat(),
                                                  Report.FieldByName(QStringLiteral("PRICE"))->AsFloat());
                    const TMOLSFindCodeRequest req{MolsTextOf(Report, "NAME"), MolsTextOf(Report, "NAME_PRODUCER"),
                                                   MolsTextOf(Report, "NAME_COUNTRY"),
                                                   FloatToStr(zvRoundTo(price, -2))};
                    const TMOLSFindCodeAnswer a = Ask(req);
                    // Returns past the summary at the end; codes written for earlier rows remain,
                    // and r.Registered still reports them.
                    if (a.Result == 2) {
                        r.Cancelled = true;
                        return r;
                    }
                    // A result of 1 without a code changes nothing, as does any other answer, and
                    // the walk moves to the next row.
                    if (a.Result == 1 && a.Code != 0) {
                        MolsSetCode(dm, Report, a.Code);
                        // Remembers the choice, so that later rows with the same goods and
                        // producer find it without a question. The matching clause replaces an
                        // earlier link of that pair.
                        dm->ExecSQL(QStringLiteral("update or insert into stat_glossary(id_goods,id_producers,id_stat_ext_book)"
                                                   "values (:id_goods,:id_producers,:id_stat_ext_book) matching "
                                                   "(id_goods,id_producers)"),
                                    {Variant(g), p ? Variant(p) : Variant::null(), Variant(a.Code)});
                        ++r.Registered;
                    }
                }
            }
        }
        // Asked after rows that needed no work too, so a stop is noticed during a long run of
        // registered rows. Unlike a cancel, it still leads to the summary.
        if (Stopped && Stopped())
            break;
    }
    CreateHintI(QStringLiteral("Процедура окончена\rЗарегистрировано %1 из %2 кодов").arg(r.Registered).arg(r.Total));
    return r;
}

// The codes go to stat_curr only; Report itself is not edited, so the caller has to read it again
// to show them.
int MOLSRegisterBarcodes(TDM *dm, DataSet &Report)
{
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *find = dm->CreateQuery(&owner, tr);
    fb::Statement *upd = dm->CreateQuery(&owner, tr);
    // Several goods rows may share a barcode; the ordering makes the choice repeatable by taking
    // the lowest id.
    find->SetSQL(QStringLiteral("select first 1 id from stat_ext_book where barcode = :barcode order by id"));
    upd->SetSQL(QStringLiteral("update stat_curr set id_stat_ext_book = :id_stat_ext_book where id = :id"));
    tr->StartTransaction();
    int count = 0;
    try {
        for (Report.First(); !Report.Eof(); Report.Next()) {
            const QString barcode = MolsTextOf(Report, "BARCODE").trimmed();
            if (MolsInt64Of(Report, "ID_STAT_EXT_BOOK") != 0 || barcode.isEmpty())
                continue;
            find->SetParam(QStringLiteral("BARCODE"), Variant(barcode));
            find->Execute();
            const Variant code = find->Eof() ? Variant::null() : find->Value(0);
            // The value is taken first and the cursor closed after it, because the same statement
            // is executed again for the next row.
            find->closeCursor();
            if (code.isNullOrEmpty())
                continue;
            upd->SetParam(QStringLiteral("ID_STAT_EXT_BOOK"), code);
            upd->SetParam(QStringLiteral("ID"), Variant(MolsInt64Of(Report, "ID")));
            upd->Execute();
            ++count;
        }
    } catch (...) {
        // Any failure undoes the codes of the whole pass before the error goes on to the caller,
        // so no summary is shown for a partial result.
        if (tr->Active())
            tr->Rollback();
        throw;
    }
    tr->Commit();
    CreateHintI(QStringLiteral("Процедура окончена\rЗарегистрировано %1 из %2 штрихкодов").arg(count).arg(Report.RecordCount()));
    return count;
}

QString MOLSSuppliersSQL()
{
    // The three subqueries must keep the same condition and order, or the id, name and address
    // could come from different service rows. An organisation whose INN is null matches none and
    // gets nulls in those columns.
    return QStringLiteral(
        "select a.id,o.name,o.inn,o.address,(select first 1 id from stat_orgs where inn = o.inn order by id) as id_stat_orgs,"
        "(select first 1 name from stat_orgs where inn = o.inn order by id) as name_stat_orgs,(select first 1 address from "
        "stat_orgs where inn = o.inn order by id) as address_stat_orgs from (select distinct ID_ORGS as ID from STAT_CURR "
        "where id_orgs is not null) a left join orgs o on a.id = o.id");
}

// The service's INN is tested first and wins even when ours is filled and differs. An INN of
// blanks counts as missing, so " " on both sides leads to the temporary one.
TStatOrgLink StatOrgLinkCase(const QString &StatINN, const QString &OurINN)
{
    if (!StatINN.trimmed().isEmpty())
        return TStatOrgLink::CopyServiceINN;
    return OurINN.trimmed().isEmpty() ? TStatOrgLink::TemporaryINN : TStatOrgLink::CopyOurINN;
}

QString StatOrgLinkCaption(TStatOrgLink c)
{
    switch (c) {
    case TStatOrgLink::CopyServiceINN: return QStringLiteral("Исправить ИНН в нашем справочнике согласно данным на сайте");
    case TStatOrgLink::CopyOurINN: return QStringLiteral("Перенести ИНН как временный в буфер данных");
    case TStatOrgLink::TemporaryINN: break;
    }
    // The temporary case leaves the switch and ends here, which gives the function a value on
    // every path.
    return QStringLiteral("Установить временный ИНН в нашем справочнике и буфере данных с сайта");
}

QString LinkStatOrg(TDM *dm, qint64 ORGID, const QString &OurINN, qint64 StatID, const QString &StatINN)
{
    const QString ours = QStringLiteral("update orgs set inn = :inn where ID = :ID");
    const QString theirs = QStringLiteral("update stat_orgs set inn = :inn where ID = :ID");
    switch (StatOrgLinkCase(StatINN, OurINN)) {
    case TStatOrgLink::CopyServiceINN:
        // With ORGID 0 there is no organisation to receive the INN, so nothing is written and the
        // empty text tells the caller so.
        if (ORGID == 0) {
            CreateHintW(QStringLiteral("Не указан ID нашей организации"));
            return QString();
        }
        dm->ExecSQL(ours, {Variant(StatINN), Variant(ORGID)});
        return StatINN;
    case TStatOrgLink::CopyOurINN:
        dm->ExecSQL(theirs, {Variant(OurINN), Variant(StatID)});
        return OurINN;
    case TStatOrgLink::TemporaryINN: break;
    }
    // Our ID serves as the shared value: for ORGID 415 both rows get the INN "415", and the
    // supplier query then pairs them by it.
    const QString temp = QString::number(ORGID);
    dm->ExecSQL(ours, {Variant(temp), Variant(ORGID)});
    dm->ExecSQL(theirs, {Variant(temp), Variant(StatID)});
    return temp;
}

void FindStatOrgs(TDM *dm, MemDataSet *Into, const QString &Name, const QString &Address, const QString &INN)
{
    // "where true" lets each filter be added with "and", whichever come first. With all three
    // fields empty the whole list is read.
    QString sql = QStringLiteral("select * from stat_orgs where true");
    VarArr params;
    if (!Name.isEmpty()) {
        sql += QStringLiteral("\nand upper(name) like :NAME");
        // LIKE distinguishes case, so both sides are put in upper case; "containing" in the other
        // two filters ignores case by itself.
        QString n = Name.toUpper();
        n.replace(QLatin1Char('%'), QStringLiteral("%%"));
        params.push_back(Variant(QLatin1Char('%') + n + QLatin1Char('%')));
    }
    if (!Address.isEmpty()) {
        sql += QStringLiteral("\nand address containing :ADDRESS");
        params.push_back(Variant(Address));
    }
    if (!INN.isEmpty()) {
        sql += QStringLiteral("\nand inn containing :INN");
        params.push_back(Variant(INN));
    }
    // The values were added in the order of their clauses, and a new filter must keep the two in
    // step.
    dm->ReadQuery(Into, sql + QStringLiteral("\norder by id"), params);
    Into->First();
}
