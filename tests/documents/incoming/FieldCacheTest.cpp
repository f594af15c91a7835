// The invoice documents' field cache gives the field of the name it is asked for, however the
// name's text was made: literals asked again and again, texts made on the spot and freed (their
// characters' place is soon reused for another name), copies and pieces of a longer text. After
// clear() the fields made anew are found, never the freed ones.
#include "DocModelTools.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

QStringList Names()
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("F%1").arg(i);
    return names;
}

void Define(MemDataSet &ds, const QStringList &names)
{
    for (const QString &n : names)
        ds.GetFieldDefs().Add(n, ftInteger);
    ds.CreateDataSet();
}

} // namespace

TEST(incoming_FieldCache, EveryWayOfMakingANameFindsItsOwnField)
{
    const QStringList names = Names();
    auto ds = std::make_unique<MemDataSet>();
    Define(*ds, names);
    doctools::FieldCache cache;
    auto check = [&](DataSet &rows) {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(cache.Get(rows, QStringLiteral("F7")), rows.FieldByName(QStringLiteral("F7")));
            EXPECT_EQ(cache.Get(rows, QStringLiteral("F123")), rows.FieldByName(QStringLiteral("F123")));
            for (int i = 0; i < names.size(); ++i) {
                // A text made here and freed at once: the next one often takes its place.
                const QString made = QStringLiteral("F%1").arg(i);
                ASSERT_EQ(cache.Get(rows, made), rows.Fields(i)) << made.toStdString();
                // The same characters from one shared copy, and a piece of a longer text.
                ASSERT_EQ(cache.Get(rows, names[i]), rows.Fields(i));
                const QString longer = names[i] + QStringLiteral("_X");
                ASSERT_EQ(cache.Get(rows, longer.left(names[i].size())), rows.Fields(i));
                const char *latin = i % 2 ? "F1" : "F2";
                ASSERT_EQ(cache.Get(rows, QLatin1String(latin)), rows.Fields(i % 2 ? 1 : 2));
                // Latin-1 names as they are: literals, and one buffer written over for every name.
                ASSERT_EQ(cache.Get(rows, latin), rows.Fields(i % 2 ? 1 : 2));
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "F%d", i);
                ASSERT_EQ(cache.Get(rows, static_cast<const char *>(buffer)), rows.Fields(i)) << buffer;
            }
        }
    };
    check(*ds);
    // The fields made anew (a new dataset in the old one's place): after clear() the cache finds them.
    ds.reset();
    auto again = std::make_unique<MemDataSet>();
    Define(*again, names);
    cache.clear();
    check(*again);
}
