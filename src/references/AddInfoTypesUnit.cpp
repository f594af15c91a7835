/*
 * Reads and writes the definitions of additional document fields and turns field values into the
 * text that is stored. Table names are put together at run time from a kind's stem, so each
 * database function first passes the name through AdvInfoDefinitionsDatabase, which checks it and
 * settles the connection. Inserting and updating share one parameter list, while deleting first
 * looks for stored values that refer to the definition. The value and reason helpers work on their
 * arguments alone and touch no database.
 */
#include "AddInfoTypesUnit.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "KeptReads.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"

#include <QRegularExpression>
#include <memory>

QString AdvInfoTypeName(int typeID)
{
    switch (typeID) {
    case aitString: return QStringLiteral("Строковый");
    case aitBool: return QStringLiteral("Логический");
    case aitDouble: return QStringLiteral("Числовой");
    case aitDate: return QStringLiteral("Дата");
    default: return QStringLiteral("Неизвестный тип");
    }
}

// The name is checked before db is looked at, so a caller that brings its own connection gets the
// same check. This matters because callers join the name straight into SQL text, where it cannot
// be passed as a parameter.
fb::Database *AdvInfoDefinitionsDatabase(const QString &TableName, fb::Database *db)
{
    fib::CheckIdentifier(TableName, QStringLiteral("таблицы"));
    if (db)
        return db;
    IDMFibInterface *dm = GetDMFibInterface(nullptr);
    if (!dm)
        throw Exception(QStringLiteral("Не найден модуль данных"));
    return dm->GetFibDB();
}

void GetAdvInfoTypes(const QString &TableName, bool OnlyEnabled, ArrAdvInfoTypes &Arr, fb::Database *db)
{
    Arr.clear();
    db = AdvInfoDefinitionsDatabase(TableName, db);
    // Read for every invoice opened or printed: the statement stays prepared on the database's
    // read-committed reading transaction, which sees the committed definitions.
    fb::ReadKept(db, QStringLiteral("select * from ") + TableName, {}, [&](fb::Statement &q) {
        // Emptied again inside the callback, so that the rows are collected from nothing each time
        // it runs and a repeated run could not double them.
        Arr.clear();
        while (!q.Eof()) {
            TAdvInfoTypes t;
            t.IsEnabled = AsInteger(q.Value(QStringLiteral("ISENABLED"))) != 0;
            if (!OnlyEnabled || AsInteger(q.Value(QStringLiteral("ISENABLED"))) == 1) {
                t.ID = AsInt64(q.Value(QStringLiteral("ID")));
                const int type = AsInteger(q.Value(QStringLiteral("TYPEID")));
                // The range is tested before the cast, so TypeID always holds one of the four
                // enumerators: a stored 3 becomes aitDate, a stored 7 becomes aitString.
                t.TypeID = type >= aitString && type <= aitDate ? TAdvInfoTypeID(type) : aitString;
                t.Name = AsString(q.Value(QStringLiteral("NAME")));
                t.DisplayFormat = AsString(q.Value(QStringLiteral("FORMAT")));
                t.color1 = AsInteger(q.Value(QStringLiteral("COLOR1")));
                t.color1bg = AsInteger(q.Value(QStringLiteral("COLOR1BG")));
                t.color2 = AsInteger(q.Value(QStringLiteral("COLOR2")));
                t.color2bg = AsInteger(q.Value(QStringLiteral("COLOR2BG")));
                Arr.push_back(t);
            }
            q.Next();
        }
    });
}

QString AdvInfoValueToStr(const Variant &Value)
{
    if (Value.isNullOrEmpty())
        return QString();
    if (Value.type() == Variant::Bool)
        return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // A date value of 0 counts as no date, so it gives empty text instead of being formatted as a
    // real day.
    if (Value.type() == Variant::DateTimeT && Value.toDateTime() == 0)
        return QString();
    return AsString(Value);
}

// Codes are compared whole after trimming: the list "12; 15" splits into "12" and " 15", so it
// admits the code "15" but not "1" or "5". The comparison is case-sensitive.
bool AdvInfoReasonAdmits(const QString &DocReasons, qint64 ReasonID, const QString &ReasonCode)
{
    if (ReasonID == 0 || DocReasons.trimmed().isEmpty())
        return true;
    for (const QString &item : DocReasons.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (item.trimmed() == ReasonCode)
            return true;
    return false;
}

// ---- the administrator's definitions window

namespace {

// The position in this list is the Kind number the functions below take, so reordering the entries
// makes the same number address other tables. Kind 1, for example, leads to
// out_invoices_adv_names.
const std::vector<TAdvInfoKind> kAdvInfoKinds = {
    {"Приходные накладные", "in_invoices_adv", "id_in_invoices"},
    {"Расходные накладные", "out_invoices_adv", "id_out_invoices"},
    {"Заявки от покупателей", "in_preq_adv", "id_in_preq"},
    {"Заявки поставщикам", "out_preq_adv", "id_out_preq"},
};

QString namesTable(int Kind) { return QString::fromLatin1(AdvInfoKind(Kind).Stem) + QStringLiteral("_names"); }

// The parameters of an insert or update, converted as the window stores them.
fb::VarArr definitionParams(const TAdvInfoDefinition &d)
{
    // The order follows the placeholders of both the insert and the update statement; a new column
    // has to be added at the same place in all three.
    return {Variant(d.Name),
            Variant(d.TypeID),
            Variant(d.IsEnabled ? 1 : 0),
            AsVarNull_String(d.Format),
            AsVarNull_Integer(d.Color1),
            AsVarNull_Integer(d.Color1Bg),
            AsVarNull_Integer(d.Color2),
            AsVarNull_Integer(d.Color2Bg),
            AsVarNull_String(d.DocReasons.trimmed())};
}

} // namespace

const std::vector<TAdvInfoKind> &AdvInfoKinds() { return kAdvInfoKinds; }

// The index is replaced by 0 before at() is called, so -1 or 4 gives the first kind and does not
// throw.
const TAdvInfoKind &AdvInfoKind(int Index) { return kAdvInfoKinds.at(Index >= 0 && Index < int(kAdvInfoKinds.size()) ? Index : 0); }

// Def.ID is not used here: the new row's key comes back through the statement's returning clause
// and is the result.
qint64 InsertAdvInfoDefinition(int Kind, const TAdvInfoDefinition &Def, fb::Database *db)
{
    const QString table = namesTable(Kind);
    db = AdvInfoDefinitionsDatabase(table, db);
    return fib::FibExecSQLDB(QStringLiteral("insert into ") + table +
                                 QStringLiteral(" (name,typeid,isenabled,format,color1,color1bg,color2,color2bg,doc_reasons)"
                                                " values (:name,:typeid,:isenabled,:format,:color1,:color1bg,:color2,:color2bg,:doc_reasons)"
                                                " returning(id)"),
                             definitionParams(Def), db)
        .toInt64();
}

void UpdateAdvInfoDefinition(int Kind, const TAdvInfoDefinition &Def, fb::Database *db)
{
    const QString table = namesTable(Kind);
    db = AdvInfoDefinitionsDatabase(table, db);
    fb::VarArr params = definitionParams(Def);
    // The ID goes last because :id is the last placeholder, in the where clause after the nine
    // columns.
    params.push_back(Variant(Def.ID));
    fib::FibExecSQLDB(QStringLiteral("update ") + table +
                          QStringLiteral(" set name = :name,typeid=:typeid,isenabled=:isenabled"
                                         ",format=:format,color1=:color1,color1bg=:color1bg,color2=:color2,color2bg=:color2bg,doc_reasons=:doc_reasons"
                                         " where id = :id"),
                      params, db);
}

bool DeleteAdvInfoDefinition(int Kind, qint64 ID, fb::Database *db)
{
    const QString stem = QString::fromLatin1(AdvInfoKind(Kind).Stem);
    db = AdvInfoDefinitionsDatabase(stem + QStringLiteral("_names"), db);
    // For kind 0 this counts the rows of in_invoices_adv_values whose id_in_invoices_adv_names
    // equals ID.
    const qint64 used = fib::FIBQueryValueDB(QStringLiteral("select count(*) from ") + stem + QStringLiteral("_values where id_") + stem +
                                                 QStringLiteral("_names = :p_id"),
                                             {Variant(ID)}, db)
                            .toInt64();
    if (used > 0) {
        CreateHintW(QStringLiteral("Невозможно удалить этот параметр: на него есть ссылки в документах"));
        return false;
    }
    fib::FibExecSQLDB(QStringLiteral("delete from ") + stem + QStringLiteral("_names where id = :id"), {Variant(ID)}, db);
    // True means that no stored values stood in the way and the delete was executed; the number of
    // rows removed is not checked, so an ID that does not exist also gives true.
    return true;
}
