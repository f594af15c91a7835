/*
 * Walks a dataset of stock lots, searches each lot in the rejected-series book and stores the
 * findings that differ from what the row shows. Run uses three prepared statements on two
 * transactions: the search and the re-read share the reading one, the save has the writing one.
 * For a row the order is search, count, compare, save, commit, refresh, and then the Progress and
 * Stopped callbacks. The commit has to come before the refresh, because the refresh reads through
 * the other transaction. The totals gather in a result structure that is handed to Progress on the
 * way and returned at the end.
 */
#include "BadSeriesScan.h"

#include "DataSet.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "Field.h"
#include "UibHelpers.h"

#include <QSet>
#include <memory>

namespace {

// The placeholders are filled by position, so their order has to match the inputs array in Run.
const QString SqlFind = QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)");
const QString SqlSave = QStringLiteral("select * from save_cards_bs(:id_cards,:id_bad_series,:bs_type,:bs_typename)");
// The finding columns of one lot, named as the lot lists name them.
const QString SqlReread = QStringLiteral(
    "select cards.id,bs.id as ID_BS,cbs.id as ID_CBS,cbs.bs_type as TYPE_BS,cbs.bs_typename as TYPENAME_BS,"
    "bs.seria as SERIA_BS,bs.name as NAME_BS,bs.name_producers as NAME_PRODUCERS_BS,bsl.name as NAME_BSL,"
    "bs.param as PARAM_BS,bsl.date_doc as DATE_DOC_BSL,bsl.date_reg as DATE_REG_BSL,bsl.descr as DESCR_BSL "
    "from cards left join cards_bs cbs on cbs.id_cards = cards.id "
    "left join bad_series bs on bs.id = cbs.id_bad_series "
    "left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters where cards.id = :id");

// Gives null both for a missing field and for a null value, so the search receives a null
// parameter in either case.
Variant orNull(Field *f) { return f && !f->IsNull() ? f->Value() : Variant::null(); }

} // namespace

QString TBadSeriesScanResult::CountsLine() const
{
    return QStringLiteral("Добавлено: %1, Изменено: %2 Удалено: %3").arg(Added).arg(Changed).arg(Deleted);
}

QString TBadSeriesScanResult::Report(const std::function<QString(int)> &TypeName) const
{
    QStringList lines;
    // QMap iterates by ascending key, so the lines come out in order of the type number.
    for (auto it = PerType.cbegin(); it != PerType.cend(); ++it)
        if (it.value() > 0)
            lines << TypeName(it.key()) + QStringLiteral(", Всего : ") + QString::number(it.value()) +
                         QStringLiteral(" позиций.");
    lines << CountsLine();
    return lines.join(QLatin1Char('\n'));
}

TBadSeriesScanResult TBadSeriesScan::Run(DataSet &Rows)
{
    TBadSeriesScanResult r;
    const TBadSeriesScanColumns &c = Columns;
    // Searches and re-reads see every committed save (read committed); saves commit one by one.
    std::unique_ptr<fb::Transaction> read(uib::NewUIBTransaction(nullptr, FDb, false, false));
    std::unique_ptr<fb::Transaction> write(uib::NewUIBTransaction(nullptr, FDb, true, false));
    fb::Statement find(nullptr, read.get()), reread(nullptr, read.get()), save(nullptr, write.get());
    find.SetSQL(SqlFind);
    reread.SetSQL(SqlReread);
    save.SetSQL(SqlSave);
    // Declared after the transactions and statements, so it is destroyed before them: the commits
    // run while both transactions still exist, on a normal return and on an exception alike.
    struct End
    {
        fb::Transaction *w, *r;
        ~End()
        {
            // What was saved stays saved, whatever ends the scan.
            if (w->Active())
                w->Commit();
            if (r->Active())
                r->Commit();
        }
    } end{write.get(), read.get()};

    QSet<qint64> done;
    // Fields looked up once: a browser row has some three hundred columns.
    Field *fCards = Rows.FieldByName(c.IDCards);
    // Same order as the placeholders of SqlFind.
    Field *const inputs[] = {Rows.FieldByName(c.IDGoods), Rows.FieldByName(c.IDProducer), Rows.FieldByName(c.Seria),
                             Rows.FieldByName(c.Name), Rows.FieldByName(c.Barcode), Rows.FieldByName(c.Gtin)};
    Field *shown = Rows.FieldByName(c.IDBS);
    int rowNo = 0;
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        ++rowNo;
        const qint64 card = fCards->AsLargeInt();
        // Without EveryRow a row with no lot is passed over, and so is a lot already seen. With
        // EveryRow the set has no effect, and Lots then counts rows and not distinct lots.
        if (EveryRow || (card != 0 && !done.contains(card))) {
            done.insert(card);
            ++r.Lots;
            fb::SetParamValues(find, {orNull(inputs[0]), orNull(inputs[1]), orNull(inputs[2]), orNull(inputs[3]),
                                      orNull(inputs[4]), orNull(inputs[5])});
            find.Execute();
            // A search without a result row gives null for each column, which the next lines turn
            // into type 0, an empty name and series 0. The values have to be read before the
            // cursor closes.
            auto out = [&find](int i) { return find.Eof() ? Variant::null() : find.Value(i); };
            const int type = out(0).isNullOrEmpty() ? 0 : out(0).toInt();
            const QString typeName = out(1).isNullOrEmpty() ? QString() : out(1).toString();
            const qint64 found = out(2).isNullOrEmpty() ? 0 : out(2).toInt64();
            find.closeCursor();
            if (type > 0)
                ++r.PerType[type];
            // An absent ID_BS counts as 0. A row with null and nothing found is left alone; a row
            // showing 12 with nothing found is saved with a null series, which takes the finding
            // away.
            if (card != 0 && (shown->IsNull() ? 0 : shown->AsLargeInt()) != found) {
                if (!write->Active())
                    write->StartTransaction();
                fb::SetParamValues(save, {card, found != 0 ? Variant(found) : Variant::null(), type,
                                          typeName.isEmpty() ? Variant::null() : Variant(typeName)});
                save.Execute();
                const Variant result = save.Eof() ? Variant::null() : save.Value(0);
                const int saved = result.isNullOrEmpty() ? 0 : result.toInt();
                save.closeCursor();
                // Ends the transaction after a single save, so the next save starts a new one and
                // the refresh below can see this one.
                write->Commit();
                if (saved == 1)
                    ++r.Added;
                else if (saved == 2)
                    ++r.Changed;
                else if (saved == -1)
                    ++r.Deleted;
                if (Reload) {
                    Reload();
                } else {
                    fb::SetParamValues(reread, {card});
                    reread.Execute();
                    if (!reread.Eof()) {
                        Rows.Edit();
                        // Columns are matched by alias, and those the row does not have are
                        // skipped, so lists with fewer columns work too. ID is left out because
                        // here it is the lot's key, while the row's own ID may mean something
                        // else.
                        for (int i = 0; i < reread.FieldCount(); ++i)
                            if (Field *to = Rows.FindField(reread.Field(i).Alias);
                                to && to != fCards && reread.Field(i).Alias.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
                                to->SetValue(reread.Value(i));
                        Rows.Post();
                    }
                    reread.closeCursor();
                }
            }
        }
        // Called for skipped rows as well, so the row number advances steadily; the stop is asked
        // for afterwards and leaves the dataset on this row.
        if (Progress)
            Progress(rowNo, r);
        if (Stopped && Stopped()) {
            r.Stopped = true;
            break;
        }
    }
    return r;
}
