#include "CardsQueryOrder.h"

#include "Field.h"
#include "MemDataSet.h"

#include <QHash>
#include <functional>
#include <vector>

// ORDER_FIELD stamps: the passes walk a second cursor in the sort order and the stamps are
// then written once per row through the same cursor put back in store order (writing through a
// sorted cursor re-sorts it at every post). The cursor has none of the data's handlers.
void StampCardsOrder(MemDataSet *data, const TCardsQueryArgs &args, const TCardsQuerySettings &settings)
{
    // A second cursor with only the fields read and written here, each as the cursor would
    // make it from its definition (the sort goes by the stored columns whatever fields a cursor
    // has); a missing one raises as before.
    MemDataSet c;
    for (const char *name : {"ID", "ID_PARENT_ANALOGUE", "FOUND_SPEC", "ORDER_FIELD"}) {
        const FieldDef *d = data->GetFieldDefs().Find(QLatin1String(name));
        if (!d)
            continue;
        auto own = std::make_unique<Field>(d->Name, d->DataType, d->Size, fkData);
        own->Required = d->Required;
        own->Precision = d->Precision;
        c.AddField(std::move(own));
    }
    c.CloneCursor(*data);
    struct Row
    {
        qint64 ID;
        bool HasID;
        bool Analogue;
        qint64 Parent;
        bool Spec;
        int Order = 0;
    };
    std::vector<Row> rows;
    {
        switch (args.Order) {
        case 1: c.SetIndexFieldNames(QStringLiteral("name_goods;price_out;id")); break;
        case 2: c.SetIndexFieldNames(QStringLiteral("date_doc_ii;name_goods;id")); break;
        case 3: c.SetIndexFieldNames(QStringLiteral("price_out;name_goods;id")); break;
        default: c.SetIndexFieldNames(QStringLiteral("name_goods;date_doc_ii;id")); break;
        }
        Field *fParent = c.FieldByName(QStringLiteral("ID_PARENT_ANALOGUE"));
        Field *fSpec = c.FieldByName(QStringLiteral("FOUND_SPEC"));
        Field *fID = c.FieldByName(QStringLiteral("ID"));
        rows.reserve(size_t(c.RecordCount()));
        for (c.First(); !c.Eof(); c.Next()) {
            const qint64 parent = fParent->IsNull() ? 0 : fParent->AsLargeInt();
            rows.push_back({fID->IsNull() ? 0 : fID->AsLargeInt(), !fID->IsNull(), parent != 0, parent,
                            !fSpec->IsNull() && fSpec->AsInteger() != 0});
        }
    }
    int stamp = 0;
    auto pass = [&](const std::function<bool(const Row &)> &select) {
        for (Row &r : rows)
            if (select(r)) {
                stamp += 1000;
                r.Order = stamp;
            }
    };
    const bool contracts = settings.UseContracts;
    if ((args.FilterType == ctMNN || args.FilterType == ctMNNLike) && contracts) {
        pass([](const Row &r) { return r.Spec; });
        pass([](const Row &r) { return !r.Spec; });
    } else {
        pass([](const Row &r) { return !r.Analogue; });
        if (settings.AnalogueOrder != 0) {
            QHash<qint64, int> orderOf;
            for (const Row &r : rows)
                if (!r.Analogue && r.HasID)
                    orderOf.insert(r.ID, r.Order);
            int counter = 0;
            auto follow = [&](const std::function<bool(const Row &)> &select) {
                for (Row &r : rows) {
                    if (!r.Analogue || !select(r))
                        continue;
                    const auto it = orderOf.constFind(r.Parent);
                    if (it != orderOf.constEnd())
                        r.Order = *it + ++counter;
                }
            };
            if (contracts) {
                follow([](const Row &r) { return r.Spec; });
                follow([](const Row &r) { return !r.Spec; });
            } else {
                follow([](const Row &) { return true; });
            }
        } else if (contracts) {
            pass([](const Row &r) { return r.Analogue && r.Spec; });
            pass([](const Row &r) { return r.Analogue && !r.Spec; });
        } else {
            pass([](const Row &r) { return r.Analogue; });
        }
    }
    // A lot row is listed once, so its ID finds its stamp; the row without a lot has none.
    QHash<qint64, int> stampOf;
    int freeStamp = 0;
    for (const Row &r : rows) {
        if (r.HasID)
            stampOf.insert(r.ID, r.Order);
        else
            freeStamp = r.Order;
    }
    c.SetIndexFieldNames(QString());
    Field *fOrder = c.FieldByName(QStringLiteral("ORDER_FIELD"));
    Field *fID = c.FieldByName(QStringLiteral("ID"));
    for (c.First(); !c.Eof(); c.Next()) {
        const int v = fID->IsNull() ? freeStamp : stampOf.value(fID->AsLargeInt());
        c.Edit();
        fOrder->SetValue(Variant(v));
        c.Post();
    }
}
