// The reference element on a real database: reads, writes, merges, transactions, notifications
// and values.
#include "RefTestSupport.h"
#include "SqlText.h"
#include "WorkScope.h"

#include <QRegularExpression>

// The two helpers write rows with plain SQL rather than through a reference element, so a test's
// starting data doesn't depend on the code it checks. Both return the ID the database gave the
// row. The base fixture provides the database, the second connection, and the fake dialog host and
// message box used below.
class references : public RefFixture
{
protected:
    // An omitted code is stored as NULL, not as an empty string, so a record made without a code
    // differs from one whose code was entered empty.
    qint64 country(const QString &name, const QString &code = QString())
    {
        return insertId(QStringLiteral("insert into countries (name, code) values (:n, :c) returning id"),
                        {name, code.isEmpty() ? Variant::null() : Variant(code)});
    }
    // Pass disabled = 1 to get a producer that the producers book's own select leaves out; the
    // default of 0 gives an ordinary one.
    qint64 producer(const QString &name, qint64 countryId, int disabled = 0)
    {
        return insertId(QStringLiteral("insert into producers (name, id_countries, isdisabled) values (:n, :c, :d) returning id"),
                        {name, countryId, disabled});
    }
};

TEST_F(references, InsertWritesTheTableColumnsAndTakesTheNewID)
{
    // Value names are matched without regard to case: "name" is set in lower case and still
    // reaches the NAME column. BOGUS has no column in the table, and it must neither break the
    // insert nor reach the SQL.
    TestCountriesElement e;
    e.SetValue(QStringLiteral("name"), QStringLiteral("Тест"));
    e.SetValue(QStringLiteral("CODE"), QStringLiteral("T1"));
    e.SetValue(QStringLiteral("BOGUS"), 1);
    e.Insert();
    EXPECT_EQ(count(QStringLiteral("countries")), 1);
    // gen_id with a step of 0 reads the generator without advancing it. The element's ID must
    // therefore equal the last number handed out.
    EXPECT_EQ(e.IDInt(), value(QStringLiteral("select gen_id(GEN_COUNTRIES_ID, 0) from rdb$database")).toInt64());
    // The row is read with a separate query, not from the element. Concatenating with NULL gives
    // NULL in SQL, so the comparison fails if either column was left unwritten.
    EXPECT_EQ(value(QStringLiteral("select name || '/' || code from countries where id = :id"), {e.IDInt()}).toString(),
              QStringLiteral("Тест/T1"));
    EXPECT_EQ(e.LastOperationKind(), lokInsert);
    EXPECT_EQ(e.AsString(QStringLiteral("CODE")), QStringLiteral("T1")); // reloaded
    // The reload after the insert replaces the element's values with the record's columns, so a
    // value that has no column disappears.
    EXPECT_FALSE(e.ValueExists(QStringLiteral("BOGUS")));

    // An empty name is refused before anything is written.
    TestCountriesElement empty;
    empty.SetValue(QStringLiteral("NAME"), QString());
    EXPECT_EQ(messageOf([&] { empty.Insert(); }), QStringLiteral("Не введено наименование"));
    EXPECT_EQ(count(QStringLiteral("countries")), 1);

    // An ID value that is set becomes the new row's ID.
    TestCountriesElement own;
    own.SetValue(QStringLiteral("ID"), 777);
    own.SetValue(QStringLiteral("NAME"), QStringLiteral("Своя"));
    own.Insert();
    EXPECT_EQ(own.ID(), QStringLiteral("777"));
    EXPECT_EQ(value(QStringLiteral("select name from countries where id = 777")).toString(), QStringLiteral("Своя"));

    // Delete removes the row and leaves the element as it was.
    own.Delete();
    // The query shows the row is gone from the table, while the checks below it show that the
    // element still holds the ID and name of the deleted record.
    EXPECT_EQ(value(QStringLiteral("select count(*) from countries where id = 777")).toInt64(), 0);
    EXPECT_EQ(own.ID(), QStringLiteral("777"));
    EXPECT_EQ(own.AsString(QStringLiteral("NAME")), QStringLiteral("Своя"));
    EXPECT_EQ(own.LastOperationKind(), lokDelete);
}

TEST_F(references, UpdateWithoutCurrentIDUpdatesAnExistingCodeOrInserts)
{
    // No SetID is called in this test, so the element has no current record. Update then has to
    // decide from the "ID" value alone: a code found in the table is updated, any other code is
    // inserted.
    const qint64 a = country(QStringLiteral("A"));
    TestCountriesElement e;
    e.SetValue(QStringLiteral("ID"), a);
    e.SetValue(QStringLiteral("NAME"), QStringLiteral("A2"));
    e.Update();
    EXPECT_EQ(value(QStringLiteral("select name from countries where id = :id"), {a}).toString(), QStringLiteral("A2"));
    EXPECT_EQ(e.LastOperationKind(), lokUpdate);
    EXPECT_EQ(e.IDInt(), a);

    TestCountriesElement n;
    // No country has the code 5000, so Update falls back to an insert that keeps 5000 as the key.
    // LastOperationKind is what tells the two outcomes apart.
    n.SetValue(QStringLiteral("ID"), 5000);
    n.SetValue(QStringLiteral("NAME"), QStringLiteral("Новая"));
    n.Update();
    EXPECT_EQ(n.LastOperationKind(), lokInsert);
    EXPECT_EQ(value(QStringLiteral("select name from countries where id = 5000")).toString(), QStringLiteral("Новая"));
}

TEST_F(references, UpdateTowardsAnExistingCodeMergesInOneTransaction)
{
    // B is the record to be merged away and A the one that stays. Both producers start under B, so
    // their country shows whether the merge took place.
    const qint64 a = country(QStringLiteral("A"), QStringLiteral("CA"));
    const qint64 b = country(QStringLiteral("B"), QStringLiteral("CB"));
    const qint64 p1 = producer(QStringLiteral("P1"), b), p2 = producer(QStringLiteral("P2"), b);
    // Counts only the two producers of this test under a given country: 2 means both are there, 0
    // means both have moved away.
    auto producersOf = [&](qint64 c) {
        return value(QStringLiteral("select count(*) from producers where id_countries = :c and id in (:p1, :p2)"), {c, p1, p2}).toInt64();
    };

    // Towards a code no record has; and without an "ID" value: nothing changes.
    {
        TestCountriesElement e;
        // SetID chooses the current record, while the "ID" value is the code the user wants it to
        // have. When the two differ, Update treats the write as a merge of the current record into
        // the other one.
        e.SetID(QString::number(b));
        e.SetValue(QStringLiteral("ID"), 999999);
        EXPECT_EQ(messageOf([&] { e.Update(); }), QStringLiteral("Не найден один из объединяемых кодов"));
        // A refused merge leaves the element on B, and the operation kind stays lokUnknown because
        // no write was completed.
        EXPECT_EQ(e.IDInt(), b);
        EXPECT_EQ(e.LastOperationKind(), lokUnknown);
        // ClearValues drops the "ID" value but keeps the current ID, so Update has a record to
        // start from and no target code. It gives the same refusal as an unknown target.
        e.ClearValues();
        e.SetValue(QStringLiteral("NAME"), QStringLiteral("B"));
        EXPECT_EQ(messageOf([&] { e.Update(); }), QStringLiteral("Не найден один из объединяемых кодов"));
        EXPECT_EQ(count(QStringLiteral("countries")), 2);
        EXPECT_EQ(producersOf(b), 2);
    }
    // A write that fails after the merge takes the merge back with it.
    {
        TestCountriesElement e;
        e.SetID(QString::number(b));
        e.SetValue(QStringLiteral("ID"), a);
        // The target code is valid, so the merge can run; the 300-character name then makes the
        // write of the record itself fail.
        e.SetValue(QStringLiteral("NAME"), QString(300, QLatin1Char('x')));
        // messageOf gives "<no exception>" when the call throws nothing, so this accepts any
        // database error without tying the test to its wording.
        EXPECT_NE(messageOf([&] { e.Update(); }), QStringLiteral("<no exception>"));
        EXPECT_EQ(e.IDInt(), b);
        EXPECT_EQ(e.AsString(QStringLiteral("NAME")).size(), 300); // the user's input is kept
        // Update opened this transaction itself, so it also has to end it on failure. If it stayed
        // active, the half-done merge would hang on in it and the next write would join it.
        EXPECT_FALSE(e.WriteTransaction()->Active());
        EXPECT_EQ(value(QStringLiteral("select count(*) from countries where id = :b"), {b}).toInt64(), 1);
        EXPECT_EQ(producersOf(b), 2);
    }
    // The merge itself.
    TestCountriesElement e;
    // A merge that succeeds: B goes, both producers move to A, and A takes the name X. The element
    // ends up standing on A with an ordinary update as its last operation.
    e.SetID(QString::number(b));
    e.SetValue(QStringLiteral("ID"), a);
    e.SetValue(QStringLiteral("NAME"), QStringLiteral("X"));
    e.Update();
    EXPECT_EQ(e.IDInt(), a);
    EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("X"));
    EXPECT_EQ(e.LastOperationKind(), lokUpdate);

    // Checked by another program after everything is detached.
    dm->Disconnect();
    CloseAll();
    // With "set list on" isql prints each column as its name followed by its value, which is the
    // form the patterns below look for. %2 occurs twice and both places get the ID of A.
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\n"
                                                            "select count(*) as b_left from countries where id = %1;\n"
                                                            "select count(*) as on_a from producers where id_countries = %2;\n"
                                                            "select name as a_name from countries where id = %2;\n")
                                                 .arg(b)
                                                 .arg(a));
    // The closing word boundary makes the number match as a whole, so a count of 20 would not pass
    // for the 2 expected on A.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("B_LEFT\\s+0\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("ON_A\\s+2\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("A_NAME\\s+X\\b")))) << out.toStdString();
}

TEST_F(references, MergeProcedureNames)
{
    // Organisations have no merge procedure.
    const qint64 o1 = insertId(QStringLiteral("insert into orgs (name) values ('O1') returning id"));
    const qint64 o2 = insertId(QStringLiteral("insert into orgs (name) values ('O2') returning id"));
    TestTableElement orgs(QStringLiteral("ORGS"));
    EXPECT_EQ(orgs.GetJoinProcName(), QString());
    // Without a merge procedure JoinIDs must refuse with a message before it touches data. Both
    // organisations are counted afterwards to show that neither was removed.
    EXPECT_EQ(messageOf([&] { orgs.JoinIDs(QString::number(o1), QString::number(o2)); }),
              QStringLiteral("Функция объединения кодов не реализована для данного типа справочников"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs where id in (:a, :b)"), {o1, o2}).toInt64(), 2);

    TestCountriesElement countries;
    EXPECT_EQ(countries.GetJoinProcName(), QStringLiteral("CHANGE_ID_COUNTRIES"));

    // "CHANGE_ID_" and a 25-character table name: cut to the 31 characters of a Firebird name.
    exec(QStringLiteral("create table ABCDEFGHIJKLMNOPQRSTUVWXY (ID BIGINT NOT NULL PRIMARY KEY)"));
    // "CHANGE_ID_" takes 10 of the 31 characters, which leaves 21 for the table name: A to U stay
    // and V, W, X, Y are cut. The procedure is created under that shortened name so that it exists
    // when the element asks for it.
    exec(QStringLiteral("create procedure CHANGE_ID_ABCDEFGHIJKLMNOPQRSTU (ID2 BIGINT, ID1NEW BIGINT) as begin end"));
    TestTableElement longName(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    const QString proc = longName.GetJoinProcName();
    EXPECT_EQ(proc, QStringLiteral("CHANGE_ID_ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ(proc.size(), 31);
}

TEST_F(references, WritesLeaveACallersTransactionToTheCaller)
{
    const qint64 a = country(QStringLiteral("A"));
    // Reads the name over the second connection, which sees only committed data. It therefore
    // shows whether the caller's transaction has really been ended or is still pending.
    auto othersName = [&] {
        return fib::FIBQueryValueDB(QStringLiteral("select name from countries where id = :id"), {a}, Other()).toString();
    };
    // The rollback goes first because it leaves the row named "A" for the second pass. After a
    // commit the old and the new name would be equal, and the comparisons with the old name would
    // prove nothing.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "caller commits" : "caller rolls back");
        TestCountriesElement e;
        e.SetID(QString::number(a));
        const QString before = e.AsString(QStringLiteral("NAME"));
        // The transaction is already active when Update is called, so Update must join it and
        // leave both commit and rollback to the caller. If Update committed by itself, the
        // rollback pass would find the new name in the table.
        e.WriteTransaction()->StartTransaction();
        e.SetValue(QStringLiteral("NAME"), QStringLiteral("Изменено"));
        e.Update();
        EXPECT_TRUE(e.WriteTransaction()->Active());
        EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("Изменено")); // its own write, read back
        // The element already reads its own new name, while the other connection still gets the
        // old one, so the write is done but not yet committed.
        EXPECT_EQ(othersName(), before);
        if (commit)
            e.WriteTransaction()->Commit();
        else
            e.WriteTransaction()->Rollback();
        EXPECT_EQ(othersName(), commit ? QStringLiteral("Изменено") : before);
    }
}

TEST_F(references, ALockedRowFailsAtOnceAndLeavesTheElementAsItWas)
{
    const qint64 a = country(QStringLiteral("A"));
    fb::Database *other = Other();
    fb::Transaction lockTr(nullptr, other);
    fib::SetFibTransactionParams(&lockTr, true, false);
    lockTr.StartTransaction();
    // The uncommitted update keeps the row locked until lockTr commits further down. That commit
    // runs on this same thread, so an Update that waited for the lock would never return.
    fib::FibExecSQLTr(QStringLiteral("update countries set name = 'locked' where id = :id"), {a}, &lockTr);

    TestCountriesElement e;
    e.SetID(QString::number(a));
    e.SetValue(QStringLiteral("NAME"), QStringLiteral("Моё"));
    try {
        e.Update();
        FAIL() << "no lock conflict";
    } catch (const EFbError &ex) {
        // isc_deadlock or isc_lock_conflict: the row's uncommitted version belongs to another transaction.
        EXPECT_TRUE(ex.gdsCode() == 335544336 || ex.gdsCode() == 335544345) << ex.gdsCode() << " " << ex.message().toStdString();
    }
    EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("Моё"));
    EXPECT_EQ(e.IDInt(), a);
    // A failed update must leave nothing behind: the typed name and the current ID are kept, no
    // operation is recorded, and the write transaction is closed. That is what allows the plain
    // second Update below.
    EXPECT_EQ(e.LastOperationKind(), lokUnknown);
    EXPECT_FALSE(e.WriteTransaction()->Active());

    // Once the other transaction has ended, the same element can repeat the update without its
    // input being entered again. Its name then replaces 'locked', which the other transaction has
    // just committed.
    lockTr.Commit();
    e.Update();
    EXPECT_EQ(value(QStringLiteral("select name from countries where id = :id"), {a}).toString(), QStringLiteral("Моё"));
}

TEST_F(references, SettingTheIDReadsAndNotifies)
{
    const qint64 a = country(QStringLiteral("A"));
    // The form is told the class name it lists, which has to match the element's class for the
    // element to notify it. It logs each notification, and the handler below writes to the same
    // log, so their order can be compared.
    RecordingListForm owner(QStringLiteral("TestCountriesElement"));
    auto *e = new TestCountriesElement(&owner);
    int events = 0;
    e->SetOnSetID([&](QObject *s) {
        EXPECT_EQ(s, e);
        owner.Log << QStringLiteral("OnSetID");
        ++events;
    });

    // Spaces around an ID are trimmed, so "  5 " becomes "5", and setting the ID reads the record
    // at once.
    e->SetID(QStringLiteral("  %1 ").arg(a));
    EXPECT_EQ(e->ID(), QString::number(a));
    EXPECT_EQ(e->AsString(QStringLiteral("NAME")), QStringLiteral("A"));
    // An ID made only of zeros counts as no ID: the element becomes empty and loses its values,
    // but the owner and the event are still notified, with an empty ID after "FindRec:".
    e->SetID(QStringLiteral(" 000 "));
    EXPECT_EQ(e->ID(), QString());
    EXPECT_EQ(e->GetValueCount(), 0);
    EXPECT_EQ(owner.Log, (QStringList{QStringLiteral("FindRec:%1").arg(a), QStringLiteral("CheckSetIDEvent"), QStringLiteral("OnSetID"),
                                      QStringLiteral("FindRec:"), QStringLiteral("CheckSetIDEvent"), QStringLiteral("OnSetID")}));
    EXPECT_EQ(events, 2);

    // Events off: the owner is still told, no event fires; the counters never go below 0.
    owner.Log.clear();
    // This enable has no matching disable. If it took the counter from 0 to -1, the disable after
    // it would only bring it back to 0, and the event would fire when it should be off.
    e->EnableSetIDEvents();
    e->DisableSetIDEvents();
    e->SetIDInt(a);
    e->EnableSetIDEvents();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(owner.Log, (QStringList{QStringLiteral("FindRec:%1").arg(a), QStringLiteral("CheckSetIDEvent")}));

    // Controls off: an insert still writes and reloads; nobody hears of it, not even later.
    owner.Log.clear();
    // The same check for the controls' counter: a surplus enable first, which must not cancel the
    // disable that follows.
    e->EnableControls();
    e->DisableControls();
    e->ClearValues();
    e->SetValue(QStringLiteral("NAME"), QStringLiteral("Новая"));
    e->Insert();
    EXPECT_TRUE(e->ControlsDisabled());
    EXPECT_EQ(e->AsString(QStringLiteral("NAME")), QStringLiteral("Новая"));
    // The insert moved the element to the new row even though nobody was told about it.
    EXPECT_NE(e->IDInt(), a);
    e->EnableControls();
    EXPECT_FALSE(e->ControlsDisabled());
    EXPECT_TRUE(owner.Log.isEmpty()) << owner.Log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(events, 2);

    // With controls on, an insert tells the owner to open its list after the ID's notifications.
    e->ClearValues();
    e->SetValue(QStringLiteral("NAME"), QStringLiteral("Ещё"));
    // Here "Open" is added as the last step, after FindRec, CheckSetIDEvent and OnSetID. It
    // appears only for the insert; the plain ID changes above did not log it.
    e->Insert();
    EXPECT_EQ(owner.Log, (QStringList{QStringLiteral("FindRec:%1").arg(e->IDInt()), QStringLiteral("CheckSetIDEvent"),
                                      QStringLiteral("OnSetID"), QStringLiteral("Open")}));

    // An owner listing another class is not told; the event still fires.
    RecordingListForm stranger(QStringLiteral("OtherCountriesElement"));
    // The owner's listed class differs from the element's, so the owner is skipped. The event
    // belongs to the element itself and does not depend on who owns it.
    auto *e2 = new TestCountriesElement(&stranger);
    int events2 = 0;
    e2->SetOnSetID([&](QObject *) { ++events2; });
    e2->SetIDInt(a);
    EXPECT_TRUE(stranger.Log.isEmpty());
    EXPECT_EQ(events2, 1);
}

TEST_F(references, ValuesAndTheirConversions)
{
    // The columns are chosen for the conversions below: a text blob, a floating-point amount
    // beyond the 32-bit range, and a computed column that the database refuses to have written.
    exec(QStringLiteral("create table RT_NOTES (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(20), NOTE BLOB SUB_TYPE TEXT, "
                        "AMOUNT DOUBLE PRECISION, NAME_UP COMPUTED BY (upper(NAME)))"));
    exec(QStringLiteral("insert into RT_NOTES (ID, NAME, NOTE, AMOUNT) values (1, 'n', 'длинный текст заметки', 3000000000)"));
    TestTableElement e(QStringLiteral("RT_NOTES"));
    e.SetIDInt(1);
    // A text blob must arrive as an ordinary string, not as a handle or raw bytes, so callers can
    // read it like any other text value.
    EXPECT_EQ(e.GetValue(QStringLiteral("note")).type(), Variant::String);
    EXPECT_EQ(e.AsString(QStringLiteral("NOTE")), QStringLiteral("длинный текст заметки"));
    EXPECT_EQ(e.GetValueName(0), QStringLiteral("ID"));
    // The table has five columns, so index 9 is out of range. Asking for a name there gives an
    // empty string, whereas writing by a wrong index, further down, throws.
    EXPECT_EQ(e.GetValueName(9), QString());
    // A computed column comes back with the record and is never written.
    EXPECT_EQ(e.AsString(QStringLiteral("NAME_UP")), QStringLiteral("N"));
    // After a record is read, NAME_UP is among the element's values, so Update has to leave it out
    // of the statement or the database would reject the write. The new "M" comes from the reload.
    e.SetValue(QStringLiteral("NAME"), QStringLiteral("m"));
    e.Update();
    EXPECT_EQ(e.AsString(QStringLiteral("NAME_UP")), QStringLiteral("M"));

    // A value that doesn't exist is empty but not null. Code that must tell a missing column from
    // a NULL one has to use ValueExists, since IsNull answers false for both a missing and a
    // filled value.
    EXPECT_FALSE(e.IsNull(QStringLiteral("ABSENT")));
    EXPECT_EQ(e.AsString(QStringLiteral("ABSENT")), QString());
    EXPECT_TRUE(e.GetValue(QStringLiteral("ABSENT")).isEmpty());
    // Text that is not a number reads as 0 rather than throwing. A number too large for the result
    // type does throw: 3000000000 is above 2147483647, so AsInteger fails where AsInt64 returns it
    // whole.
    EXPECT_EQ(e.AsDouble(QStringLiteral("NAME")), 0.0);
    EXPECT_THROW(e.AsInteger(QStringLiteral("AMOUNT")), ERangeError);
    EXPECT_EQ(e.AsInt64(QStringLiteral("AMOUNT")), 3000000000LL);
    // Whole numbers and an ID held as text come back exactly, also above 2^53.
    for (const Variant &v : {Variant(qint64(9007199254740993LL)), Variant(QStringLiteral(" 9007199254740993"))}) {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would turn into
        // 9007199254740992. A conversion that passed through floating point would therefore be
        // caught here, for the number and for the text with a leading space alike.
        e.SetValue(QStringLiteral("x"), v);
        EXPECT_EQ(e.AsInt64(QStringLiteral("X")), 9007199254740993LL);
    }
    e.SetValue(QStringLiteral("x"), QStringLiteral("abc"));
    EXPECT_EQ(e.AsInt64(QStringLiteral("X")), 0);
    e.SetValue(QStringLiteral("x"), 2.5);
    EXPECT_EQ(e.AsInt64(QStringLiteral("X")), 2);

    struct Case
    {
        Variant v;
        int asInteger;
    };
    // Halves are rounded to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2.
    // True converts to -1, not 1, and NULL to 0.
    for (const Case &c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{true, -1}, Case{Variant::null(), 0}})
    {
        SCOPED_TRACE(c.v.toQVariant().toString().toStdString());
        e.SetValue(QStringLiteral("x"), c.v);
        EXPECT_EQ(e.AsInteger(QStringLiteral("X")), c.asInteger);
    }
    // Currency keeps four decimals and its raw value counts ten-thousandths: 1.23456 is rounded to
    // 1.2346, which is 12346 raw.
    e.SetValue(QStringLiteral("x"), 1.23456);
    EXPECT_EQ(e.AsCurrency(QStringLiteral("X")), Currency::fromRaw(12346));
    e.SetValue(QStringLiteral("x"), Variant::null());
    EXPECT_TRUE(e.IsNull(QStringLiteral("x")));
    EXPECT_EQ(messageOf([&] { e.SetValue(99, 1); }), QStringLiteral("Неправильно указан индекс поля"));
    // Even index 0 is refused here, because this element has no detail row and so no detail values
    // to address.
    EXPECT_EQ(messageOf([&] { e.SetValueDetail(0, 1); }), QStringLiteral("Неправильно указан индекс поля"));

    // Free parameters and the multi-selection.
    e.SetParam(QStringLiteral("mode"), 3);
    EXPECT_TRUE(e.ParamExists(QStringLiteral("MODE")));
    EXPECT_EQ(e.GetParam(QStringLiteral("Mode")).toInt(), 3);
    EXPECT_TRUE(e.GetParam(QStringLiteral("none")).isEmpty());
    // Setting entry 2 of an empty selection extends it to three entries, 0 to 2. Reading beyond
    // the end, as with 5, gives an empty ID instead of an error.
    e.SetMultiSelectID(QStringLiteral("7"), 2);
    EXPECT_EQ(e.MultiSelectIDCount(), 3);
    EXPECT_EQ(e.GetMultiSelectID(2), QStringLiteral("7"));
    EXPECT_EQ(e.GetMultiSelectID(5), QString());
}

TEST_F(references, LocateChecksItsNamesAndBindsItsValues)
{
    const qint64 t = country(QStringLiteral("Тест"), QStringLiteral("T1"));
    // This record has the same name as the first one, so only both conditions together single out
    // the right row.
    country(QStringLiteral("Тест"), QStringLiteral("T2"));
    TestCountriesElement e;
    // Field names are separated by semicolons and paired by position with the values of the array:
    // NAME with the first, CODE with the second.
    EXPECT_TRUE(e.Locate(QStringLiteral("NAME;CODE"), Variant::arrayOf({QStringLiteral("Тест"), QStringLiteral("T1")})));
    EXPECT_EQ(e.IDInt(), t);

    struct Case
    {
        QString names;
        Variant values;
        QString message;
    };
    // The number of names must equal the number of values, and a single value counts as one. Each
    // name must also be a field of the table, because names become part of the SQL text and cannot
    // be bound as parameters the way values are. The last case is rejected as a whole name, not
    // cut at the equals sign.
    const std::vector<Case> refused = {
        {QStringLiteral("NAME;CODE"), QStringLiteral("x"), QStringLiteral("Несовпадение наборов параметров")},
        {QStringLiteral("NAME;CODE"), Variant::arrayOf({QStringLiteral("x")}), QStringLiteral("Несовпадение наборов параметров")},
        {QStringLiteral("NAME"), Variant::arrayOf({QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("Несовпадение наборов параметров")},
        {QString(), QStringLiteral("x"), QStringLiteral("Недостаточно параметров")},
        {QStringLiteral("NAME;NOSUCH"), Variant::arrayOf({QStringLiteral("x"), 1}), QStringLiteral("Недопустимое имя поля: NOSUCH")},
        {QStringLiteral("NAME;CODE=CODE or 1"), Variant::arrayOf({QStringLiteral("x"), 1}),
         QStringLiteral("Недопустимое имя поля: CODE=CODE or 1")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.names.toStdString());
        EXPECT_EQ(messageOf([&] { e.Locate(c.names, c.values); }), c.message);
        EXPECT_EQ(e.IDInt(), t); // refused before anything ran
    }
    // The quotes are part of the bound value, so the search is for a code with exactly this text
    // and finds none. A search that ran and found nothing empties the element, unlike the refusals
    // above, which leave it on its record.
    EXPECT_FALSE(e.Locate(QStringLiteral("CODE"), QStringLiteral("' or 1=1 --")));
    EXPECT_EQ(e.ID(), QString());
}

TEST_F(references, ABooksOwnSelectReadsTheRecordAndFiltersHonourTheirMacros)
{
    const qint64 c = country(QStringLiteral("Россия"));
    const qint64 p = producer(QStringLiteral("Завод"), c);
    const qint64 off = producer(QStringLiteral("Закрыт"), c, 1);
    TestProducersElement e;
    EXPECT_EQ(e.TableNameWithAlias(), QStringLiteral("PRODUCERS a"));
    e.SetIDInt(p);
    EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("Завод"));
    // NAME_COUNTRY is not stored with the producer; it shows that the record was read through the
    // book's own select and not straight from the table.
    EXPECT_EQ(e.AsString(QStringLiteral("NAME_COUNTRY")), QStringLiteral("Россия"));
    e.SetIDInt(off); // the book's own select leaves disabled producers out
    // The ID is kept although no record was read, so a filled ID alone does not prove that the
    // element holds values.
    EXPECT_EQ(e.GetValueCount(), 0);
    EXPECT_EQ(e.IDInt(), off);

    // The existence check and the count don't apply the own select's condition: the disabled
    // producer is valid and both producers are counted. Only a filter set on the element narrows
    // them, as the next lines show.
    EXPECT_TRUE(e.IsValidID(QString::number(off)));
    EXPECT_EQ(e.Count(), 2);
    e.SetFilterParam(QStringLiteral("enabled"), QStringLiteral("ISDISABLED = 0"));
    EXPECT_FALSE(e.IsValidID(QString::number(off)));
    EXPECT_TRUE(e.IsValidID(QString::number(p)));
    EXPECT_EQ(e.Count(), 1);
    // An ID that is not a number is an error with a prefix naming the method, while an empty ID is
    // simply not valid and gives false.
    EXPECT_TRUE(messageOf([&] { e.IsValidID(QStringLiteral("abc")); }).startsWith(QStringLiteral("Ошибка в IsValidID: ")));
    EXPECT_FALSE(e.IsValidID(QString()));
    EXPECT_EQ(messageOf([&] { e.SetFilterParam(QStringLiteral("x y"), QStringLiteral("1=1")); }),
              QStringLiteral("Недопустимое имя макроса: x y"));
    EXPECT_EQ(e.Zentar_IDInt(), 0); // no price-exchange code table in this database
}

// A book whose own select changes while the element lives (a book may build it from its state):
// every read uses the text of the moment, also after a write and between existence checks.
TEST_F(references, ARecordIsReadWithTheBooksSelectOfTheMoment)
{
    // Its select is whatever Text holds at the time of the call, so a test can change the book's
    // query between two reads of the same element.
    class SwitchingElement : public TestCountriesElement
    {
    public:
        QString Text;
        QString SQLText() const override { return Text; }
    };
    const qint64 c = country(QStringLiteral("Россия"), QStringLiteral("RU"));
    SwitchingElement e;
    struct Case
    {
        const char *text;
        const char *mark; // the select's computed column, empty when the select leaves the record out
    };
    // Each text gives a different result for the same record, so a select remembered from the
    // previous pass would show at once. The second has a macro that falls back to 1=1 and yields
    // "second" plus the code RU. An empty text means the plain table is read, and the last case
    // returns to the first text.
    for (const Case &k : {Case{"select a.*, 'first' as mark from countries a", "first"},
                          Case{"select a.*, 'second' || a.code as mark from countries a where (@@f%1=1@)", "secondRU"},
                          Case{"select a.* from countries a where a.code = 'XX'", ""},
                          Case{"", ""}, Case{"select a.*, 'first' as mark from countries a", "first"}}) {
        SCOPED_TRACE(k.text);
        e.Text = QString::fromUtf8(k.text);
        e.SetIDInt(c);
        const bool own = !e.Text.isEmpty();
        // With an own select the record's columns are there only if the select returned the row;
        // for the 'XX' case it doesn't. With an empty text the table itself is read, so ID is
        // present although MARK is not.
        EXPECT_EQ(e.ValueExists(QStringLiteral("ID")), !own || *k.mark);
        EXPECT_EQ(e.AsString(QStringLiteral("MARK")), QString::fromUtf8(k.mark));
        // This holds in the 'XX' case too: the check asks whether the record exists, not whether
        // the own select shows it.
        EXPECT_TRUE(e.IsValidID(QString::number(c)));
        if (e.ValueExists(QStringLiteral("ID"))) {
            // The read after a write uses the same text.
            e.SetValue(QStringLiteral("NAME"), QStringLiteral("Россия"));
            e.Update();
            EXPECT_EQ(e.AsString(QStringLiteral("MARK")), QString::fromUtf8(k.mark));
            EXPECT_EQ(e.AsString(QStringLiteral("CODE")), QStringLiteral("RU"));
        }
    }
}

// Existence checks between record reads: each answers from the data and filters of the moment,
// on the same transaction as the reads — inside a write, its own uncommitted rows count.
TEST_F(references, ExistenceChecksBetweenRecordReadsSeeWhatTheReadsSee)
{
    class CheckingElement : public TestCountriesElement
    {
    public:
        std::vector<std::pair<bool, bool>> SeenInWrite; // the new row's check, the other record's check
        qint64 Other = 0;
        bool Fail = false;
        // Runs inside the element's write, after the row is written and before the transaction is
        // committed. Throwing here makes a write fail whose row is already in the table, which is
        // what the failure pass needs.
        void OnAfterUpdate() override
        {
            SeenInWrite.emplace_back(IsValidID(AsString(QStringLiteral("ID"))), IsValidID(QString::number(Other)));
            if (Fail)
                throw Exception(QStringLiteral("отказ"));
        }
    };
    const qint64 ru = country(QStringLiteral("Россия"), QStringLiteral("RU"));
    const qint64 by = country(QStringLiteral("Беларусь"), QStringLiteral("BY"));
    CheckingElement e;
    e.Other = by;
    struct Step
    {
        const char *change; // run by another connection's statement before the step, or empty
        const char *filter; // the element's filter line
        qint64 check;
        bool exists;
        const char *readCode; // the code read for Россия right after the check
    };
    const qint64 gone = by + 1000;
    // Changes stay in the database from step to step, and the filter affects only the checks, not
    // the record reads. With the filter CODE = 'BY' the check of Россия gives false, yet its code
    // is still read as R1. When Беларусь then changes to B2, the same filter no longer finds it
    // either.
    const Step steps[] = {
        {"", "1=1", by, true, "RU"},
        {"update countries set code = 'R1' where code = 'RU'", "1=1", by, true, "R1"},
        {"", "CODE = 'BY'", by, true, "R1"},
        {"", "CODE = 'BY'", ru, false, "R1"},
        {"update countries set code = 'B2' where code = 'BY'", "CODE = 'BY'", by, false, "R1"},
        {"", "1=1", by, true, "R1"},
        {"delete from countries where code = 'B2'", "1=1", by, false, "R1"},
        {"", "1=1", gone, false, "R1"},
        {"update countries set code = 'RU' where code = 'R1'", "1=1", ru, true, "RU"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.change) + " / " + s.filter);
        if (*s.change)
            exec(QString::fromUtf8(s.change));
        e.SetFilterParam(QStringLiteral("f"), QString::fromUtf8(s.filter));
        e.SetIDInt(ru);
        // Check and read alternate on purpose: each must give the current answer right after the
        // other has run, and the same check is repeated after the second read.
        EXPECT_EQ(e.IsValidID(QString::number(s.check)), s.exists);
        e.SetIDInt(ru);
        EXPECT_EQ(e.AsString(QStringLiteral("CODE")), QString::fromUtf8(s.readCode));
        EXPECT_EQ(e.IsValidID(QString::number(s.check)), s.exists);
    }
    e.SetFilterParam(QStringLiteral("f"), QStringLiteral("1=1"));

    // Inside the element's write its new row exists, and so does another committed record;
    // a write that fails leaves no row, and the next check says so.
    e.Other = ru;
    // The successful insert goes first. The steps above left one country, so it brings the table
    // to two, and the failing pass must leave it at two.
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        e.Fail = fail;
        // An empty ID takes the element off its record and clears its values, so the insert gets a
        // new code from the generator.
        e.SetID(QString());
        e.SetValue(QStringLiteral("NAME"), fail ? QStringLiteral("Отказ") : QStringLiteral("Казахстан"));
        e.SetValue(QStringLiteral("CODE"), QStringLiteral("KZ"));
        if (fail)
            EXPECT_EQ(messageOf([&] { e.Insert(); }), QStringLiteral("отказ"));
        else
            e.Insert();
        ASSERT_FALSE(e.SeenInWrite.empty());
        EXPECT_TRUE(e.SeenInWrite.back().first);
        EXPECT_TRUE(e.SeenInWrite.back().second);
        // Generators are not rolled back with a transaction, so this is the ID the last insert
        // took even when that insert failed. The check can therefore ask for exactly the row that
        // was undone.
        const qint64 last = value(QStringLiteral("select gen_id(GEN_COUNTRIES_ID, 0) from rdb$database")).toInt64();
        EXPECT_EQ(e.IsValidID(QString::number(last)), !fail);
        EXPECT_EQ(count(QStringLiteral("countries")), 2);
    }
}

TEST_F(references, DetailRowsOfAMasterRecord)
{
    const qint64 org = insertId(QStringLiteral("insert into orgs (name) values ('Орг') returning id"));
    const qint64 otherOrg = insertId(QStringLiteral("insert into orgs (name) values ('Другая') returning id"));
    // The account of the other organisation is there to catch a count or a deletion that goes
    // beyond the current master.
    exec(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (:o, '1')"), {otherOrg});
    TestOrgsElement e;
    e.SetIDInt(org);
    EXPECT_EQ(e.GetMasterIDName(), QStringLiteral("ID_ORGS"));

    // Answers holds what the user presses on each showing of the form, true for OK, and Type
    // stands for the typing done before that.
    host->Answers = {true};
    host->Type = [](TzvRefElement *el, int) { el->SetValueDetail(QStringLiteral("ACCOUNT"), QStringLiteral("40702")); };
    EXPECT_TRUE(e.InsertDialogdetail());
    EXPECT_EQ(e.LastOperationKind(), lokDetailInsert);
    // The user typed only the account number, so the link to the organisation must have been
    // filled in by the element from its current ID.
    EXPECT_EQ(value(QStringLiteral("select id_orgs from orgs_accounts where id = :id"), {e.IDIntDetail()}).toInt64(), org);
    EXPECT_EQ(e.DetailAsString(QStringLiteral("ACCOUNT")), QStringLiteral("40702"));
    EXPECT_FALSE(e.DetailIsNull(QStringLiteral("ACCOUNT")));
    EXPECT_FALSE(e.IsNull(QStringLiteral("ACCOUNT")));
    // Without an argument the accounts of the current master are counted; with an ID, those of
    // that master.
    EXPECT_EQ(e.CountDetail(), 1);
    EXPECT_EQ(e.CountDetail(QString::number(otherOrg)), 1);
    EXPECT_TRUE(e.IsValidIDDetail());

    const QString acc = e.IDDetail();
    e.SetValueDetail(QStringLiteral("ACCOUNT"), QStringLiteral("40800"));
    e.UpdateDetail();
    EXPECT_EQ(value(QStringLiteral("select account from orgs_accounts where id = :id"), {acc}).toString(), QStringLiteral("40800"));
    EXPECT_EQ(e.LastOperationKind(), lokDetailUpdate);
    // Detail rows have no merging: while Update on a master takes a different "ID" value as a
    // merge, UpdateDetail refuses it. It refuses equally when there is no current detail row.
    e.SetValueDetail(QStringLiteral("ID"), 12345);
    EXPECT_EQ(messageOf([&] { e.UpdateDetail(); }), QStringLiteral("Данная процедура НЕ предполагает изменение существующего кода"));
    e.SetIDDetail(QString());
    EXPECT_EQ(messageOf([&] { e.UpdateDetail(); }), QStringLiteral("Данная процедура предполагает изменение существующего кода"));

    // A master with accounts cannot go; DeleteAllDetail clears its accounts only.
    EXPECT_NE(messageOf([&] { e.Delete(); }), QStringLiteral("<no exception>"));
    EXPECT_FALSE(e.WriteTransaction()->Active());
    e.DeleteAllDetail();
    EXPECT_EQ(e.CountDetail(), 0);
    // The one account left is the other organisation's, which shows that the deletion was limited
    // to the current master.
    EXPECT_EQ(count(QStringLiteral("orgs_accounts")), 1);

    TestOrgsElement none;
    EXPECT_EQ(messageOf([&] { none.DeleteAllDetail(); }), QStringLiteral("Не указан ID для удаления"));
    // An ID without a record is accepted by SetID and kept, so DeleteAllDetail has to check for
    // itself that the master exists. Its message names the ID.
    none.SetID(QStringLiteral("999999"));
    EXPECT_EQ(messageOf([&] { none.DeleteAllDetail(); }), QStringLiteral("Указанный ID = 999999 не существует"));
}

TEST_F(references, InsertAndChangeDialogs)
{
    // The first OK fails: the error is shown once and the same form comes back with its input.
    TestCountriesElement e;
    // The typing depends on the attempt: attempt 0 leaves the name empty, so Insert refuses it,
    // and attempt 1 enters a real name. Both showings are closed with OK.
    host->Answers = {true, true};
    host->Type = [](TzvRefElement *el, int attempt) {
        el->SetValue(QStringLiteral("NAME"), attempt == 0 ? QString() : QStringLiteral("Страна"));
    };
    EXPECT_TRUE(e.InsertDialog());
    EXPECT_EQ(host->Shown, 2);
    EXPECT_TRUE(host->LastEditFreed);
    EXPECT_EQ(host->LastEditFilled, 1); // filled once: the second showing keeps the user's input
    const QList<UiRecord> messages = ui->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Не введено наименование"));
    EXPECT_EQ(count(QStringLiteral("countries")), 1);
    EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("Страна"));

    // Cancel writes nothing.
    host->Answers = {false};
    EXPECT_FALSE(e.InsertDialog());
    EXPECT_EQ(count(QStringLiteral("countries")), 1);

    TestCountriesElement none;
    EXPECT_EQ(messageOf([&] { none.UpdateDialog(); }), QStringLiteral("Не указан ID"));

    // Typing the code of another record: the merge question, answered No then Yes.
    const qint64 a = country(QStringLiteral("Альфа"));
    const qint64 b = country(QStringLiteral("Бета"));
    // A producer under B makes the effect of the merge visible: it must end up under A.
    producer(QStringLiteral("P"), b);
    TestCountriesElement onB;
    onB.SetIDInt(b);
    host->Type = [a](TzvRefElement *el, int) { el->SetValue(QStringLiteral("ID"), a); };
    // The refusal has to come first, because agreeing removes B and there would be nothing left to
    // merge. After No the dialog returns false and B is still there, so the same element can be
    // used again.
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ui->Clear();
        ui->PushAnswer(answer);
        host->Answers = {true};
        EXPECT_EQ(onB.UpdateDialog(), answer == 1);
        const QList<UiRecord> asked = ui->Records(UiRecord::Confirm);
        ASSERT_EQ(asked.size(), 1);
        // The question names the record that already has the typed code, so the user can see what
        // the current one would be merged into.
        EXPECT_EQ(asked[0].Text, QStringLiteral("Новый код существует: Альфа\rОбъединить с данным кодом?"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from countries where id = :b"), {b}).toInt64(), answer == 1 ? 0 : 1);
    }
    EXPECT_EQ(onB.IDInt(), a);
    EXPECT_EQ(value(QStringLiteral("select count(*) from producers where id_countries = :a"), {a}).toInt64(), 1);

    // A code nobody has: the error box, and the form comes back.
    host->Type = [](TzvRefElement *el, int) { el->SetValue(QStringLiteral("ID"), 888888); };
    // The first OK fails and brings the form back, and the Cancel that follows ends the dialog
    // with false.
    host->Answers = {true, false};
    ui->Clear();
    EXPECT_FALSE(onB.UpdateDialog());
    ASSERT_EQ(ui->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(ui->Records(UiRecord::Message)[0].Text, QStringLiteral("Не найден один из объединяемых кодов"));
}

TEST_F(references, SelectDialogTakesThePickersChoice)
{
    const qint64 a = country(QStringLiteral("A"));
    const qint64 b = country(QStringLiteral("B"));
    // The picker must list the same class as the element. Otherwise an ID chosen in it would
    // belong to another book, so the dialog gives up without showing the form.
    RecordingListForm list(QStringLiteral("OtherCountriesElement"));
    host->List = &list;
    TestCountriesElement e;
    int events = 0;
    e.SetOnSetID([&](QObject *) { ++events; });

    // A list form of another class: nothing is shown.
    host->Answers = {true};
    EXPECT_FALSE(e.SelectDialog());
    EXPECT_EQ(host->Shown, 0);

    RecordingListForm mine(QStringLiteral("TestCountriesElement"));
    host->List = &mine;
    mine.PickID = QString::number(b);
    mine.Multi = {QString::number(b), QString::number(a)};
    // The element has no ID yet, so there is no record to open the list on and the filter text is
    // handed to the form first.
    e.SetFilterStringLine(1, QStringLiteral("Б"));
    e.SetCaptionDialogForm(QStringLiteral("Выбор страны"));
    host->Answers = {true};
    EXPECT_TRUE(e.SelectDialog());
    EXPECT_TRUE(host->Log.contains(QStringLiteral("Caption:Выбор страны")));
    EXPECT_EQ(mine.Log.first(), QStringLiteral("SetFilterString:Б"));
    EXPECT_EQ(e.IDInt(), b);
    EXPECT_EQ(e.AsString(QStringLiteral("NAME")), QStringLiteral("B"));
    // Taking the choice sets the ID once and fires one event, even though several records were
    // marked. The marked IDs are kept separately, in the picker's order.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(e.MultiSelectIDCount(), 2);
    EXPECT_EQ(e.GetMultiSelectID(0), QString::number(b));
    EXPECT_EQ(e.GetMultiSelectID(1), QString::number(a));

    // With an ID the picker opens on it; "no choice" gives true and an empty ID.
    mine.Log.clear();
    mine.PickID.clear();
    mine.Multi.clear();
    host->Answers = {true};
    EXPECT_TRUE(e.SelectDialog());
    // The element now has an ID, so the first thing the form hears is a search for that record and
    // not the filter text.
    EXPECT_EQ(mine.Log.first(), QStringLiteral("FindRec:%1").arg(b));
    EXPECT_EQ(e.ID(), QString());
    EXPECT_EQ(e.MultiSelectIDCount(), 0);

    // Cancel changes nothing.
    e.SetIDInt(a);
    host->Answers = {false};
    EXPECT_FALSE(e.SelectDialog());
    EXPECT_EQ(e.IDInt(), a);

    // Filter text lines.
    e.SetFilterString(QString());
    e.SetFilterStringLine(3, QStringLiteral("x"));
    EXPECT_EQ(e.FilterString(), QStringLiteral("\r\n\r\nx"));
    e.SetFilterStringLine(1, QStringLiteral("a"));
    e.SetFilterStringLine(0, QStringLiteral("ignored"));
    EXPECT_EQ(e.FilterString(), QStringLiteral("a\r\n\r\nx"));
}

TEST_F(references, SqlMacrosConditionsAndAliases)
{
    // Macros: set, reset to the default, a macro without default; names as identifiers.
    const QString text = QStringLiteral("select * from t where (@@f%1=1@) and @@g@ and x = '@@s%no@'");
    const std::vector<sqltext::Macro> found = sqltext::FindMacros(text);
    ASSERT_EQ(found.size(), 2u); // not the one inside the string
    EXPECT_EQ(found[0].Name, QStringLiteral("f"));
    EXPECT_TRUE(found[0].HasDefault);
    EXPECT_EQ(found[0].Default, QStringLiteral("1=1"));
    EXPECT_FALSE(found[1].HasDefault);
    sqltext::MacroValues m;
    // A macro with neither a value nor a default expands to nothing, which is why two "and" words
    // meet here.
    EXPECT_EQ(m.Expand(text), QStringLiteral("select * from t where (1=1) and  and x = '@@s%no@'"));
    m.Set(QStringLiteral("F"), QStringLiteral("a.id > 5"));
    m.Set(QStringLiteral("g"), QStringLiteral("b = 2"));
    EXPECT_EQ(m.Expand(text), QStringLiteral("select * from t where (a.id > 5) and b = 2 and x = '@@s%no@'"));
    // Reset brings back the default from the text, 1=1, and does not leave the place empty.
    m.Reset(QStringLiteral("f"));
    EXPECT_EQ(m.Expand(text), QStringLiteral("select * from t where (1=1) and b = 2 and x = '@@s%no@'"));
    EXPECT_EQ(messageOf([&] { m.Set(QStringLiteral("f;drop"), QStringLiteral("1=1")); }), QStringLiteral("Недопустимое имя макроса: f;drop"));

    struct Case
    {
        const char *select;
        const char *withCondition;
    };
    // An existing condition is put in parentheses first: without them "a=1 or b=2 and c=1" would
    // mean a=1 or (b=2 and c=1) and let rows through. The new condition goes before group by,
    // order by, for update or plan, and before a trailing comment, where it would otherwise be
    // commented out. In a union only the first select gets it.
    const Case cases[] = {
        {"select * from goods g", "select * from goods g where c=1"},
        {"select * from goods g where a=1 or b=2", "select * from goods g where (a=1 or b=2) and c=1"},
        {"select g.x, count(*) from goods g where a=1 group by g.x having count(*) > 1 order by 1",
         "select g.x, count(*) from goods g where (a=1) and c=1 group by g.x having count(*) > 1 order by 1"},
        {"select x from a union select x from b where q=1", "select x from a where c=1 union select x from b where q=1"},
        {"select x, (select max(y) from z where z.k = a.k) m from a order by x",
         "select x, (select max(y) from z where z.k = a.k) m from a where c=1 order by x"},
        {"select x from a where a.n <> 'where' -- where\nrows 10",
         "select x from a where (a.n <> 'where') and c=1 -- where\nrows 10"},
        {"select x from a /* where */ for update", "select x from a where c=1 /* where */ for update"},
        {"select x from a where (@@f%where 1=1@) plan (a natural)",
         "select x from a where ((@@f%where 1=1@)) and c=1 plan (a natural)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.select);
        // The word "where" inside a subquery, a string, a comment or a macro's default is not the
        // main query's WHERE and must not be taken for it.
        EXPECT_EQ(sqltext::AddWhereCondition(QString::fromUtf8(c.select), QStringLiteral("c=1")), QString::fromUtf8(c.withCondition));
    }
    EXPECT_TRUE(sqltext::MainWhereHasMacro(QStringLiteral("select * from a where x=1 and @@F@ order by 1"), QStringLiteral("f")));
    // The macro stands in the subquery's WHERE, not in the main one, so the answer is false. Names
    // are compared without regard to case, as the line above shows with F and f.
    EXPECT_FALSE(sqltext::MainWhereHasMacro(QStringLiteral("select * from a where x in (select y from b where @@f@)"), QStringLiteral("f")));

    struct AliasCase
    {
        const char *select, *table, *alias;
    };
    // The alias may follow the table name directly or after "as", and the table is found whatever
    // its case. In the fourth case "where" follows the table name and must not be taken for an
    // alias. In the last one the table occurs only in a subquery, so its alias c doesn't count.
    const AliasCase aliases[] = {
        {"select * from GOODS g where g.id=1", "goods", "g"},
        {"select * from goods as g", "GOODS", "g"},
        {"select * from orgs o left join cities c on c.id = o.id_cities", "CITIES", "c"},
        {"select * from orgs o, cities where 1=1", "cities", ""},
        {"select * from orgs where id in (select id from cities c)", "cities", ""},
    };
    for (const AliasCase &c : aliases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(sqltext::TableAlias(QString::fromUtf8(c.select), QString::fromUtf8(c.table)), QString::fromUtf8(c.alias));
    }
}
