// The data module's packed data: one named file added to the zip archive held in a column.
#include "DBCatalog.h"

#include "DataModule.h"

#include "FbOneCall.h"
#include "FibHelpers.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"

#include <QBuffer>

// The archive is loaded whole, changed in memory and written back whole, with the read and the
// update in one transaction. An exception at any step leaves before Commit.
void TDBCatalog::SaveFileToPackDAta(const QString &Table, QIODevice *Stream, const QString &Column, const QString &FileName,
                             qint64 ID, fb::Transaction *TR)
{
    // Both names become part of the statements' text: plain identifiers of an existing column only.
    fib::CheckIdentifier(Table, QStringLiteral("таблицы"));
    fib::CheckIdentifier(Column, QStringLiteral("поля"));
    if (!FConnections.FieldExists(Table, Column))
        throw Exception(QStringLiteral("Не найдено поле ") + Column + QStringLiteral(" в таблице ") + Table);
    // Backslashes are turned first because the split knows only "/": "C:\docs\a.pdf" becomes
    // "C:/docs/a.pdf" and is stored as "a.pdf".
    QString stored = FileName;
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    stored = stored.section(QLatin1Char('/'), -1);

    std::unique_ptr<fb::WorkScope> scope =
        TR ? std::make_unique<fb::WorkScope>(TR) : std::make_unique<fb::WorkScope>(FConnections.GetFibDB(), true);
    fb::Transaction *tr = scope->transaction();
    const fb::VarArr row = fb::QueryValues(
        tr, QStringLiteral("select ") + Column + QStringLiteral(" from ") + Table + QStringLiteral(" where id = :id"),
        {Variant(ID)});
    // No row at all is an error, while a row whose column is NULL or empty starts from an empty
    // archive.
    if (row.empty())
        throw Exception(QStringLiteral("Не найден ID в таблице ") + Table + QStringLiteral(" в процедуре SaveFileToPackData"));
    QByteArray archive = row[0].isNullOrEmpty() ? QByteArray() : row[0].toBytes();
    // The buffer works directly on archive, so after the zip call that array holds the changed
    // bytes bound to :d below.
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadWrite);
    ZipStreamAsFile(QString(), &buffer, Stream, stored);
    buffer.close();
    fb::QueryValue(tr, QStringLiteral("update ") + Table + QStringLiteral(" set ") + Column + QStringLiteral(" = :d where id = :id"),
                   {Variant(archive), Variant(ID)});
    scope->Commit();
}
