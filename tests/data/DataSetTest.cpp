/*
 * Drives in-memory datasets through their life: definitions or fields first, then CreateDataSet,
 * then Append, Insert or Edit followed by field setters and Post or Cancel. Values are read
 * through fields at the cursor, so the result of a check depends on where the last move or post
 * left it. Later tests put views, clones, observers and a change log over the same rows and check
 * what is shared and what is kept apart. Most begin from MakeDemo's three rows, with ID 1, 2 and 3
 * and the names a "b", x;y and an empty string.
 */
#include "DataTestUtil.h"

#include "Exceptions.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Keeps the events in order of arrival. It is registered by address, so it has to be removed from
// the dataset before it goes out of scope.
struct RecordingObserver : DataSetObserver
{
    std::vector<DataEvent> events;
    void DataSetEvent(DataSet &, DataEvent e, const Field *) override { events.push_back(e); }
    int count(DataEvent e) const { return int(std::count(events.begin(), events.end(), e)); }
};

// Lists NAME in the order of the current view, so an index or filter shows in the result. It moves
// the cursor and leaves it at the end with Eof set; callers that need a position must set it
// again.
QStringList names(DataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("NAME")->AsString();
    return out;
}

} // namespace

TEST(data, FieldsConvertAndCheckTheirValues)
{
    MemDataSet ds;
    MakeDemo(ds);
    ds.First();
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), QString("a \"b\""));
    EXPECT_EQ(ds.FieldByName("PRICE")->AsString(), QString("1,5"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE")->AsFloat(), 1.5);
    // An unknown name gives null from FindField but an exception naming the field from
    // FieldByName.
    EXPECT_EQ(ds.FindField("NOPE"), nullptr);
    try {
        ds.FieldByName("NOPE");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QString("Не найдено поле NOPE"));
    }

    ds.Edit();
    // NAME holds 20 characters. The refused 21 neither shorten the value nor end the edit, so the
    // next assignment continues the same one.
    EXPECT_THROW(ds.FieldByName("NAME")->SetAsString(QString(21, QLatin1Char('x'))), EDatabaseError);
    ds.FieldByName("NAME")->SetAsString(QString(20, QLatin1Char('x')));
    ds.FieldByName("PRICE")->SetAsString("12,25");
    // Empty text in a number field means null, not zero.
    ds.FieldByName("ID")->SetAsString("");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString().size(), 20);
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE")->AsFloat(), 12.25);
    EXPECT_TRUE(ds.FieldByName("ID")->IsNull());

    // Writing outside edit state is refused.
    EXPECT_THROW(ds.FieldByName("PRICE")->SetAsFloat(1), EDatabaseError);

    Field *price = ds.FieldByName("PRICE");
    price->DisplayFormat = "0.00";
    EXPECT_EQ(price->DisplayText(), QString("12,25"));
    // The pattern always uses a comma for groups and a point for decimals, while the output
    // follows the locale: 12.25 becomes 12,250 with a decimal comma and three places. It has no
    // thousands to group.
    price->DisplayFormat = "#,##0.000";
    EXPECT_EQ(price->DisplayText(), QString("12,250"));
    // The handler takes precedence over DisplayFormat. It receives the plain text 12,25, so the
    // three places of the format do not appear.
    price->OnGetText = [](const Field &f, bool) { return QString("<%1>").arg(f.AsString()); };
    EXPECT_EQ(price->DisplayText(), QString("<12,25>"));
}

TEST(data, TypedFieldsStoreTheirKinds)
{
    MemDataSet ds;
    ds.GetFieldDefs().Add("B", ftBoolean);
    ds.GetFieldDefs().Add("L", ftLargeint);
    ds.GetFieldDefs().Add("D", ftDate);
    ds.GetFieldDefs().Add("S", ftSmallint);
    ds.GetFieldDefs().Add("C", ftCurrency);
    ds.GetFieldDefs().Add("M", ftMemo);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("B")->SetAsString("True");
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point would come back as 9007199254740992.
    ds.FieldByName("L")->SetAsLargeInt(9007199254740993LL);
    ds.FieldByName("D")->SetAsDateTime(dt::EncodeDateTime(2024, 2, 29, 13, 0, 0, 0));
    // The sum is slightly above 0.3 in binary. Currency keeps four decimals as a whole number, so
    // it is stored as 3000 and the error is gone.
    ds.FieldByName("C")->SetAsFloat(0.1 + 0.2);
    ds.FieldByName("M")->SetAsString("line1\r\nline2");
    // A smallint ends at 32767. The value is refused on assignment, and the field stays empty
    // without preventing the post.
    EXPECT_THROW(ds.FieldByName("S")->SetAsInteger(40000), EDatabaseError);
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("B")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("L")->AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(ds.FieldByName("D")->AsString(), QString("29.02.2024"));
    EXPECT_EQ(ds.FieldByName("C")->AsCurrency().raw(), 3000);
    EXPECT_EQ(ds.FieldByName("M")->AsString(), QString("line1\r\nline2"));
    // A memo shows a placeholder in grids and the like, while AsString gives the full text with
    // its line break intact.
    EXPECT_EQ(ds.FieldByName("M")->DisplayText(), QString("(MEMO)"));
}

TEST(data, CursorMovesAndEdits)
{
    MemDataSet ds;
    MakeDemo(ds);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 3);
    // Moving past the end sets Eof but keeps the cursor on record 3, which is why Prior then goes
    // to 2 and not back to 3.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());

    // Insert goes before the current record; cancel returns to it.
    ds.SetRecNo(2);
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Insert();
    ds.FieldByName("NAME")->SetAsString("new");
    ds.Post();
    // The new row takes position 2 and pushes "x;y" to 3; the cursor stays on the row just posted.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(names(ds), QStringList({"a \"b\"", "new", "x;y", ""}));

    // Scrolling posts a pending edit.
    ds.First();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("first");
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.First();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("first"));

    // Deleting the last record leaves Eof set, deleting all leaves an empty dataset.
    ds.Last();
    // There were four rows after the insert, so three remain. The cursor moves to the new last
    // record, which lets the loop below keep deleting without repositioning.
    ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 3);
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    // With no rows RecNo is 0 and there is no current record, so deleting is an error and not a
    // silent no-op.
    EXPECT_THROW(ds.Delete(), EDatabaseError);

    // Required fields are checked on posting.
    ds.Close();
    MemDataSet req;
    req.GetFieldDefs().Add("A", ftInteger, 0, true);
    req.CreateDataSet();
    req.Append();
    // The failed post leaves the new record open for editing. Filling in the missing value and
    // posting again completes the same record, so the count is 1 and not 2.
    EXPECT_THROW(req.Post(), EDatabaseError);
    req.FieldByName("A")->SetAsInteger(1);
    req.Post();
    EXPECT_EQ(req.RecordCount(), 1);
}

TEST(data, BookmarksSurviveInsertsAndDieWithTheirRow)
{
    MemDataSet ds;
    MakeDemo(ds);
    ds.SetRecNo(2);
    // A bookmark names the row, not its position. Inserting a row ahead of "x;y" moves it from 2
    // to 3, and the bookmark still leads to it; the appended row changes nothing for it.
    Bookmark b = ds.GetBookmark();
    ds.First();
    ds.Insert();
    ds.FieldByName("ID")->SetAsInteger(10);
    ds.Post();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(11);
    ds.Post();
    EXPECT_TRUE(ds.BookmarkValid(b));
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("x;y"));
    EXPECT_EQ(ds.RecNo(), 3);
    // Once its row is gone the bookmark is invalid and going to it throws, even though another row
    // now stands at position 3. A default-constructed bookmark is invalid as well.
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(b));
    EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
    EXPECT_FALSE(ds.BookmarkValid(Bookmark()));
}

TEST(data, ObserversHearNothingWhileControlsAreDisabled)
{
    MemDataSet ds;
    MakeDemo(ds);
    RecordingObserver o;
    ds.AddObserver(&o);
    ds.Next();
    EXPECT_EQ(o.count(DataEvent::DataSetScroll), 1);
    o.events.clear();

    // Disabling is counted. The first EnableControls only lowers the count from 2 to 1 and must
    // stay silent; the second reaches 0 and sends one DataSetChange in place of the scrolls, the
    // edit and the post.
    ds.DisableControls();
    ds.DisableControls();
    ds.First();
    ds.Next();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("q");
    ds.Post();
    ds.EnableControls();
    EXPECT_TRUE(o.events.empty());
    ds.EnableControls();
    ASSERT_EQ(o.events.size(), 1u);
    EXPECT_EQ(o.events[0], DataEvent::DataSetChange);

    // A close and reopen while disabled comes back as one change of the whole set.
    o.events.clear();
    {
        // The guard enables controls again when the block ends, so the event arrives there and is
        // checked after the block.
        ControlsDisabler off(&ds);
        ds.Close();
    }
    ASSERT_EQ(o.events.size(), 1u);
    EXPECT_EQ(o.events[0], DataEvent::ActiveChange);

    // A worker fills the dataset with notifications suspended; the observer hears of it once,
    // on its own thread, when controls are enabled again there.
    MakeDemo(ds);
    o.events.clear();
    QThread *observerThread = nullptr;
    struct ThreadObserver : DataSetObserver
    {
        QThread **seen;
        void DataSetEvent(DataSet &, DataEvent, const Field *) override { *seen = QThread::currentThread(); }
    } threadObserver;
    // The pointer has to be set before the observer is added, since an event would write through
    // it at once.
    threadObserver.seen = &observerThread;
    ds.AddObserver(&threadObserver);
    ds.DisableControls();
    QThread *worker = QThread::create([&ds] {
        for (int i = 0; i < 3; ++i) {
            ds.Append();
            ds.FieldByName("ID")->SetAsInteger(100 + i);
            ds.Post();
        }
    });
    worker->start();
    // The dataset is used by one thread at a time: this thread does not touch it between start and
    // the end of the wait. The worker takes ds by reference, which also relies on the wait.
    worker->wait();
    EXPECT_TRUE(o.events.empty());
    ds.EnableControls();
    ASSERT_EQ(o.events.size(), 1u);
    EXPECT_EQ(observerThread, QThread::currentThread());
    // Three demo rows and the worker's three.
    EXPECT_EQ(ds.RecordCount(), 6);
    delete worker;

    // Even with controls enabled, a worker's scrolling is not told on the worker's thread.
    o.events.clear();
    worker = QThread::create([&ds] { ds.First(); ds.Next(); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(o.events.empty());
    // What the worker's moves left pending is delivered by the next disable and enable pair on
    // this thread, as a single event.
    ds.DisableControls();
    ds.EnableControls();
    EXPECT_EQ(o.events.size(), 1u);
    // Both observers were declared after the dataset and would be destroyed before it, so it must
    // not keep their addresses.
    ds.RemoveObserver(&threadObserver);
    ds.RemoveObserver(&o);
}

TEST(data, IndexAndFilterShapeTheView)
{
    MemDataSet ds;
    MakeDemo(ds);
    ds.SetIndexFieldNames("NAME");
    EXPECT_EQ(names(ds), QStringList({"", "a \"b\"", "x;y"}));
    // A row posted under an index takes its sorted place.
    ds.Append();
    ds.FieldByName("NAME")->SetAsString("b");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("b"));
    // "b" sorts between a "b" and "x;y", so the appended row lands at 3 of 4, and the cursor
    // follows it there.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(names(ds), QStringList({"", "a \"b\"", "b", "x;y"}));
    // A semicolon separates the index fields, with later ones deciding between equal earlier ones.
    // Row "b" was posted with neither PRICE nor ID, so it comes first.
    ds.SetIndexFieldNames("PRICE;ID");
    ds.First();
    EXPECT_TRUE(ds.FieldByName("PRICE")->IsNull()); // nulls sort first
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 2);
    EXPECT_THROW(ds.SetIndexFieldNames("NOPE"), EDatabaseError);
    // Without an index the view returns to the stored order, in which "b" is last. Sorting never
    // moved the rows themselves.
    ds.SetIndexFieldNames("");
    EXPECT_EQ(names(ds), QStringList({"a \"b\"", "x;y", "", "b"}));

    // Setting the conditions and switching them on are separate steps; turning the filter off
    // later brings all four rows back.
    ds.SetFilter({{"NAME", Variant("x;y")}});
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 2);
    // The third member makes a text condition ignore case, so X;Y matches "x;y". Numbers are
    // compared by value across types: 2.0 matches the integer 2.
    ds.SetFilter({{"NAME", Variant("X;Y"), true}, {"ID", Variant(2.0)}});
    EXPECT_EQ(ds.RecordCount(), 1);
    // A null in a condition matches rows where the field is null, here just "b".
    ds.SetFilter({{"ID", Variant::null()}});
    EXPECT_EQ(names(ds), QStringList({"b"}));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);

    // With a partial key the value has to match the beginning of the field, so "X;" finds "x;y"
    // when case is ignored.
    EXPECT_TRUE(ds.Locate("name", Variant("X;"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(ds.RecNo(), 2);
    // Values for several fields come as an array in the order of the names and must match within
    // one row. Both "x;y" and 3 exist, but in different rows, so nothing is found.
    EXPECT_FALSE(ds.Locate("NAME;ID", Variant::arrayOf({Variant("x;y"), Variant(3)})));
    EXPECT_TRUE(ds.Locate("NAME;ID", Variant::arrayOf({Variant(""), Variant(3)})));
}

TEST(data, ClonesShareRowsButNotTheView)
{
    MemDataSet ds;
    MakeDemo(ds);
    ds.SetFilter({{"ID", Variant(1)}});
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("NAME");
    MemDataSet clone;
    // The clone starts with all three rows in stored order, although the source currently shows
    // one row under an index.
    clone.CloneCursor(ds);
    EXPECT_EQ(clone.RecordCount(), 3);
    EXPECT_FALSE(clone.Filtered());
    EXPECT_TRUE(clone.IndexFieldNames().isEmpty());

    ds.Append();
    // ID 1 passes the original's filter, so it shows 2 rows while the unfiltered clone shows all
    // 4.
    ds.FieldByName("ID")->SetAsInteger(1);
    ds.FieldByName("NAME")->SetAsString("from original");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(clone.RecordCount(), 4);
    clone.Last();
    EXPECT_EQ(clone.FieldByName("NAME")->AsString(), QString("from original"));

    // Changes through the clone reach the original, and emptying empties both.
    clone.First();
    clone.Edit();
    clone.FieldByName("NAME")->SetAsString("zzz");
    clone.Post();
    // The clone edited the row with ID 1. In the original the NAME index now puts "zzz" after
    // "from original", which is why it is looked for at the end.
    ds.Last();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("zzz"));
    clone.EmptyDataSet();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
}

TEST(data, EventsCalculatedFieldsAndChangeLog)
{
    MemDataSet ds;
    ds.GetFieldDefs().Add("N", ftAutoInc);
    ds.GetFieldDefs().Add("A", ftInteger);
    ds.CreateField("N", ftAutoInc);
    ds.CreateField("A", ftInteger);
    // A calculated field has no stored column: there are two definitions but three fields.
    ds.CreateField("TWICE", ftInteger, 0, fkCalculated);
    QStringList log;
    ds.OnCalcFields = [](DataSet &d) { d.FieldByName("TWICE")->SetAsInteger(d.FieldByName("A")->AsInteger() * 2); };
    ds.BeforePost = [&log](DataSet &) { log << "BeforePost"; };
    ds.AfterPost = [&log](DataSet &) { log << "AfterPost"; };
    ds.OnNewRecord = [&log](DataSet &d) {
        log << "OnNewRecord";
        d.FieldByName("A")->SetAsInteger(7);
    };
    // Throwing from BeforeDelete stops the deletion, which is how the row with A = 0 survives
    // below.
    ds.BeforeDelete = [](DataSet &d) {
        if (d.FieldByName("A")->AsInteger() == 0)
            throw EDatabaseError("нельзя");
    };
    ds.CreateDataSet();
    EXPECT_EQ(ds.FieldCount(), 3);
    ds.Append();
    // Values set by OnNewRecord count as defaults and do not mark the record as modified.
    EXPECT_FALSE(ds.Modified());
    // TWICE is already calculated while the row is being inserted: 7 from OnNewRecord gives 14.
    EXPECT_EQ(ds.FieldByName("TWICE")->AsInteger(), 14);
    ds.Post();
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(0);
    ds.Post();
    EXPECT_EQ(log, QStringList({"OnNewRecord", "BeforePost", "AfterPost", "OnNewRecord", "BeforePost", "AfterPost"}));
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("TWICE")->AsInteger(), 0);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    // Calculated values follow the cursor: the second row gave 0, and returning to the first gives
    // 14 again.
    EXPECT_EQ(ds.FieldByName("TWICE")->AsInteger(), 14);
    // The log holds the two inserted rows. Merging accepts them as the base state, and with
    // logging switched off the edit that follows adds nothing.
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_EQ(ds.RecordUpdateStatus(), UpdateStatus::Inserted);
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.SetLogChanges(false);
    ds.Edit();
    ds.FieldByName("A")->SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Persistent fields stay over closing, default ones do not.
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 3);
    EXPECT_FALSE(ds.Active());
    // Closing gives up the rows, and Open has nothing to bring them back from, so it throws.
    EXPECT_THROW(ds.Open(), EDatabaseError);
}

// Field definitions find a name whatever its case (Cyrillic too), the first of repeated names,
// and nothing after Clear; a dataset of 16,384 columns binds every field to its own slot.
TEST(data, FieldDefsFindNamesWithoutCase)
{
    FieldDefs d;
    d.Add("Цена", ftFloat);
    d.Add("kol", ftInteger);
    FieldDef again;
    again.Name = "ЦЕНА";
    again.DataType = ftString;
    // Adding the same name in another case is allowed at this level. Lookups keep returning index
    // 0, the earlier one.
    d.Add(again);
    EXPECT_EQ(d.IndexOf("цена"), 0);
    EXPECT_EQ(d.IndexOf("ЦЕНА"), 0);
    EXPECT_EQ(d.IndexOf("KOL"), 1);
    // Names are not trimmed here, unlike in a dataset's FindField, so a trailing space makes it a
    // different name.
    EXPECT_EQ(d.IndexOf("kol "), -1);
    EXPECT_EQ(d.IndexOf(""), -1);
    EXPECT_EQ(d.Find("Kol")->DataType, ftInteger);
    // The copy needs a lookup of its own: after d is cleared and refilled, KOL is at 0 there but
    // still at 1 in the copy.
    const FieldDefs copy = d;
    d.Clear();
    EXPECT_EQ(d.IndexOf("kol"), -1);
    d.Add("KOL", ftString, 5);
    EXPECT_EQ(d.IndexOf("kol"), 0);
    EXPECT_EQ(copy.IndexOf("Kol"), 1);

    MemDataSet wide;
    for (int i = 0; i < 16384; ++i)
        wide.GetFieldDefs().Add(QStringLiteral("К%1").arg(i), ftString, 5);
    wide.CreateDataSet();
    wide.Append();
    wide.FieldByName("к16383")->SetAsString("z");
    wide.Post();
    EXPECT_EQ(wide.FieldCount(), 16384);
    EXPECT_EQ(wide.Fields(16383)->AsString(), QString("z"));
    // The neighbouring column is still empty, so the value went to its own slot and did not spill
    // over.
    EXPECT_TRUE(wide.Fields(16382)->IsNull());
}

// A dataset finds a field by name exactly as a walk over its fields comparing names without
// case did: the first of repeated names, names trimmed, Cyrillic, characters outside the
// basic plane and characters that fold to ASCII ones (the Kelvin sign), and nothing for names
// that only look alike. The answers follow fields added, removed, renamed and freed.
TEST(data, FieldsAreFoundByNameAsAWalkOverTheFieldsFindsThem)
{
    // The plain linear search is the reference: it trims the name asked for, ignores case and
    // returns the first match. A faster lookup has to agree with it on each probe.
    auto walk = [](const DataSet &ds, const QString &name) -> Field * {
        for (Field *f : ds.FieldList())
            if (f->FieldName().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return f;
        return nullptr;
    };
    const QString kelvin = QString(QChar(0x212A));
    // These letters take two UTF-16 units each, so folding unit by unit would miss that the upper
    // and lower forms match.
    const QString deseretUpper = QString::fromUcs4(U"\U00010400X"), deseretLower = QString::fromUcs4(U"\U00010428x");
    MemDataSet ds;
    for (const QString &n : {QString("Цена"), QString("KOL"), QString("CAST"), QString("cast"), kelvin, deseretUpper,
                             QString("STRASSE"), QString::fromUtf8("straße")})
        ds.GetFieldDefs().Add(n, ftInteger);
    // Repeats the name of two definitions in a third spelling, so different fields answer to
    // "cast" depending on whether the dataset is open.
    ds.CreateField("cAsT", ftInteger, 0, fkCalculated);
    ds.CreateField("TOTAL", ftFloat, 0, fkCalculated);
    const QStringList probes = {"цена", "ЦЕНА", " kol ", "Kol\t", "kol x", "cast", "CAST ", "k", "K", kelvin,
                                deseretLower, deseretUpper, QString::fromUcs4(U"\U00010428"), "strasse",
                                QString::fromUtf8("STRAẞE"), QString::fromUtf8("STRAßE"), "total", "", " ", "NOPE"};
    auto check = [&](const char *when) {
        for (const QString &p : probes)
            EXPECT_EQ(ds.FindField(p), walk(ds, p)) << when << ": " << p.toStdString();
    };
    check("closed, persistent fields only");
    EXPECT_EQ(ds.FindField("total")->FieldName(), QString("TOTAL"));
    // KOL exists as a definition only; its default field is created when the dataset opens.
    EXPECT_EQ(ds.FindField("kol"), nullptr);

    ds.CreateDataSet();
    check("open");
    // Eight default fields from the definitions plus the two calculated ones, which come after
    // them at 8 and 9.
    EXPECT_EQ(ds.FieldCount(), 10);
    EXPECT_EQ(ds.FindField("CAST"), ds.Fields(2));
    EXPECT_EQ(ds.FindField("k"), ds.Fields(4));
    EXPECT_EQ(ds.FindField(deseretLower), ds.Fields(5));
    // Capital ẞ folds to ß but not to ss, so this finds "straße" and not "STRASSE".
    EXPECT_EQ(ds.FindField(QString::fromUtf8("STRAẞE")), ds.Fields(7));
    EXPECT_EQ(ds.FindField("Цена "), ds.Fields(0));
    EXPECT_EQ(ds.FieldByName("total"), ds.Fields(9));

    ds.Close();
    check("closed again: default fields freed");
    // The default fields CAST and cast are freed by closing, so the name now leads to the
    // calculated one. Field pointers taken while open must not be kept past this point.
    EXPECT_EQ(ds.FindField("cast")->Kind(), fkCalculated);
    // The lookup has to drop the old name and learn the new one, or "total" would still be found.
    ds.FindField("TOTAL")->SetFieldName("KOL");
    check("renamed");
    EXPECT_EQ(ds.FindField("kol")->DataType(), ftFloat);
    EXPECT_EQ(ds.FindField("total"), nullptr);
    ds.RemoveField(ds.FindField("CAST"));
    check("removed");
    EXPECT_EQ(ds.FindField("cast"), nullptr);
    // The renamed field already holds this name, and the test for duplicates ignores case.
    EXPECT_THROW(ds.CreateField("Kol", ftInteger, 0, fkCalculated), EDatabaseError);
    for (int i = 0; i < 300; ++i)
        ds.CreateField(QStringLiteral("С%1").arg(i), ftInteger, 0, fkCalculated);
    EXPECT_EQ(ds.FindField("с299"), ds.Fields(ds.FieldCount() - 1));
    // The renamed field is the single one left at index 0, so the 300 new fields start at 1.
    EXPECT_EQ(ds.FindField("с0"), ds.Fields(1));
    check("grown");
    ds.ClearFields();
    check("cleared");
    EXPECT_EQ(ds.FindField("kol"), nullptr);
}

// An edit works on the record as it was when the edit began: a change another cursor posts
// meanwhile is not seen, the values not set read as stored, Cancel shows the stored row again,
// and Post stores the values set over the record as it began.
TEST(data, AnEditWorksOnTheRecordAsItWasWhenItBegan)
{
    MemDataSet ds;
    MakeDemo(ds);
    MemDataSet clone;
    clone.CloneCursor(ds);
    ds.First();
    clone.First();
    ds.Edit();
    clone.Edit();
    clone.FieldByName("NAME")->SetAsString("from clone");
    clone.Post();
    // The clone has already posted, yet this edit began earlier and still shows the old name.
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("a \"b\""));
    ds.FieldByName("PRICE")->SetAsFloat(9);
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE")->AsFloat(), 9);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
    // Cancel drops the price of 9 and goes back to the stored row, not to the copy taken at Edit,
    // so the clone's name appears.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("from clone"));
    EXPECT_DOUBLE_EQ(ds.FieldByName("PRICE")->AsFloat(), 1.5);

    QStringList seen;
    ds.BeforePost = [&seen](DataSet &d) { seen << d.FieldByName("NAME")->AsString() + "/" + d.FieldByName("PRICE")->AsString(); };
    // The same handler runs before and after posting, so both entries must show the same record.
    ds.AfterPost = ds.BeforePost;
    ds.Edit();
    clone.Edit();
    clone.FieldByName("NAME")->SetAsString("second");
    clone.Post();
    ds.FieldByName("PRICE")->SetAsFloat(9);
    ds.FieldByName("ID")->SetAsInteger(5);
    // Post writes the whole record as it was at Edit with PRICE and ID laid over it. The clone's
    // "second" is overwritten by "from clone" although NAME was never set here: the later post
    // wins.
    ds.Post();
    EXPECT_EQ(seen, QStringList({"from clone/9", "from clone/9"}));
    clone.First();
    EXPECT_EQ(clone.FieldByName("NAME")->AsString(), QString("from clone"));
    EXPECT_DOUBLE_EQ(clone.FieldByName("PRICE")->AsFloat(), 9);
    EXPECT_EQ(clone.FieldByName("ID")->AsInteger(), 5);
    clone.Next();
    EXPECT_EQ(clone.FieldByName("NAME")->AsString(), QString("x;y"));
}

// Auto-increment columns number new rows wherever they stand among the definitions, one count
// for all of them: an empty one takes the next number, a value given moves the count past it, an
// edit numbers nothing. The columns follow the definitions: loaded from a packet of either
// format (numbering on after the largest loaded), and defined anew with other types.
TEST(data, AutoIncrementColumnsNumberWhereverTheyStand)
{
    struct Case
    {
        const char *layout; // per column: A auto-increment, I integer, S text
        std::vector<std::vector<int>> numbers; // per row, the auto-increment columns
        std::vector<int> afterLoad; // a row appended after the packet was loaded
    };
    // In SAIA the first row takes 1 and 2. In the second the last column is given 10 and the empty
    // one takes 3; the count then moves past 10, so the third row gets 11 and 12, and a row
    // appended after loading gets 13 and 14.
    const Case cases[] = {
        {"A", {{1}, {10}, {11}}, {12}},
        {"IAS", {{1}, {10}, {11}}, {12}},
        {"SAIA", {{1, 2}, {3, 10}, {11, 12}}, {13, 14}},
        {"SIIS", {{}, {}, {}}, {}},
        {"IIIIIIIIIIIIA", {{1}, {10}, {11}}, {12}},
    };
    auto type = [](char c) { return c == 'A' ? ftAutoInc : c == 'I' ? ftInteger : ftString; };
    // Collects the auto-increment values of the current row, with -1 for an empty one, and checks
    // along the way that the other columns were left empty.
    auto autoIncValues = [](DataSet &ds, const char *layout) {
        std::vector<int> out;
        for (int i = 0; layout[i]; ++i)
            if (layout[i] == 'A')
                out.push_back(ds.Fields(i)->IsNull() ? -1 : ds.Fields(i)->AsInteger());
            else
                EXPECT_TRUE(ds.Fields(i)->IsNull()) << layout << " column " << i;
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        const int columns = int(strlen(c.layout));
        MemDataSet ds;
        for (int i = 0; i < columns; ++i)
            ds.GetFieldDefs().Add(QStringLiteral("C%1").arg(i), type(c.layout[i]), 10);
        ds.CreateDataSet();
        for (int row = 0; row < 3; ++row) {
            ds.Append();
            if (row == 1)
                for (int i = columns - 1; i >= 0; --i)
                    if (c.layout[i] == 'A') {
                        ds.Fields(i)->SetAsInteger(10);
                        break;
                    }
            ds.Post();
        }
        int row = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++row)
            EXPECT_EQ(autoIncValues(ds, c.layout), c.numbers[size_t(row)]) << "row " << row;
        // An edit leaves an emptied column empty.
        ds.First();
        ds.Edit();
        for (int i = 0; i < columns; ++i)
            ds.Fields(i)->Clear();
        ds.Post();
        for (int i = 0; i < columns; ++i)
            EXPECT_TRUE(ds.Fields(i)->IsNull());
        ds.Edit();
        for (int i = 0; i < columns; ++i)
            if (c.layout[i] == 'A')
                ds.Fields(i)->SetAsInteger(1);
        ds.Post();

        for (PacketFormat format : {PacketFormat::Binary, PacketFormat::Xml}) {
            MemDataSet loaded;
            loaded.LoadFromBytes(ds.SaveToBytes(format));
            loaded.Append();
            loaded.Post();
            EXPECT_EQ(autoIncValues(loaded, c.layout), c.afterLoad) << (format == PacketFormat::Xml ? "xml" : "binary");
        }

        // Defined anew: the auto-increment columns become integers and the integers auto-increment.
        ds.Close();
        ds.GetFieldDefs().Clear();
        std::string swapped(c.layout);
        for (char &x : swapped)
            x = x == 'A' ? 'I' : x == 'I' ? 'A' : x;
        for (int i = 0; i < columns; ++i)
            ds.GetFieldDefs().Add(QStringLiteral("C%1").arg(i), type(swapped[size_t(i)]), 10);
        ds.CreateDataSet();
        ds.Append();
        ds.Post();
        std::vector<int> first;
        for (char x : swapped)
            if (x == 'A')
                first.push_back(int(first.size()) + 1);
        EXPECT_EQ(autoIncValues(ds, swapped.c_str()), first);
    }
}
