/*
 * Turns downloaded delimited, spreadsheet or web-page files into rows of three database tables.
 * The file is first read into a MemDataSet, its columns are found by candidate names, and each row
 * is compared with the stored one, so that a write happens only on a difference. The goods load
 * adds a second pass that deletes stored rows absent from the file, and it rolls back on a stop.
 * The two organisation lists share one routine, which commits what was written before a stop or an
 * error. Progress, stop requests and questions go through the wait window and a confirmation
 * dialog, and the results come back in TMOLSLoadCounts. The last functions are single statements
 * for linking and excluding.
 */
#include "MOLSLists.h"

#include "DM.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "SpreadsheetLoading.h"
#include "zvConfirmUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The existing row is found by id_ext, not by ID, yet ID is among the written columns. The caller
// therefore has to pass the stored ID for a known row, or the update would renumber it.
const char *const MolsBookUpsert =
    "update or insert into stat_ext_book (ID,NAME,NAME_PRODUCER,NAME_COUNTRY,REG_NUMBER,MNN,DOSAGE,NAME_UPAK,FORM,PlACE_CAP,"
    "BARCODE,PRICE,NAME_CURRENCY,PACK,ID_EXT) values (:ID,:NAME,:NAME_PRODUCER,:NAME_COUNTRY,:REG_NUMBER,:MNN,:DOSAGE,"
    ":NAME_UPAK,:FORM,:PlACE_CAP,:BARCODE,:PRICE,:NAME_CURRENCY,:PACK,:ID_EXT) matching(id_ext) returning(id)";

// Goods-list columns: the table's column and the file's candidates (empty: not from the file).
struct MolsBookColumn
{
    const char *Column;
    QStringList Candidates;
    // When true, a file without the column raises an error for each row that has a code. When
    // false, the load goes on and the stored value is left as it was, or null in a new row.
    bool Required;
};

// Brings a candidate and a column heading to one comparable form. Quotes come off last, so blanks
// inside them are not trimmed here. The column flag adds the no-break space handling, which is
// meant for headings read from a file.
QString MolsNorm(QString s, bool column)
{
    s = s.trimmed();
    if (column) {
        if (s.startsWith(QChar(0x00A0)))
            s.remove(0, 1);
        if (s.endsWith(QChar(0x00A0)))
            s.chop(1);
        s = s.trimmed();
    }
    return UnquoteString(s.toUpper());
}

// The code of a row: text that is no number gives 0; beyond the signed 32-bit range raises.
qint64 MolsCode32(const QString &text)
{
    // Three outcomes: "2147483647" is returned as it is, "2147483648" raises, and "12a" gives 0.
    // The callers decide what a 0 means; the goods load skips such a row.
    bool ok = false;
    const QString t = text.trimmed();
    const qint64 v = t.toLongLong(&ok);
    if (!ok) {
        // Digits beyond 64 bits are out of range too.
        bool digits = !t.isEmpty();
        // Parsing also fails on a number too long for 64 bits, and that must not pass for plain
        // text and become 0. Twenty nines are all digits and raise; "12.0" stops at the point and
        // gives 0.
        for (int i = (t.startsWith(QLatin1Char('-')) ? 1 : 0); i < t.size() && digits; ++i)
            digits = t[i].isDigit();
        // The length test keeps a lone "-" out: the loop has nothing to check there, so digits is
        // still true.
        if (digits && t.size() > 1)
            throw ERangeError(QStringLiteral("Значение ") + t + QStringLiteral(" вне допустимого диапазона"));
        return 0;
    }
    if (v > 2147483647LL || v < -2147483648LL)
        throw ERangeError(QStringLiteral("Значение ") + t + QStringLiteral(" вне допустимого диапазона"));
    return v;
}

// Empty text becomes null, so the load stores null instead of an empty string and an empty cell
// compares equal to a stored null.
Variant MolsTextValue(const QString &s)
{
    const QString t = ReplaceSpecialChars(s);
    return t.isEmpty() ? Variant::null() : Variant(t);
}

// True only for the dialog result 1; any other answer counts as a refusal.
bool MolsAskContinue(const QString &message)
{
    return GetConfirm(QStringLiteral("Ошибка  при обработке файла:\r") + message + QStringLiteral("\rПродолжим?")) == 1;
}

void MolsProgress(TMyWait *w, int pos)
{
    if (w)
        w->SetProgressBarPos(pos);
}

// The supplier and point lists: four columns by candidates, one row each by the service code.
bool MolsLoadOrgList(TDM *dm, MemDataSet &t, const char *table, const QList<QStringList> &candidates, const QStringList &missing,
                 TMyWait *Wait, TMOLSLoadCounts &Counts)
{
    // The order is fixed by the callers' candidate lists: code, name, address, INN. The texts in
    // missing follow the same order, so that the message names the column that was not found.
    Field *f[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!(f[i] = FindFieldByNames(t, candidates[i]))) {
            MolsAskContinue(missing[i]);
            return false;
        }
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *find = dm->CreateQuery(&owner, tr);
    fb::Statement *put = dm->CreateQuery(&owner, tr);
    // The table name is put into the text because SQL takes no parameter in that place; the
    // callers pass constants.
    find->SetSQL(QStringLiteral("select name, inn, address from %1 where id_stat = :id_stat").arg(QLatin1String(table)));
    put->SetSQL(QStringLiteral("update or insert into %1 (id_stat,name,address,inn) values (:id_stat,:name,:address,:inn) "
                               "matching(id_stat) returning(id)")
                    .arg(QLatin1String(table)));
    if (Wait)
        Wait->SetProgressBounds(0, t.RecordCount());
    tr->StartTransaction();
    int n = 0;
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            if (Wait && Wait->CheckStop()) {
                // Leaving the loop here still reaches the commit below, so rows handled before the
                // stop stay written, and only the false result tells of the stop.
                Counts.Stopped = true;
                break;
            }
            const qint64 code = MolsCode32(f[0]->AsString());
            const QString name = f[1]->AsString(), address = f[2]->AsString(), inn = f[3]->AsString();
            find->SetParam(QStringLiteral("ID_STAT"), Variant(code));
            find->Execute();
            const bool found = !find->Eof();
            // The query returns name, inn, address, while the file fields go name, address, inn;
            // the indexes 1 and 2 are crossed for that reason. The values must be read before the
            // cursor is closed.
            const bool same = found && find->Value(0).toString() == name && find->Value(1).toString() == inn &&
                              find->Value(2).toString() == address;
            find->closeCursor();
            if (!same) {
                put->SetParam(QStringLiteral("ID_STAT"), Variant(code));
                put->SetParam(QStringLiteral("NAME"), Variant(name));
                put->SetParam(QStringLiteral("ADDRESS"), Variant(address));
                put->SetParam(QStringLiteral("INN"), Variant(inn));
                put->Execute();
                // The choice rests on found, read before the write: a known code with a new
                // address counts as changed, an unknown code as added.
                ++(found ? Counts.Changed : Counts.Added);
            }
            MolsProgress(Wait, ++n);
        }
    } catch (const Exception &e) {
        // An error keeps the rows already written, in contrast to the goods load, which rolls back
        // when the user refuses to go on.
        if (tr->Active())
            tr->Commit();
        MolsAskContinue(e.message());
        return false;
    }
    tr->Commit();
    return !Counts.Stopped;
}

} // namespace

Field *FindFieldByNames(DataSet &ds, const QStringList &Candidates)
{
    // Candidates form the outer loop, so their order wins over the column order. With the
    // candidates tradenmr and drugnm, a file holding drugnm first and tradenmr later still gives
    // tradenmr.
    for (const QString &c : Candidates) {
        const QString want = MolsNorm(c, false);
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (MolsNorm(ds.Fields(i)->FieldName(), true) == want)
                return ds.Fields(i);
    }
    return nullptr;
}

QString ReplaceSpecialChars(const QString &s)
{
    // Each character is replaced one for one, so the text keeps its length.
    QString r = s;
    for (const QChar c : {QChar(0x00AE), QChar(0x0099), QChar(0x0096)})
        r.replace(c, QLatin1Char('#'));
    return r;
}

QList<QStringList> ParseVendorsPage(const QString &html)
{
    QList<QStringList> rows;
    const int start = html.indexOf(QLatin1String("<tbody>"));
    if (start < 0)
        return rows;
    // A page cut off before the closing tag is still read, up to its end.
    int end = html.indexOf(QLatin1String("</tbody>"), start);
    if (end < 0)
        end = html.size();
    const QString body = html.mid(start, end - start);
    int pos = 0;
    // Takes the text between the next pair of nobr tags and moves p behind the closing tag, 6 and
    // 7 being the lengths of the tags. On failure p and out stay untouched. The text is raw:
    // entities are not decoded and blanks are not trimmed.
    auto nobr = [&body](int &p, QString &out) {
        const int a = body.indexOf(QLatin1String("<nobr>"), p);
        if (a < 0)
            return false;
        const int b = body.indexOf(QLatin1String("</nobr>"), a + 6);
        if (b < 0)
            return false;
        out = body.mid(a + 6, b - a - 6);
        p = b + 7;
        return true;
    };
    for (;;) {
        // The blank after "td" matters: only a cell with attributes starts a row, and a bare
        // "<td>" is passed over.
        const int td = body.indexOf(QLatin1String("<td "), pos);
        if (td < 0)
            break;
        const int close = body.indexOf(QLatin1String("</td>"), td);
        if (close < 0)
            break;
        // The first cell is skipped whole, and the four values are taken from the nobr pairs after
        // it. That search is not bounded by a row tag, so the page has to hold all four for each
        // row.
        int p = close + 5;
        QStringList row(4);
        if (!nobr(p, row[0]) || !nobr(p, row[1]) || !nobr(p, row[2]) || !nobr(p, row[3]))
            break;
        rows << row;
        pos = p;
    }
    return rows;
}

void ReadVendorsFile(MemDataSet *table, const QString &FileName)
{
    if (QFileInfo(FileName).suffix().toUpper() == QLatin1String("XLS")) {
        ReadTXT(table, FileName, QStringLiteral(";"), true);
        // Fewer than two columns means that ";" did not split the heading. The table has to be
        // closed and its fields cleared before the second read with ",".
        if (table->FieldCount() < 2) {
            table->Close();
            table->ClearFields();
            ReadTXT(table, FileName, QStringLiteral(","), true);
        }
        return;
    }
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Файл не найден: ") + FileName);
    const QString text = QString::fromUtf8(f.readAll());
    // The content decides here, not the extension. The search is case-sensitive, so a page with
    // only upper-case tags goes to the spreadsheet reader.
    if (!text.contains(QLatin1String("html"))) {
        ReadXLS(table, FileName, false, true, 0, false, QString(), QString(), false);
        return;
    }
    table->Close();
    table->ClearFields();
    for (const char *c : {"vendorid", "vendornm", "vendoraddress", "vendorinn"})
        table->CreateField(QLatin1String(c), ftString, 100, fkData);
    table->CreateDataSet();
    for (const QStringList &r : ParseVendorsPage(text)) {
        // The parser gives id, INN, name, address, an order different from that of the fields,
        // hence the assignment by name. Each value is cut to 100 characters, the size the fields
        // were created with.
        table->Append();
        table->FieldByName(QStringLiteral("vendorid"))->SetAsString(r[0].left(100));
        table->FieldByName(QStringLiteral("vendorinn"))->SetAsString(r[1].left(100));
        table->FieldByName(QStringLiteral("vendornm"))->SetAsString(r[2].left(100));
        table->FieldByName(QStringLiteral("vendoraddress"))->SetAsString(r[3].left(100));
        table->Post();
    }
}

bool RefreshSprBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts)
{
    Counts = {};
    MemDataSet t;
    ReadTXT(&t, FileName, QStringLiteral(";"), true);
    Field *drug = FindFieldByNames(t, {QStringLiteral("drugid")});
    // Column has to be one of the names in the list "all" below, since the search there has no
    // other end. NAME_COUNTRY and NAME_CURRENCY are not taken from the file, so their stored
    // values are carried over.
    const std::vector<MolsBookColumn> cols = {
        {"NAME", {QStringLiteral("tradenmr"), QStringLiteral("drugnm")}, true},
        {"NAME_PRODUCER", {QStringLiteral("mnfnm")}, true},
        {"REG_NUMBER", {QStringLiteral("regnr")}, true},
        {"MNN", {QStringLiteral("innr")}, true},
        {"DOSAGE", {QStringLiteral("dosager")}, false},
        {"NAME_UPAK", {QStringLiteral("PckNm")}, true},
        {"FORM", {QStringLiteral("DrugFmNmRS")}, false},
        {"PACK", {QStringLiteral("PACK")}, true},
        {"PLACE_CAP", {QStringLiteral("TotDrugQn"), QStringLiteral("quantity")}, true},
        {"BARCODE", {QStringLiteral("ean")}, true},
        {"PRICE", {QStringLiteral("MaxMnfPrice")}, false},
    };
    // Runs parallel to cols; null marks a column the file does not have.
    std::vector<Field *> src(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        src[i] = FindFieldByNames(t, cols[i].Candidates);
    QObject owner;
    fb::Transaction *tr = dm->CreateTransaction(&owner, true, false);
    fb::Statement *find = dm->CreateQuery(&owner, tr);
    fb::Statement *put = dm->CreateQuery(&owner, tr);
    fb::Statement *del = dm->CreateQuery(&owner, tr);
    find->SetSQL(QStringLiteral("select * from stat_ext_book where id_ext = :id_ext"));
    put->SetSQL(QString::fromLatin1(MolsBookUpsert));
    del->SetSQL(QStringLiteral("delete from stat_ext_book where id = :id"));
    if (Wait) {
        Wait->SetAdvancedText(QStringLiteral("Изменения и дополнения в справочнике"));
        Wait->SetProgressBounds(0, t.RecordCount());
    }
    // Codes met in the file; the cleaning pass deletes every stored row whose ID_EXT is not here,
    // so it must be filled by the whole walk before that pass starts.
    QSet<qint64> seen;
    QElapsedTimer tick;
    tick.start();
    tr->StartTransaction();
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        MolsProgress(Wait, ++n);
        if (Wait && Wait->CheckStop()) {
            Counts.Stopped = true;
            // A stop drops all changes made so far, so a half-read file neither updates nor cleans
            // the list. The counters keep their values although nothing was stored.
            tr->Rollback();
            return false;
        }
        // Without this column no row can be identified, so the load ends with an error and does
        // not ask row by row.
        if (!drug) {
            tr->Rollback();
            throw Exception(QStringLiteral("Не найдено поле drugid"));
        }
        const qint64 id = MolsCode32(drug->AsString()); // out of range ends the whole load
        if (id == 0) {
            ++Counts.Skipped;
            continue;
        }
        try {
            // The check stands inside the try, so a missing required column is treated as a row
            // error and the user may go on.
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i].Required && !src[i])
                    throw Exception(QStringLiteral("Не найдено поле ") + cols[i].Candidates.join(QStringLiteral(" или ")));
            // Recorded before the lookup and the conversions, so a row that fails in them still
            // counts as present and its stored version survives the cleaning.
            seen.insert(id);
            find->SetParam(QStringLiteral("ID_EXT"), Variant(id));
            find->Execute();
            const bool found = !find->Eof();
            std::vector<Variant> stored;
            // The positions in this list are the positions in stored, with ID at 0. The write
            // below relies on that when it passes 1 to 13 by index.
            static const char *const all[] = {"ID", "NAME", "NAME_PRODUCER", "NAME_COUNTRY", "REG_NUMBER", "MNN", "DOSAGE",
                                              "NAME_UPAK", "FORM", "PLACE_CAP", "BARCODE", "PRICE", "NAME_CURRENCY", "PACK"};
            for (const char *c : all)
                stored.push_back(found ? find->Value(QLatin1String(c)) : Variant::null());
            find->closeCursor();
            bool differs = !found;
            for (size_t i = 0; i < cols.size(); ++i) {
                if (!src[i])
                    continue;
                Variant v = MolsTextValue(src[i]->AsString());
                const QString col = QLatin1String(cols[i].Column);
                // The value is converted to the form in which it is compared and stored. "010"
                // becomes 10, so it equals a stored 10 and causes no write; a number out of range
                // raises and becomes a row error.
                if (!v.isNullOrEmpty() && (col == QLatin1String("PLACE_CAP")))
                    v = Variant(qint64(MolsCode32(v.toString())));
                if (!v.isNullOrEmpty() && col == QLatin1String("PRICE"))
                    v = Variant(Currency::fromDouble(QString(v.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()));
                int at = 0;
                while (QLatin1String(all[at]) != col)
                    ++at;
                const Variant &old = stored[size_t(at)];
                // Null and empty count as equal to each other; otherwise the text forms are
                // compared. A value emptied in the file therefore differs from a stored one and
                // overwrites it with null.
                const bool same = (old.isNullOrEmpty() && v.isNullOrEmpty()) ||
                                  (!old.isNullOrEmpty() && !v.isNullOrEmpty() && old.toString() == v.toString());
                if (!same) {
                    differs = true;
                    stored[size_t(at)] = v;
                }
            }
            if (!differs)
                continue;
            put->ClearParams();
            // A known row keeps its own ID, to which other tables refer; a new one takes the
            // file's code.
            put->SetParam(QStringLiteral("ID"), found ? stored[0] : Variant(id));
            for (int i = 1; i < 14; ++i)
                put->SetParam(QLatin1String(all[i]), stored[size_t(i)]);
            put->SetParam(QStringLiteral("ID_EXT"), Variant(id));
            put->Execute();
            ++(found ? Counts.Changed : Counts.Added);
        } catch (const Exception &e) {
            // A refusal rolls back the whole load and passes the same error on to the caller.
            // After a consent only this row is left out, and the walk continues.
            if (!MolsAskContinue(e.message())) {
                tr->Rollback();
                throw;
            }
        }
        // The text is renewed at most once a second, so that the window does not slow the walk.
        // Unchanged rows leave the loop body earlier and do not reach this.
        if (Wait && tick.elapsed() >= 1000) {
            tick.restart();
            Wait->SetAdvancedText(QStringLiteral("Изменения (%1) и дополнения (%2) в справочнике").arg(Counts.Changed).arg(Counts.Added));
        }
    }
    // Cleaning: the rows whose DrugID the file no longer holds.
    if (Wait)
        Wait->SetAdvancedText(QStringLiteral("Очистка справочника от старых записей"));
    MemDataSet old;
    // Read through the same transaction, so the rows just written are in the result. The list is
    // held in memory, and deleting does not disturb the walk over it.
    uib::UIBReadQuery(&old, QStringLiteral("select id, id_ext from stat_ext_book"), {}, tr);
    if (Wait)
        Wait->SetProgressBounds(0, old.RecordCount());
    n = 0;
    for (old.First(); !old.Eof(); old.Next()) {
        MolsProgress(Wait, ++n);
        if (seen.contains(old.FieldByName(QStringLiteral("ID_EXT"))->AsLargeInt()))
            continue;
        del->SetParam(QStringLiteral("ID"), old.FieldByName(QStringLiteral("ID"))->AsVariant());
        del->Execute();
        ++Counts.Deleted;
        if (Wait)
            Wait->SetAdvancedText(QStringLiteral("Очистка справочника от старых записей (%1)").arg(Counts.Deleted));
    }
    // Updates and deletions become visible together here; before this point a rollback still
    // undoes both.
    tr->Commit();
    return true;
}

bool RefreshOrgsBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts)
{
    Counts = {};
    MemDataSet t;
    ReadVendorsFile(&t, FileName);
    // The inner lists must stay in the order code, name, address, INN, and the messages in the
    // same order, because the shared routine addresses them by index.
    return MolsLoadOrgList(dm, t, "stat_orgs",
                       {{QStringLiteral("vendor_id"), QStringLiteral("vendorid")},
                        {QStringLiteral("vendornm"), QStringLiteral("Наименование")},
                        {QStringLiteral("vendoraddress"), QStringLiteral("Адрес")},
                        {QStringLiteral("vendorinn"), QStringLiteral("ИНН")}},
                       {QStringLiteral("Не найдено поле vendor_id или vendorid - идентификатор поставщика"),
                        QStringLiteral("Не найдено поле vendornm или \"Наименование\" - наименование поставщика"),
                        QStringLiteral("Не найдено поле vendoraddress или \"Адрес\" - адрес поставщика"),
                        QStringLiteral("Не найдено поле vendorinn или \"ИНН\" - идентификатор поставщика")},
                       Wait, Counts);
}

bool RefreshStoragesBuffer(TDM *dm, const QString &FileName, TMyWait *Wait, TMOLSLoadCounts &Counts)
{
    Counts = {};
    MemDataSet t;
    ReadTXT(&t, FileName, QStringLiteral(";"), true);
    // Same order of columns as for the suppliers, but with a single candidate name for each.
    return MolsLoadOrgList(dm, t, "stat_storages",
                       {{QStringLiteral("org_id")}, {QStringLiteral("orgnm")}, {QStringLiteral("orgaddress")}, {QStringLiteral("orginn")}},
                       {QStringLiteral("Не найдено поле org_id - идентификатор поставщика"),
                        QStringLiteral("Не найдено поле orgnm - наименование поставщика"),
                        QStringLiteral("Не найдено поле orgaddress - адрес поставщика"),
                        QStringLiteral("Не найдено поле orginn - идентификатор поставщика")},
                       Wait, Counts);
}

void ToggleStatStorage(TDM *dm, qint64 id)
{
    // 1 becomes 0 and 0 becomes 1 in the database itself, with no earlier read. A null flag would
    // stay null.
    dm->ExecSQL(QStringLiteral("update stat_storages set ischecked = 1 - isChecked where id = :id"), {Variant(id)});
}

qint64 AddStatStorage(TDM *dm, qint64 IDOrgs)
{
    // The values come from orgs, so an unknown IDOrgs inserts no row. Name and address are cut to
    // 250 and 300 characters. The statement returns nothing, hence the second query, which finds
    // the new ID by id_orgs.
    dm->ExecSQL(QStringLiteral("insert into stat_storages(id_orgs,name,address,inn) select id,left(name,250),left(address,300),inn from orgs "
                               "where id = :id"),
                {Variant(IDOrgs)});
    return dm->QueryValue(QStringLiteral("select id from stat_storages where id_orgs = :id"), {Variant(IDOrgs)}).toInt64();
}

void LinkStatStorage(TDM *dm, qint64 id, qint64 IDOrgs)
{
    // "is distinct from" also treats a null link as different, so a point without a link gets one;
    // with "<>" the comparison would be null and the row would be left out.
    dm->ExecSQL(QStringLiteral("update stat_storages set id_orgs = :o where id = :id and id_orgs is distinct from :o"),
                {Variant(IDOrgs), Variant(id)});
}

void AddExclude(TDM *dm, qint64 IDGoods)
{
    // A plain insert without a matching clause: a second call for the same goods tries to add a
    // second row.
    dm->ExecSQL(QStringLiteral("insert into stat_exclude (id_goods) values (:g)"), {Variant(IDGoods)});
}
