#pragma once
// A digest of every stored value of a dataset's rows (the calculated ones too when asked), in row
// order: two runs that filled or read the same rows give the same digest.
#include "MemDataSet.h"

#include <QString>
#include <vector>

inline quint64 DataSetDigest(MemDataSet &ds, bool calculated = false)
{
    quint64 h = 1469598103934665603ull;
    auto add = [&h](const QString &text) {
        for (QChar c : text)
            h = (h ^ c.unicode()) * 1099511628211ull;
        h = (h ^ 0x1f) * 1099511628211ull;
    };
    std::vector<Field *> fields;
    for (Field *f : ds.FieldList())
        if (calculated || f->Kind() == fkData)
            fields.push_back(f);
    for (ds.First(); !ds.Eof(); ds.Next())
        for (Field *f : fields)
            add(f->IsNull() ? QStringLiteral("<null>") : f->AsString());
    return h;
}
