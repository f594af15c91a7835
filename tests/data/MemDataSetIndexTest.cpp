#include "Exceptions.h"
#include "MemDataSet.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Four storages: ID, NAME, SUM (two of them share the largest sum, two names differ by case only).
// BeforeRows runs on the empty open set (an index set there sorts every appended row).
void MakeRows(MemDataSet &ds, const std::function<void(MemDataSet &)> &BeforeRows = {})
{
    ds.GetFieldDefs().Add("ID", ftInteger);
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.GetFieldDefs().Add("SUM", ftFloat);
    ds.CreateDataSet();
    if (BeforeRows)
        BeforeRows(ds);
    struct Row { int id; const char *name; double sum; };
    for (const Row &r : {Row{1, "beta", 10}, Row{2, "Alpha", 30}, Row{3, "alpha", 20}, Row{4, "Gamma", 30}}) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(r.id);
        ds.FieldByName("NAME")->SetAsString(QString::fromUtf8(r.name));
        ds.FieldByName("SUM")->SetAsFloat(r.sum);
        ds.Post();
        EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), r.id); // the added row stays current
    }
}

std::vector<int> ids(MemDataSet &ds)
{
    std::vector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(ds.FieldByName("ID")->AsInteger());
    return out;
}

} // namespace

TEST(data, NamedIndexesSortByTheirDefinition)
{
    struct Case
    {
        const char *fields;
        int options;
        const char *descFields;
        const char *caseInsFields;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"SUM", 0, "", "", {1, 3, 2, 4}},
        // Equal keys keep their natural order, descending too.
        {"SUM", ixDescending, "", "", {2, 4, 3, 1}},
        {"SUM;ID", 0, "SUM", "", {2, 4, 3, 1}},
        {"SUM;ID", 0, "id", "", {1, 3, 4, 2}},
        {"SUM;NAME", 0, "SUM;NAME", "", {4, 2, 3, 1}},
        {"NAME", 0, "", "", {2, 4, 3, 1}},
        {"NAME", ixCaseInsensitive, "", "", {2, 3, 1, 4}},
        {"NAME", 0, "", "NAME", {2, 3, 1, 4}},
        {"NAME", ixDescending | ixCaseInsensitive, "", "", {4, 1, 2, 3}},
        {"NAME;ID", ixCaseInsensitive, "ID", "", {3, 2, 1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " options " + std::to_string(c.options) + " desc " + c.descFields
                     + " nocase " + c.caseInsFields);
        MemDataSet ds;
        MakeRows(ds);
        ds.AddIndex("IDX", c.fields, c.options, c.descFields, c.caseInsFields);
        ds.SetIndexName("IDX");
        EXPECT_EQ(ids(ds), c.order);
        // Rows added to a set already sorted land where sorting them all would put them.
        MemDataSet sorted;
        MakeRows(sorted, [&](MemDataSet &d) {
            d.AddIndex("IDX", c.fields, c.options, c.descFields, c.caseInsFields);
            d.SetIndexName("IDX");
        });
        EXPECT_EQ(ids(sorted), c.order);
    }
}

TEST(data, IndexNameAndIndexFieldNamesReplaceEachOther)
{
    MemDataSet ds;
    MakeRows(ds);
    ds.AddIndex("SUM_DESC", "SUM", ixDescending);
    ds.AddIndex("BY_NAME", "NAME", ixCaseInsensitive);
    EXPECT_NE(ds.FindIndexDef("sum_desc"), nullptr);
    EXPECT_EQ(ds.FindIndexDef("NOPE"), nullptr);

    // Switching keeps the current record.
    ds.Locate("ID", Variant(3));
    ds.SetIndexName("sum_desc");
    EXPECT_EQ(ds.IndexName(), QString("SUM_DESC"));
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Eof());

    ds.SetIndexFieldNames("ID");
    EXPECT_TRUE(ds.IndexName().isEmpty());
    EXPECT_EQ(ids(ds), std::vector<int>({1, 2, 3, 4}));
    ds.SetIndexName("BY_NAME");
    EXPECT_TRUE(ds.IndexFieldNames().isEmpty());
    EXPECT_EQ(ids(ds), std::vector<int>({2, 3, 1, 4}));

    // Posted rows, new or changed, take their place in the named order.
    ds.SetIndexName("SUM_DESC");
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(5);
    ds.FieldByName("SUM")->SetAsFloat(25);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ids(ds), std::vector<int>({2, 4, 5, 3, 1}));
    ds.Locate("ID", Variant(1));
    ds.Edit();
    ds.FieldByName("SUM")->SetAsFloat(100);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ids(ds), std::vector<int>({1, 2, 4, 5, 3}));

    // An empty name is the natural order.
    ds.SetIndexName("");
    EXPECT_TRUE(ds.IndexName().isEmpty());
    EXPECT_EQ(ids(ds), std::vector<int>({1, 2, 3, 4, 5}));
}

TEST(data, BadIndexDefinitionsAreRefused)
{
    MemDataSet ds;
    MakeRows(ds);
    ds.AddIndex("SUM_DESC", "SUM", ixDescending);
    ds.SetIndexName("SUM_DESC");

    try {
        ds.SetIndexName("NOPE");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QString("Индекс 'NOPE' не найден"));
    }
    EXPECT_THROW(ds.AddIndex("sum_desc", "ID"), EDatabaseError);
    EXPECT_THROW(ds.AddIndex(" ", "ID"), EDatabaseError);
    EXPECT_THROW(ds.AddIndex("EMPTY", ""), EDatabaseError);

    // An index over a field the data lacks, or descending on a field outside it, cannot be
    // selected and leaves the order in use as it was.
    ds.AddIndex("MISSING", "NOPE");
    ds.AddIndex("STRAY_DESC", "ID", 0, "SUM");
    for (const char *name : {"MISSING", "STRAY_DESC"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ds.SetIndexName(name), EDatabaseError);
        EXPECT_EQ(ds.IndexName(), QString("SUM_DESC"));
        EXPECT_EQ(ids(ds), std::vector<int>({2, 4, 3, 1}));
    }
}

TEST(data, PostedRowsTakeThePlaceAFullSortGives)
{
    // Many equal keys: their order is the store's, also for an edited row and one inserted in
    // the middle of the store.
    MemDataSet ds;
    ds.GetFieldDefs().Add("ID", ftInteger);
    ds.GetFieldDefs().Add("GRP", ftInteger);
    ds.CreateDataSet();
    ds.AddIndex("IDX", "GRP;ID", 0, "ID");
    ds.AddIndex("G", "GRP");
    ds.SetIndexName("G");
    auto append = [&](int id, int grp) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.FieldByName("GRP")->SetAsInteger(grp);
        ds.Post();
    };
    for (int i = 1; i <= 40; ++i)
        append(i, (i * 7) % 5);
    auto resorted = [&](const char *name) {
        MemDataSet copy;
        copy.GetFieldDefs().Add("ID", ftInteger);
        copy.GetFieldDefs().Add("GRP", ftInteger);
        copy.CreateDataSet();
        ds.SetIndexName("");
        for (ds.First(); !ds.Eof(); ds.Next()) { // the store's order
            copy.Append();
            copy.FieldByName("ID")->SetAsInteger(ds.FieldByName("ID")->AsInteger());
            copy.FieldByName("GRP")->SetAsInteger(ds.FieldByName("GRP")->AsInteger());
            copy.Post();
        }
        ds.SetIndexName(name);
        copy.AddIndex("X", name == QLatin1String("G") ? "GRP" : "GRP;ID", 0, name == QLatin1String("G") ? "" : "ID");
        copy.SetIndexName("X");
        return ids(copy);
    };
    for (const char *name : {"G", "IDX"}) {
        SCOPED_TRACE(name);
        ds.SetIndexName(name);
        EXPECT_EQ(ids(ds), resorted(name));
        // Edits into, out of and within a run of equal keys.
        for (auto [id, grp] : {std::pair{3, 0}, {10, 4}, {40, 2}, {1, 2}, {25, 9}}) {
            ASSERT_TRUE(ds.Locate("ID", Variant(id)));
            ds.Edit();
            ds.FieldByName("GRP")->SetAsInteger(grp);
            ds.Post();
            EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), id); // the edited row stays current
            const std::vector<int> shown = ids(ds);
            EXPECT_EQ(shown, resorted(name)) << "edit of " << id;
        }
        // A row inserted before the current one (mid-store) and one appended.
        ASSERT_TRUE(ds.Locate("ID", Variant(20)));
        ds.Insert();
        ds.FieldByName("ID")->SetAsInteger(100 + ds.RecordCount());
        ds.FieldByName("GRP")->SetAsInteger(2);
        ds.Post();
        EXPECT_EQ(ids(ds), resorted(name));
        append(200 + ds.RecordCount(), 2);
        EXPECT_EQ(ids(ds), resorted(name));
    }
}
