#include "IDArray.h"

#include "Exceptions.h"
#include "FbStatement.h"
#include "zvStringUtils.h"

#include <QObject>

namespace {
const QString CRLF = QStringLiteral("\r\n");

bool HasNullMember(const TInt64DynArray &IDs) { return IDs.contains(0); }

// The non-zero IDs as decimal text joined by ",".
QString NonZeroList(const TInt64DynArray &IDs)
{
    QString list;
    for (qint64 id : IDs) {
        if (id == 0)
            continue;
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QString::number(id);
    }
    return list;
}

bool UsesTempIDs(const TInt64DynArray &IDs, const QString &Tag)
{
    return IDs.size() > IDsInSQLLimit && !Tag.isEmpty();
}

QString TempIDsSubSelect(const QString &Tag)
{
    return QStringLiteral(" in (select ID from TEMP_IDS where TAGValue = ") + QuoteString(Tag) + QLatin1Char(')');
}
} // namespace

void TIDArray::Add(qint64 pID, const QString &pName, const TInt64DynArray &pArr, const TStringDynArray &pStrArr)
{
    if (pArr.isEmpty() && pStrArr.isEmpty())
        return;
    FIDArr.append(TIDRecord{pID, pName, pArr, pStrArr});
}

void TIDArray::Add(const TIDArray *pIDArr)
{
    if (!pIDArr)
        return;
    const QList<TIDRecord> copy = pIDArr->FIDArr; // the array may be this one
    FIDArr.append(copy);
}

TIDRecord TIDArray::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("Неверный индекс в функции GetItem"));
    return FIDArr.at(Index);
}

void TIDArray::Save(QObject *Transaction) const
{
    for (const TIDRecord &r : FIDArr)
        if (r.Arr.size() > IDsInSQLLimit)
            SaveArray(r.Arr, r.Name, Transaction);
}

void SaveArray(const TInt64DynArray &IDs, const QString &Tag, QObject *Transaction)
{
    if (!Transaction)
        throw Exception(QStringLiteral("Не указан параметр Transaction в процедуре SaveArray"));
    auto *tr = qobject_cast<fb::Transaction *>(Transaction);
    if (!tr)
        throw Exception(QStringLiteral("Неизвестный тип транзакции ") + QString::fromLatin1(Transaction->metaObject()->className())
                        + QStringLiteral(" в процедуре SaveArray"));
    if (!tr->Active())
        tr->StartTransaction();
    fb::Statement q(nullptr, tr);
    q.SetSQL(QStringLiteral("insert into TEMP_IDS(ID,TagValue) values (:ID,:TAG)"));
    q.Prepare();
    q.SetParam(QStringLiteral("TAG"), Variant(Tag));
    for (qint64 id : IDs) {
        if (id <= 0)
            continue;
        q.SetParam(QStringLiteral("ID"), Variant(id));
        q.Execute();
    }
    q.Close(fb::EndAction::StayIn);
}

QString GenIDsInSQL(const QString &FieldName, const TInt64DynArray &IDs, const QString &Tag)
{
    if (IDs.isEmpty())
        return QString();
    const bool hasNull = HasNullMember(IDs);
    const QString isNull = FieldName + QStringLiteral(" is null");
    QString result;
    if (UsesTempIDs(IDs, Tag)) {
        result = FieldName + TempIDsSubSelect(Tag);
        if (hasNull)
            result = QLatin1Char('(') + result + QStringLiteral(" or ") + isNull + QLatin1Char(')');
    } else {
        const QString list = NonZeroList(IDs);
        if (!list.isEmpty()) {
            result = FieldName + QStringLiteral(" in (") + list + QLatin1Char(')');
            if (hasNull)
                result = QLatin1Char('(') + result + QStringLiteral(" or ") + isNull + QLatin1Char(')');
        } else if (hasNull) {
            result = isNull;
        }
    }
    return result.isEmpty() ? result : result + CRLF;
}

QString GenIDsInSQLFormat(const QString &Expression, const QString &ExpressionNull, const TInt64DynArray &IDs,
                          const QString &Tag)
{
    QString inPart;
    if (UsesTempIDs(IDs, Tag)) {
        inPart = TempIDsSubSelect(Tag);
    } else {
        const QString list = NonZeroList(IDs);
        if (!list.isEmpty())
            inPart = QStringLiteral(" in (") + list + QLatin1Char(')');
    }
    const QString nullPart = HasNullMember(IDs) ? ExpressionNull : QString();

    // Two "%s" places; the caller's text is never handed to a formatting routine.
    const QString args[2] = {inPart, nullPart};
    int used = 0;
    QString result;
    result.reserve(Expression.size() + inPart.size() + nullPart.size());
    for (int i = 0; i < Expression.size(); ++i) {
        const QChar c = Expression.at(i);
        if (c == QLatin1Char('%') && i + 1 < Expression.size()) {
            const QChar n = Expression.at(i + 1);
            if (n == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (n == QLatin1Char('s') && used < 2) {
                result += args[used++];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result.isEmpty() ? result : result + CRLF;
}

QString GenCodesLikeSQL(const QString &FieldName, const TStringDynArray &Codes)
{
    QStringList parts;
    for (const QString &code : Codes) {
        if (code.isEmpty())
            parts << FieldName + QStringLiteral(" is null");
        else
            parts << FieldName + QStringLiteral(" like ") + QuoteString(code + QLatin1Char('%'));
    }
    if (parts.isEmpty())
        return QString();
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')') + CRLF;
}
