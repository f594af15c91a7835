/*
 * Loads a journal's in-memory list, brings a single row up to date without reloading the rest, and
 * switches the sort direction. Loading and row refresh run with notifications suspended, which are
 * restored even when the work throws.
 */
#include "JournalRows.h"

#include <memory>

namespace {

// Runs work with the list's notifications suspended, restoring them on the way out.
void Quietly(MemDataSet &List, const std::function<void()> &work)
{
    List.DisableControls();
    try {
        work();
    } catch (...) {
        List.EnableControls();
        throw;
    }
    List.EnableControls();
}

} // namespace

void ReloadJournal(MemDataSet &List, fb::Transaction *tr, const QString &sql, const fb::VarArr &params, const std::function<void()> &After)
{
    Quietly(List, [&] {
        List.Close();
        List.ClearFields();
        fb::ReadQuery(&List, tr, sql, params);
        // Runs before notifications resume, so what it sets up on the list is in place when the
        // display updates.
        if (After)
            After();
    });
}

void RefreshJournalRow(MemDataSet &List, MemDataSet &One, qint64 ID)
{
    Quietly(List, [&] {
        const bool listed = List.Locate(QStringLiteral("ID"), Variant(ID));
        One.First();
        // Nothing read for this ID means the record no longer belongs in the journal, so its
        // listed row goes too.
        if (One.IsEmpty()) {
            if (listed)
                List.Delete();
            return;
        }
        if (listed)
            List.Edit();
        else
            List.Append();
        for (int i = 0; i < One.FieldCount(); ++i) {
            Field *src = One.Fields(i);
            // Fields that One lacks keep their value on an edited row, and non-data fields are not
            // assigned.
            if (Field *dst = List.FindField(src->FieldName()); dst && dst->Kind() == fkData)
                dst->SetValue(src->Value());
        }
        List.Post();
    });
}

void ApplyJournalOrder(MemDataSet &List, bool Descending, const QString &Fields)
{
    if (!List.Active())
        return;
    // Each direction has its own index, created on first use and then reused as it was defined.
    const QString name = Descending ? QStringLiteral("ORDER1") : QStringLiteral("ORDER0");
    if (!List.FindIndexDef(name)) {
        if (Descending)
            List.AddIndex(name, Fields, 0, Fields);
        else
            List.AddIndex(name, Fields);
    }
    List.SetIndexName(name);
}

void RefreshJournalRow(MemDataSet &List, const std::function<fb::Transaction *()> &MakeRead, const QString &sql, const fb::VarArr &params,
                       qint64 ID)
{
    MemDataSet one;
    {
        // Ownership of the transaction passes here; it is destroyed before List is touched, while
        // the row stays in memory.
        std::unique_ptr<fb::Transaction> tr(MakeRead());
        fb::ReadQuery(&one, tr.get(), sql, params);
    }
    RefreshJournalRow(List, one, ID);
}
