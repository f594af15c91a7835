/*
 * Runs a select through FQuery and feeds its rows to the base dataset's row store. InternalOpen
 * executes the statement, derives the field definitions from its columns and returns a store that
 * is filled at once when Buffered, or left empty for FetchRow to fill one row per call.
 * InternalClose ends the cursor with OnClose. The three share FPending, which is true while the
 * statement stands on a row that has not been packed yet.
 */
#include "FbDataSet.h"

namespace fb {

FbDataSet::FbDataSet(QObject *parent, Transaction *tr, Transaction *updateTr)
    : QObject(parent), FQuery(nullptr, tr), FUpdateTransaction(updateTr)
{
    SetReadOnly(true);
}

FbDataSet::~FbDataSet()
{
    // Closing can end the transaction and so throw; an exception leaving a destructor would end
    // the program, so it is swallowed here.
    try {
        if (Active())
            Close();
    } catch (...) {
    }
}

void FbDataSet::SetSQL(const QString &sql)
{
    CheckInactive();
    FQuery.SetSQL(sql);
}

::DataType FieldTypeOfColumn(const Column &c, int &size)
{
    size = 0;
    switch (c.SqlType) {
    case sqltype::Text:
    case sqltype::Varying:
        size = c.CharLength;
        return ftString;
    case sqltype::Short:
    case sqltype::Long:
    case sqltype::Int64:
        // One to four decimals become BCD with size as their count: scale -2 gives ftBCD of size
        // 2, while scale -6 falls through to ftFloat.
        if (c.Scale < 0 && c.Scale >= -4) {
            size = -c.Scale;
            return ftBCD;
        }
        if (c.Scale < 0)
            return ftFloat;
        return c.SqlType == sqltype::Int64 ? ftLargeint : (c.SqlType == sqltype::Long ? ftInteger : ftSmallint);
    case sqltype::Float:
    case sqltype::Double:
    case sqltype::DFloat:
        return ftFloat;
    case sqltype::Timestamp:
        return ftDateTime;
    case sqltype::Date:
        return ftDate;
    case sqltype::Time:
        return ftTime;
    case sqltype::Boolean:
        return ftBoolean;
    case sqltype::Blob:
        return c.SubType == 1 ? ftMemo : ftBlob;
    default:
        return ftUnknown;
    }
}

void FbDataSet::OpenCursor()
{
    Database *db = GetDatabase();
    if (!db)
        throw EDatabaseError(QStringLiteral("Набору данных не назначена база данных"));
    if (!db->Connected())
        db->Attach();
    if (GetTransaction() && !GetTransaction()->Active())
        GetTransaction()->StartTransaction();
    if (!FQuery.Open())
        FQuery.Execute();
}

RowStorePtr FbDataSet::InternalOpen()
{
    FQuery.Execute();
    FPending = FQuery.HasRow();
    auto store = std::make_shared<RowStore>();
    // A reopened statement nearly always gives the columns of its last opening: their
    // definitions (with their name index) are then taken over rather than built again.
    const int columns = FQuery.FieldCount();
    bool same = FOpenedDefs.Count() == columns;
    for (int i = 0; same && i < columns; ++i) {
        int size;
        const Column &c = FQuery.Field(i);
        const ::DataType t = FieldTypeOfColumn(c, size);
        const FieldDef &d = FOpenedDefs[i];
        same = d.DataType == t && d.Size == size && d.Name == c.Alias;
    }
    if (!same) {
        FOpenedDefs.Clear();
        for (int i = 0; i < columns; ++i) {
            int size;
            ::DataType t = FieldTypeOfColumn(FQuery.Field(i), size);
            FOpenedDefs.Add(FQuery.Field(i).Alias, t, size);
        }
    }
    store->Defs = FOpenedDefs;
    MutableFieldDefs() = store->Defs;
    if (Buffered) {
        // The loop ends with FPending false, so a later FetchRow adds nothing.
        while (FPending) {
            store->Rows.push_back(store->NewRow(FQuery.PackRow(FBuilder)));
            FPending = FQuery.Next();
        }
    }
    return store;
}

bool FbDataSet::FetchRow()
{
    if (!FPending)
        return false;
    // The row must be packed before Next moves the cursor off it.
    AppendFetchedRow(FQuery.PackRow(FBuilder));
    FPending = FQuery.Next();
    return true;
}

void FbDataSet::InternalClose()
{
    FPending = false;
    FQuery.Close(OnClose);
}

} // namespace fb
