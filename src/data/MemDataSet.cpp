#include "MemDataSet.h"

#include "Exceptions.h"

void MemDataSet::CreateDataSet()
{
    Close();
    FieldDefs &defs = MutableFieldDefs();
    if (defs.isEmpty()) {
        for (int i = 0; i < FieldCount(); ++i) {
            Field *f = Fields(i);
            if (f->Kind() != fkData)
                continue;
            FieldDef &d = defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
            d.Precision = f->Precision;
        }
    }
    if (defs.isEmpty())
        throw EDatabaseError(QStringLiteral("Нельзя создать набор данных без полей"));
    auto store = std::make_shared<RowStore>();
    store->Defs = defs;
    FPrepared = store;
    Open();
}

RowStorePtr MemDataSet::InternalOpen()
{
    if (!FPrepared)
        throw EDatabaseError(QStringLiteral("Нет данных для открытия набора"));
    MutableFieldDefs() = FPrepared->Defs;
    return FPrepared;
}

void MemDataSet::InternalPost(EditRecord &values, bool inserting)
{
    RowStore &store = *Store();
    for (const int i : GetFieldDefs().AutoIncPlaces()) {
        if (values.isNullOrEmpty(i)) {
            if (inserting)
                values.set(i, Variant(int(store.NextAutoInc++)));
        } else if (const qint64 v = values.at(i).toInt64(); v >= store.NextAutoInc) {
            store.NextAutoInc = v + 1;
        }
    }
}

void MemDataSet::ReserveRows(size_t count)
{
    CheckActive();
    Store()->Rows.reserve(Store()->Rows.size() + count);
}

void MemDataSet::EmptyDataSet()
{
    CheckActive();
    CheckBrowseMode();
    Store()->Rows.clear();
    Store()->DeletedCount = 0;
    StoreChanged();
}

int MemDataSet::ChangeCount() const
{
    if (!Active())
        return 0;
    int n = Store()->DeletedCount;
    for (const DataRowPtr &r : Store()->Rows)
        if (r->Status != UpdateStatus::Unmodified)
            ++n;
    return n;
}

void MemDataSet::MergeChangeLog()
{
    if (!Active())
        return;
    for (const DataRowPtr &r : Store()->Rows)
        r->Status = UpdateStatus::Unmodified;
    Store()->DeletedCount = 0;
}

void MemDataSet::CloneCursor(MemDataSet &source)
{
    source.CheckActive();
    source.CheckBrowseMode();
    Close();
    SetFiltered(false);
    SetFilter({});
    SetIndexFieldNames(QString());
    FPrepared = source.Store();
    FLogChanges = source.FLogChanges;
    Open();
}

void MemDataSet::AssignData(const FieldDefs &defs, std::vector<std::vector<Variant>> rows)
{
    auto store = std::make_shared<RowStore>();
    store->Defs = defs;
    store->Rows.reserve(rows.size());
    for (auto &values : rows) {
        values.resize(defs.Count(), Variant::null());
        store->Rows.push_back(store->NewRow(std::move(values)));
    }
    openStore(store);
}

// Opens the dataset over new rows that count as unchanged.
void MemDataSet::openStore(RowStorePtr store)
{
    for (const DataRowPtr &r : store->Rows)
        for (int i = 0; i < store->Defs.Count(); ++i)
            if (store->Defs[i].DataType == ftAutoInc && !r->Values[i].isNullOrEmpty())
                store->NextAutoInc = std::max(store->NextAutoInc, r->Values[i].toInt64() + 1);
    Close();
    MutableFieldDefs() = store->Defs;
    FPrepared = store;
    Open();
}

void MemDataSet::AddIndex(const QString &name, const QString &fields, int options, const QString &descFields,
                          const QString &caseInsFields)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EDatabaseError(QStringLiteral("Не задано имя индекса"));
    if (FindIndexDef(trimmed))
        throw EDatabaseError(QStringLiteral("Индекс '%1' уже существует").arg(trimmed));
    if (fields.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Не заданы поля индекса '%1'").arg(trimmed));
    FIndexDefs.push_back(IndexDef{trimmed, fields, options, descFields, caseInsFields});
}

const IndexDef *MemDataSet::FindIndexDef(const QString &name) const
{
    for (const IndexDef &d : FIndexDefs)
        if (d.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void MemDataSet::SetIndexName(const QString &name)
{
    if (name.trimmed().isEmpty()) {
        if (FIndexName.isEmpty())
            return;
        SetIndexOrder(IndexDef{});
        FIndexName.clear();
        return;
    }
    const IndexDef *def = FindIndexDef(name);
    if (!def)
        throw EDatabaseError(QStringLiteral("Индекс '%1' не найден").arg(name.trimmed()));
    const IndexDef copy = *def;
    SetIndexOrder(copy);
    FIndexName = copy.Name;
}
