#pragma once
// The data module's view of the database itself: metadata and the SQL text made from it,
// enumerations, index statistics, the row-count estimate and the zip archives held in columns.
// One per data module (the module's Catalog()), on the main thread, given the module's
// connections and their prepared reads.
#include "DMQueries.h"
#include "StringList.h"

#include <functional>

class Field;
class QIODevice;
class TMyWait;

class TDBCatalog
{
public:
    explicit TDBCatalog(TCustomDM &Connections) : FConnections(Connections) {}

    // ---- metadata
    bool TableExists(const QString &TableName);
    fib::ProcParamsARR GetProcParameters(const QString &ProcName, bool Input);
    bool IsProcedure(const QString &ProcName);
    QString GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                         bool Quote);
    QString GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                         bool Quote, const QStringList &FieldList, const QStringList &ExclusionList);
    static QString zvRoundToSQL(const QString &Value, int Digits, int RoundMode);
    // The row count estimated from the selectivity of the primary key's index; -1 for a name
    // that is no user table with a primary key (names are matched as stored: upper case).
    qint64 GetFastTableRecordCount(const QString &TableName, bool CheckStatistics);
    // Recomputes the statistics of every user index under a wait window with Stop; the alert
    // "Операция завершена" after the last one. AfterIndex (tests) runs after each index. An
    // account without the right (ALTER ANY TABLE, granted by the base schema and by vexctl db
    // account) stops at the first refusal: Exception "Нет права на обновление статистики
    // индексов. Выполните vexctl db account для учетной записи программы."
    void CheckIndexStatistics(const std::function<void(TMyWait &)> &AfterIndex = {});

    // ---- enumerations
    TEnumParams GetEnum(const QString &Name);
    QStringList GetEnumArr(const QString &Name);
    void GetEnumList(const QString &Name, StringList &List);
    std::vector<int> GetEnumNDSArr();
    void AddEnum(const QString &Name, const QString &Value);

    // ---- packed data
    // The first member of the zip package in the field that matches the ";"-separated masks.
    QByteArray LoadFileFromPackData(Field *PackField, const QString &Filemask);
    // The same from the column PackFieldName of row ID of TableName (both checked as names).
    QByteArray LoadFileFromPackData(const QString &TableName, const QString &PackFieldName,
                                    const QString &Filemask, qint64 ID);
    // Adds Stream to the zip archive in column Column of row ID of Table as a file named like the
    // file-name part of FileName (replacing one of that name). Table and column are checked
    // against the metadata. TR: the caller's transaction, left open; none: a transaction of its
    // own on FibDB, committed.
    void SaveFileToPackDAta(const QString &Table, QIODevice *Stream, const QString &Column, const QString &FileName,
                            qint64 ID, fb::Transaction *TR = nullptr);
    // For display a memo's text on one line (CR and LF as spaces); otherwise left alone.
    static void StdMemoFieldGetText(Field *Sender, QString &Text, bool DisplayText);

private:
    TCustomDM &FConnections;
};
