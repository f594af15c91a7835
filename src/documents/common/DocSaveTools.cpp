/*
 * Supports saving an invoice: it drops empty rows, checks references, reports stages and writes
 * the document's additional values. CheckReads does its reading on a transaction of its own,
 * started at the first question, apart from the one the saver writes on. DocSaverBase sends its
 * statements through FTR, which has to be set before run, rows or writeAdvValues is called.
 * SaveWait takes over the stage handler for its lifetime and passes each text on to the handler
 * that was there.
 */
#include "DocSaveTools.h"

#include "AddInfoTypesUnit.h"
#include "DM.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"
#include "zvWaitUnit1.h"

namespace docsave {

// Turns "nothing entered" into Null: an empty string, a zero number or a zero date. The string "0"
// stays, since for strings only emptiness counts.
Variant nz(const Variant &v)
{
    if (v.isNullOrEmpty())
        return Variant::null();
    switch (v.type()) {
    case Variant::String:
        return v.toString().isEmpty() ? Variant::null() : v;
    case Variant::DateTimeT:
    case Variant::Double:
        return v.toDouble() == 0 ? Variant::null() : v;
    default:
        // Both conversions must give zero, because a fraction such as 0.5 can become 0 as an
        // integer and would be lost.
        return v.toInt64() == 0 && v.toDouble() == 0 ? Variant::null() : v;
    }
}

// An empty result means "no value" to writeAdvValues, which then deletes the stored one; a Double
// of zero is treated that way too.
QString advText(const Variant &v)
{
    if (v.type() == Variant::Double && v.toDouble() == 0)
        return QString();
    return AdvInfoValueToStr(v);
}

std::vector<qint64> AdvFieldIDs(const QString &namesTable, fb::Database *db)
{
    ArrAdvInfoTypes types;
    try {
        GetAdvInfoTypes(namesTable, true, types, db);
    } catch (const Exception &) {
        // A failed read may leave the list partly filled; clearing it means that no additional
        // values are handled at all, and the exception goes no further.
        types.clear();
    }
    std::vector<qint64> ids;
    for (const TAdvInfoTypes &t : types)
        ids.push_back(t.ID);
    return ids;
}

void DropRowsWithoutGoods(DataSet &t, int &calcFieldsDisabled)
{
    if (!t.Active())
        return;
    // Raised so that the calculated fields are not worked out while the cursor moves; Back lowers
    // it again even if a deletion throws.
    ++calcFieldsDisabled;
    struct Back
    {
        int &c;
        ~Back() { --c; }
    } back{calcFieldsDisabled};
    Field *goods = t.FieldByName(QStringLiteral("ID_GOODS"));
    Field *id = t.FieldByName(QStringLiteral("ID"));
    for (t.First(); !t.Eof();) {
        // Only a row with neither goods nor ID goes; a row that has an ID is stored already and
        // stays. After Delete the cursor stands on the following row, so Next is called only for a
        // kept one.
        if (goods->AsLargeInt() == 0 && id->AsLargeInt() == 0)
            t.Delete();
        else
            t.Next();
    }
}

CheckReads::CheckReads(fb::Database *db) : FDB(db) {}

CheckReads::~CheckReads()
{
    // The statements belong to the transaction and are released before it ends.
    FStatements.clear();
    if (FTR && FTR->Active()) {
        // An exception leaving a destructor would end the program, and a failed commit of pure
        // reads loses nothing.
        try {
            FTR->Commit();
        } catch (const Exception &) {
        }
    }
}

// Created on first use and started again if it has ended, so an object that is never asked
// anything opens no transaction.
fb::Transaction *CheckReads::transaction()
{
    if (!FTR) {
        FTR = std::make_unique<fb::Transaction>(nullptr, FDB);
        // Read-only and read committed with rec_version: each statement sees the latest committed
        // data, and a record being changed elsewhere is read in its last committed version without
        // waiting.
        FTR->Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                       QStringLiteral("read_committed")};
    }
    if (!FTR->Active())
        FTR->StartTransaction();
    return FTR.get();
}

Variant CheckReads::Value(const QString &sql, const std::vector<Variant> &params)
{
    fb::Transaction *tr = transaction();
    return FStatements.Value(tr, sql, params);
}

// An empty vector means that no row was found, so test for it before indexing.
std::vector<Variant> CheckReads::Row(const QString &sql, const std::vector<Variant> &params)
{
    fb::Transaction *tr = transaction();
    std::vector<std::vector<Variant>> rows = FStatements.Rows(tr, sql, params);
    return rows.empty() ? std::vector<Variant>() : std::move(rows.front());
}

std::vector<std::vector<Variant>> CheckReads::Rows(const QString &sql, const std::vector<Variant> &params)
{
    fb::Transaction *tr = transaction();
    return FStatements.Rows(tr, sql, params);
}

// Lets a caller that already knows the record exists spare Missing its select; it also overrides
// an earlier negative answer.
void CheckReads::Found(const char *table, qint64 id) { FFound[{std::string(table), id}] = true; }

// The first question for a table and ID runs one select, later ones are answered from FFound. The
// table name becomes part of the SQL text, so pass a constant name.
bool CheckReads::Missing(const char *table, qint64 id)
{
    auto [it, added] = FFound.try_emplace({std::string(table), id}, false);
    if (added)
        it->second = !Value(QStringLiteral("select id from ") + QLatin1String(table) + QStringLiteral(" where id = :id"), {id})
                          .isNullOrEmpty();
    return !it->second;
}

Field *FieldsByName::operator()(const char *name)
{
    // The reference is to the map's own entry, so filling it keeps the pointer for the next call.
    // The pointers hold as long as the dataset's fields are not recreated.
    Field *&field = FFields[name];
    if (!field)
        field = FDataSet.FieldByName(QString::fromLatin1(name));
    return field;
}

SaveWait::SaveWait(Handler &onStage, bool deleting)
    : FWait(std::make_unique<TMyWait>(deleting ? QStringLiteral("Идет удаление накладной")
                                               : QStringLiteral("Идет сохранение накладной"))),
      FOnStage(onStage), FPrevious(onStage)
{
    // The handler captures this, so it must not stay installed after the object is gone; the
    // destructor's Restore sees to that.
    FOnStage = [this](const QString &text) {
        FWait->SetAdvancedText(text);
        if (FPrevious)
            FPrevious(text);
    };
}

SaveWait::~SaveWait() { Restore(); }

// May be called early; the flag then keeps the destructor from overwriting a handler installed
// since.
void SaveWait::Restore()
{
    if (FRestored)
        return;
    FOnStage = FPrevious;
    FRestored = true;
}

// Without a data module FAdvFields stays empty and writeAdvValues has nothing to write.
DocSaverBase::DocSaverBase(TDM *dm, const char *docTable) : FDocTable(QLatin1String(docTable))
{
    if (dm) {
        FDisableGens = dm->Ini()->DisableGensInDocs();
        FAdvFields = AdvFieldIDs(FDocTable + QStringLiteral("_adv_names"), dm->GetDB());
    }
}

DocSaverBase::~DocSaverBase() = default;

// With Outer set the work joins that transaction; otherwise the scope is made on db.
fb::WorkScope DocSaverBase::writeScope(fb::Database *db) const
{
    return Outer ? fb::WorkScope(Outer) : fb::WorkScope(db, true);
}

Variant DocSaverBase::run(const QString &sql, const std::vector<Variant> &params)
{
    return FStatements.Value(FTR, sql, params);
}

std::vector<std::vector<Variant>> DocSaverBase::rows(const QString &sql, const std::vector<Variant> &params)
{
    return FStatements.Rows(FTR, sql, params);
}

void DocSaverBase::stage(const QString &text)
{
    if (OnStage)
        OnStage(text);
}

// Brings the stored values in line with the given ones, field by field. A known field that values
// lacks is treated as empty and its stored value is deleted, so pass the complete set; entries for
// fields outside FAdvFields are ignored.
void DocSaverBase::writeAdvValues(qint64 id, bool isNew, const std::map<qint64, Variant> &values)
{
    // The table names are the saver's own constants ("in_invoices", "out_invoices").
    const QString valuesTable = FDocTable + QStringLiteral("_adv_values");
    const QString namesTable = FDocTable + QStringLiteral("_adv_names");
    std::map<qint64, std::pair<Variant, QString>> saved;   // field -> value ID, stored text
    // A new document has no stored values, so the select is skipped and each non-empty text is
    // inserted.
    if (!isNew)
        for (const auto &r : rows(QStringLiteral("select id,id_") + namesTable + QStringLiteral(",fvalue from ") + valuesTable
                                      + QStringLiteral(" where id_") + FDocTable + QStringLiteral(" = :id"),
                                  {id}))
            saved[r[1].toInt64()] = {r[0], r[2].isNullOrEmpty() ? QString() : r[2].toString()};
    for (const qint64 field : FAdvFields) {
        auto v = values.find(field);
        const QString text = v == values.end() ? QString() : advText(v->second);
        auto s = saved.find(field);
        if (text.isEmpty()) {
            if (s != saved.end())
                run(QStringLiteral("delete from ") + valuesTable + QStringLiteral(" where id = :id"), {s->second.first});
        } else if (s != saved.end()) {
            // Stored "A" and given "A" writes nothing; given "B" updates the row by its value ID.
            if (s->second.second != text)
                run(QStringLiteral("update ") + valuesTable + QStringLiteral(" set fvalue = :fvalue where id = :id"),
                    {text, s->second.first});
        } else {
            run(QStringLiteral("insert into ") + valuesTable + QStringLiteral(" (id_") + namesTable + QStringLiteral(",id_")
                    + FDocTable + QStringLiteral(",fvalue) values (:id_") + namesTable + QStringLiteral(",:id_") + FDocTable
                    + QStringLiteral(",:fvalue)"),
                {field, id, text});
        }
    }
}

} // namespace docsave
