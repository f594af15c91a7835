#include "LoaderKeys.h"

#include "DM.h"
#include "DataSet.h"
#include "Field.h"
#include "zvDB.h"

void MarkCurrentKeyUsed(DataSet &Keys, const QString &Fields, const Variant &KeyValues)
{
    if (!Keys.Locate(Fields, KeyValues))
        return;
    Keys.Edit();
    Keys.FieldByName(QStringLiteral("is_used"))->SetAsInteger(1);
    Keys.Post();
}

int DeleteNotUsedKeys(DataSet &Keys, const QString &DeleteSQL)
{
    QObject holder;
    fb::Transaction *tr = DM()->CreateFibTransaction(&holder, true, false);
    fb::Statement q(&holder, tr);
    q.SetSQL(DeleteSQL);
    tr->StartTransaction();
    int deleted = 0;
    try {
        for (Keys.First(); !Keys.Eof(); Keys.Next()) {
            if (Keys.FieldByName(QStringLiteral("is_used"))->AsInteger() != 0)
                continue;
            q.SetParam(QStringLiteral("ID"), Keys.Fields(0)->AsVariant());
            q.Execute();
            ++deleted;
        }
    } catch (...) {
        if (tr->Active())
            tr->Commit();
        throw;
    }
    tr->Commit();
    return deleted;
}
