#include "AddInfoTypesUnit.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "UibHelpers.h"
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
    std::unique_ptr<fb::Statement> q(uib::NewUIBQueryDB(nullptr, db));
    q->SetSQL(QStringLiteral("select * from ") + TableName);
    q->Execute();
    while (!q->Eof()) {
        TAdvInfoTypes t;
        t.IsEnabled = AsInteger(q->Value(QStringLiteral("ISENABLED"))) != 0;
        if (!OnlyEnabled || AsInteger(q->Value(QStringLiteral("ISENABLED"))) == 1) {
            t.ID = AsInt64(q->Value(QStringLiteral("ID")));
            const int type = AsInteger(q->Value(QStringLiteral("TYPEID")));
            t.TypeID = type >= aitString && type <= aitDate ? TAdvInfoTypeID(type) : aitString;
            t.Name = AsString(q->Value(QStringLiteral("NAME")));
            t.DisplayFormat = AsString(q->Value(QStringLiteral("FORMAT")));
            t.color1 = AsInteger(q->Value(QStringLiteral("COLOR1")));
            t.color1bg = AsInteger(q->Value(QStringLiteral("COLOR1BG")));
            t.color2 = AsInteger(q->Value(QStringLiteral("COLOR2")));
            t.color2bg = AsInteger(q->Value(QStringLiteral("COLOR2BG")));
            Arr.push_back(t);
        }
        q->Next();
    }
    q->Close(fb::EndAction::Rollback);
}

QString AdvInfoValueToStr(const Variant &Value)
{
    if (Value.isNullOrEmpty())
        return QString();
    if (Value.type() == Variant::Bool)
        return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (Value.type() == Variant::DateTimeT && Value.toDateTime() == 0)
        return QString();
    return AsString(Value);
}

bool AdvInfoReasonAdmits(const QString &DocReasons, qint64 ReasonID, const QString &ReasonCode)
{
    if (ReasonID == 0 || DocReasons.trimmed().isEmpty())
        return true;
    for (const QString &item : DocReasons.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (item.trimmed() == ReasonCode)
            return true;
    return false;
}
