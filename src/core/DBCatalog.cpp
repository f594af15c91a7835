// The data module's view of the database itself: metadata, enumerations, index statistics,
// the row-count estimate and the zip archives held in columns.
#include "DBCatalog.h"

#include "DataModule.h"
#include "zvVariants.h"
#include "FbOneCall.h"
#include "Field.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvDB.h"
#include "zvZIPUnit.h"

#include <QRegularExpression>

namespace {

// Firebird's "no permission for … access to …" (isc_no_priv).
constexpr qint64 kNoPrivilegeCode = 335544352;
const char *const NoStatisticsRightText =
    "Нет права на обновление статистики индексов. Выполните vexctl db account для учетной записи программы.";
const char *const UserIndicesSQL = "select rdb$index_name from rdb$indices  where rdb$system_flag = 0";
// The table name is compared with the stored one exactly, so a table created without quotes has to
// be given in upper case; otherwise no index is found.
const char PrimaryIndexSQL[] =
    "select constr.rdb$index_name from rdb$relations rel join  RDB$RELATION_CONSTRAINTS constr"
    " on constr.rdb$relation_name = rel.rdb$relation_name and constr.rdb$constraint_type = 'PRIMARY KEY'"
    " where rel.RDB$SYSTEM_FLAG = 0 and rel.rdb$relation_name = :TABLENAME";
const char IndexSelectivitySQL[] = "select ind.rdb$statistics from rdb$indices ind where ind.rdb$index_name = :tablename";

// Turns a failed extraction into an exception that names the mask, so both LoadFileFromPackData
// overloads report a missing member alike and never return empty bytes in its place.
QByteArray unpackMember(const QByteArray &package, const QString &Filemask)
{
    QByteArray out;
    if (!UnzipStreamToStream(package, out, Filemask))
        throw Exception(QStringLiteral("Не могу извлечь файл ") + Filemask + QStringLiteral(" из архива (не найден файл?)"));
    return out;
}

} // namespace


bool TDBCatalog::TableExists(const QString &TableName) { return uib::UIBTableExists(FConnections.GetDB(), TableName); }

fib::ProcParamsARR TDBCatalog::GetProcParameters(const QString &ProcName, bool Input)
{
    fib::ProcParamsARR params;
    uib::UIBGetProcedureParams(FConnections.GetDB(), ProcName, Input, params);
    return params;
}

bool TDBCatalog::IsProcedure(const QString &ProcName) { return uib::UIBProcedureExists(FConnections.GetDB(), ProcName); }

QString TDBCatalog::GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                          bool Quote)
{
    return GetFieldsSQL(SourceName, SourceAliasName, DestinationAliasName, Quote, {}, {});
}

QString TDBCatalog::GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                          bool Quote, const QStringList &FieldList, const QStringList &ExclusionList)
{
    QString text;
    fib::GetFieldsSQL(FConnections.GetFibDB(), SourceName, text, Quote, SourceAliasName, DestinationAliasName, FieldList, ExclusionList);
    return text;
}

// The leading :: selects the global function; without it the method would call itself without end.
QString TDBCatalog::zvRoundToSQL(const QString &Value, int Digits, int RoundMode) { return ::zvRoundToSQL(Value, Digits, RoundMode); }

// Estimates the row count without scanning the table: the selectivity of a unique index is about
// one divided by its number of rows, so 0.004 gives 250. The answer is as old as the stored
// statistic and must not be used as an exact count. A table without a primary key index gives -1.
qint64 TDBCatalog::GetFastTableRecordCount(const QString &TableName, bool CheckStatistics)
{
    qint64 result = -1;
    fb::RunOnDatabase(FConnections.GetDB(), true, [&](fb::Transaction *tr) {
        const Variant index = fb::QueryValue(tr, QString::fromLatin1(PrimaryIndexSQL), {Variant(TableName)});
        if (index.isNullOrEmpty())
            return;
        // System tables pad names with blanks; left in, they would become part of the quoted
        // identifier.
        const QString indexName = index.toString().trimmed();
        if (CheckStatistics)
            fb::QueryValue(tr, QStringLiteral(" set statistics index ") + fib::QuoteIdentifier(indexName), {});
        const double x = fb::QueryValue(tr, QString::fromLatin1(IndexSelectivitySQL), {Variant(indexName)}).toDouble();
        // A zero statistic is answered with 0 rows, which also avoids dividing by zero.
        result = x == 0 ? 0 : qRound64(1 / x);
    });
    return result;
}

// Text is replaced just for display. When the field is being edited, or Sender is null, it stays
// as the caller passed it, so the shortened form cannot be written back as data.
void TDBCatalog::StdMemoFieldGetText(Field *Sender, QString &Text, bool DisplayText)
{
    if (DisplayText && Sender)
        Text = TClassMemoTExt::TableMemoFieldNoCRGetText(*Sender, DisplayText);
}


// Finds the row by name without regard to case, then reads its list by id. An unknown name returns
// the default TEnumParams, which AddEnum recognises by an ID of 0.
TEnumParams TDBCatalog::GetEnum(const QString &Name)
{
    TEnumParams r;
    const Variant id = FConnections.QueryValue(QStringLiteral("select first 1 id from enums where upper(name)=:name"), {Name.toUpper()}, nullptr);
    if (id.isNullOrEmpty())
        return r;
    r.ID = id.toInt64();
    r.Value = AsString(FConnections.QueryValue(QStringLiteral("select fvalues from enums where id=:id"), {r.ID}, nullptr));
    // The delimiter is not stored but derived: one comma anywhere makes the list comma-separated.
    // "0,10,20" splits at commas, "a;b" at semicolons, and a single value such as "0" gets the
    // semicolon.
    r.Delimiter = r.Value.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(';');
    return r;
}

QStringList TDBCatalog::GetEnumArr(const QString &Name)
{
    const TEnumParams e = GetEnum(Name);
    // Splitting an empty string would yield one empty item, so an unknown or empty enumeration is
    // answered with an empty list here. Items are not trimmed: "a, b" gives "a" and " b".
    if (e.Value.isEmpty())
        return {};
    return e.Value.split(e.Delimiter);
}

void TDBCatalog::GetEnumList(const QString &Name, StringList &List)
{
    List.Clear();
    for (const QString &item : GetEnumArr(Name))
        List.Add(item);
}

// Keeps the purely numeric items of the "nds" enumeration in their stored order, duplicates
// included; others, such as "10%", are skipped without an error.
std::vector<int> TDBCatalog::GetEnumNDSArr()
{
    // Stricter than toInt, which would also accept a sign, as in "-5".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    std::vector<int> out;
    for (const QString &item : GetEnumArr(QStringLiteral("nds"))) {
        if (!digits.match(item).hasMatch())
            continue;
        bool ok = false;
        const int v = item.toInt(&ok);
        // A run of digits can still exceed int: "3000000000" passes the pattern but fails the
        // conversion and is dropped.
        if (ok)
            out.push_back(v);
    }
    return out;
}

void TDBCatalog::AddEnum(const QString &Name, const QString &Value)
{
    const TEnumParams e = GetEnum(Name);
    if (e.ID != 0) {
        const QChar delimiter = e.Delimiter.isNull() ? QLatin1Char(';') : e.Delimiter;
        // Whole items are compared in upper case, so "ABC" counts as present in "abc;d", while
        // "10" is not found in "100;20" and is appended, giving "100;20;10".
        if (e.Value.toUpper().split(delimiter).contains(Value.toUpper()))
            return;
        QString values = e.Value;
        if (!values.isEmpty())
            values += delimiter;
        values += Value;
        FConnections.ExecSQL(QStringLiteral("update enums set fvalues = :fvalues where id = :id"), {values, e.ID}, nullptr);
    } else {
        // No row has this name yet, so the value becomes the whole list. The name is stored as
        // given, because GetEnum folds the case when it searches.
        FConnections.ExecSQL(QStringLiteral("insert into enums(name,fvalues) values (:name,:fvalues)"), {Name, Value}, nullptr);
    }
}

// Recalculates the statistics of the user indices one statement at a time, the figures
// GetFastTableRecordCount relies on. The names are loaded into memory first, so the total is known
// before the progress window appears.
void TDBCatalog::CheckIndexStatistics(const std::function<void(TMyWait &)> &AfterIndex)
{
    TMyWait wait(QStringLiteral("Идет обновление статистики индексов базы"), nullptr, nullptr, true);
    MemDataSet names;
    FConnections.ReadQuery(&names, QString::fromLatin1(UserIndicesSQL), nullptr);
    const int count = names.RecordCount();
    wait.SetAdvancedText(QString::number(count) + QStringLiteral(" записей"));
    wait.SetProgressBounds(0, count);
    wait.ShowProgress();
    wait.SHOW();
    for (names.First(); !names.Eof(); names.Next()) {
        const QString name = names.Fields(0)->AsString().trimmed();
        try {
            uib::UIBExecSQL(QStringLiteral(" set statistics index ") + fib::QuoteIdentifier(name), {}, FConnections.GetDB());
        } catch (const EFbError &e) {
            // Only the table's owner, an administrator or a holder of ALTER ANY TABLE may: the
            // first refusal ends the run with what to do about it.
            if (e.gdsCode() == kNoPrivilegeCode || e.message().contains(QLatin1String("no permission"), Qt::CaseInsensitive))
                throw Exception(QString::fromUtf8(NoStatisticsRightText));
            // Errors other than a missing right reach the caller unchanged and end the run at this
            // index.
            throw;
        }
        wait.IncProgress();
        // The callback runs after the index has been counted and before the stop test, so a stop
        // takes effect between indices, never in the middle of one.
        if (AfterIndex)
            AfterIndex(wait);
        // A stopped run returns before the closing hint, so "Операция завершена" appears only
        // after the whole list was processed.
        if (wait.CheckStop())
            return;
    }
    wait.HIDE();
    CreateHint(QStringLiteral("Операция завершена"));
}

QByteArray TDBCatalog::LoadFileFromPackData(Field *PackField, const QString &Filemask)
{
    // The order of the tests matters: each pointer is checked before it is followed. The bytes
    // then come from the row the dataset currently stands on.
    if (!PackField || !PackField->Dataset() || !PackField->Dataset()->Active())
        throw Exception(QStringLiteral("Не открыт датасет в LoadFileFromPackData"));
    return unpackMember(PackField->AsBytes(), Filemask);
}

QByteArray TDBCatalog::LoadFileFromPackData(const QString &TableName, const QString &PackFieldName, const QString &Filemask,
                                     qint64 ID)
{
    if (TableName.isEmpty())
        throw Exception(QStringLiteral("Не указана таблица в функции LoadFileFromPackData"));
    // Both names become part of the statement's text: only plain identifiers pass.
    fib::CheckIdentifier(TableName, QStringLiteral("таблицы"));
    fib::CheckIdentifier(PackFieldName, QStringLiteral("поля"));
    // Declared outside the lambda so that the archive is unpacked after RunOnDatabase has
    // returned, not while the transaction is in use.
    VarArr row;
    fb::RunOnDatabase(FConnections.GetDB(), false, [&](fb::Transaction *tr) {
        row = fb::QueryValues(tr, QStringLiteral("select ") + PackFieldName + QStringLiteral(" from ") + TableName +
                                      QStringLiteral(" where id = :id"),
                              {Variant(ID)});
    });
    // An empty result means no such record. A record whose column is NULL gets past this test, and
    // its bytes go to unpackMember like any others.
    if (row.empty())
        throw Exception(QStringLiteral("Не найдена запись в таблице ") + TableName + QStringLiteral(" с ID = ") +
                        QString::number(ID));
    return unpackMember(row[0].toBytes(), Filemask);
}
