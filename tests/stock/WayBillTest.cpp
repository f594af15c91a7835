// The route sheet's model on a real database: saving and opening, numbering, the journals'
// hand-over, places and group sums, ordering and moves, barcodes and blank stops, and the
// register's statement.
#include "WayBillFixture.h"
#include "RefLookups.h"
#include "DocNumbering.h"
#include "ThrowsWithText.h"

#include "BarcodeLookups.h"
#include "ExceptionWarning.h"
#include "MemDataSet.h"
#include "SpWayBillsQuery.h"
#include "WayBill.h"

namespace {

// Texts of the recorded hints of one type, in the order they were raised. The port keeps
// collecting, so a test that compares the whole list clears the port before each step.
QStringList wbAlerts(const TRecordingUiPort &p, TMsgDlgType type)
{
    QStringList out;
    for (const UiRecord &r : p.Records(UiRecord::PrepareHint))
        if (r.HintType == type)
            out << r.Text;
    return out;
}

// The rows of the sheet in display order: field values of one column.
QList<Variant> wbColumn(TWayBill &w, const char *field)
{
    QList<Variant> out;
    // Walking the table moves its cursor, and the tests go on to use the current row, so the
    // position is saved here and restored after the loop.
    const auto keep = w.Table.GetBookmark();
    for (w.Table.First(); !w.Table.Eof(); w.Table.Next())
        out << w.Table.FieldByName(QLatin1String(field))->Value();
    w.Table.GotoBookmark(keep);
    return out;
}

// NULL becomes 0, so a whole column can be compared with a plain list, and count(0) gives the
// number of rows without a value.
QList<qint64> wbIds(TWayBill &w, const char *field)
{
    QList<qint64> out;
    for (const Variant &v : wbColumn(w, field))
        out << (v.isNullOrEmpty() ? 0 : v.toInt64());
    return out;
}

} // namespace

class stock_WayBill : public WayBillTest
{
protected:
    // The sheet keeps a plain pointer to the module, so it must be destroyed before dm. A local
    // variable in a test body ensures that, because TearDown runs after the body has ended.
    std::unique_ptr<TWayBill> sheet()
    {
        auto w = std::make_unique<TWayBill>(dm.get());
        // The callback supplies the current user; a constant 0 keeps the tests independent of any
        // user record.
        w->CurrentUser = [] { return qint64(0); };
        return w;
    }
    // Counts the rows of all sheets in the database, not of one, so expected values must include
    // each sheet the test has saved.
    int rowsStored() { return value(QStringLiteral("select count(*) from waybill_rows")).toInt(); }
};

// One row of each kind goes through save, a second save and a reopen in another model. The stored
// columns are then read outside the model, because a reopened sheet cannot show whether an empty
// value was stored as zero or as NULL.
TEST_F(stock_WayBill, SaveAndOpenKeepEveryValueAndStoreZerosAsNull)
{
    auto w = sheet();
    // ID 0 opens a new sheet, dated by the fixed clock without its time of day.
    w->OpenDoc(0);
    EXPECT_EQ(w->DateDoc, dt::EncodeDate(2024, 3, 10));
    // A new sheet without rows is not stored.
    EXPECT_EQ(w->SaveDoc(), 0);
    EXPECT_TRUE(wbAlerts(*port, mtWarning).contains(QStringLiteral("Документ пуст")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybills")).toInt(), 0);

    const qint64 agent = newId(QStringLiteral("insert into forward_agents (name) values ('Иванов') returning id"));
    w->IDForwardAgent = agent;
    w->Comments = QStringLiteral("  утренний рейс  ");
    w->AddRow(TWayBill::kindOut, false, O2);
    w->AddRow(TWayBill::kindIn, false, I1);
    w->AddRow(TWayBill::kindJob, false, J1);
    // The empty comment is passed on purpose: it must end up as NULL, which the select at the end
    // checks.
    w->InsertBlankRow(T, QString());
    ASSERT_EQ(w->Table.RecordCount(), 4);
    const qint64 id = w->SaveDoc();
    ASSERT_NE(id, 0);
    EXPECT_EQ(wbIds(*w, "ID").count(0), 0);   // the returned IDs reached the rows
    // The second save must find these IDs in the rows and update by them; without them it would
    // insert the four rows again.
    const QList<qint64> firstIds = wbIds(*w, "ID");
    // Saving twice writes no duplicate rows and keeps the IDs.
    EXPECT_EQ(w->SaveDoc(), id);
    EXPECT_EQ(rowsStored(), 4);
    EXPECT_EQ(wbIds(*w, "ID"), firstIds);

    // A second model starts with an empty table, so what it shows comes from the database and not
    // from memory.
    auto again = sheet();
    again->OpenDoc(id);
    EXPECT_EQ(again->IDForwardAgent, agent);
    EXPECT_EQ(again->Comments, QStringLiteral("утренний рейс"));
    // Zeros are the rows of the other kinds. The position of O2 and of J1 also shows that the
    // order of rows survived.
    EXPECT_EQ(wbIds(*again, "ID_OUT_INVOICES"), (QList<qint64>{O2, 0, 0, 0}));
    EXPECT_EQ(wbIds(*again, "ID_WAYBILL_JOBS"), (QList<qint64>{0, 0, J1, 0}));
    EXPECT_EQ(wbColumn(*again, "NAME_CONSIGNEE").first().toString(), QStringLiteral("Аптека Севера №3"));
    EXPECT_EQ(wbColumn(*again, "INVOICE_TYPE_NAME")[1].toString(), QStringLiteral("Приходный документ"));
    // The blank stop's zero sums and counts come back empty.
    again->Table.Last();
    for (const char *f : {"SUMM", "SUMM1", "CNT_FULL_BOXES", "CNT_FULL_BOXES3", "NUMBER_DOC", "COMMENTS", "DATE_DOC"})
        EXPECT_TRUE(again->Table.FieldByName(QLatin1String(f))->IsNull()) << f;
    // 200 of O2 plus 700 of I1. These are the invoices' summary prices; the rows of O2 alone would
    // give 12 by 10, or 120. The job and the blank stop add nothing.
    EXPECT_EQ(again->Totals().Summ, Currency::fromDouble(900));
    EXPECT_EQ(again->Totals().Cnt, 2 + 2 + 4);   // O2 12 by 6, I1 20 by 10, the job's 4

    // Both sheets point to the module and so go before it, and the connections are closed before
    // isql opens the file itself. The later reset in TearDown then finds an empty pointer, which
    // is harmless.
    w.reset();
    again.reset();
    dm.reset();
    CloseAll();
    // The blank stop is the row with no reference to an invoice or a job. coalesce turns NULL into
    // -1 or "<null>", so a stored zero would print as 0 and fail the comparison.
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set heading off;\n"
        "select coalesce(summ, -1), coalesce(summ1, -1), coalesce(cnt_full_boxes1, -1), coalesce(comments, '<null>'), "
        "coalesce(number_doc, -1), coalesce(code_doc, '<null>'), id_storage, id_orgs from waybill_rows "
        "where id_out_invoices is null and id_in_invoices is null and id_waybill_jobs is null;\n"
        "select number_doc, comments, id_forward_agents from waybills;\n"));
    const QStringList words = out.simplified().split(QLatin1Char(' '));
    // Guards the indexes used below: on an SQL error the output would be shorter, and it is
    // printed instead of being read past its end.
    ASSERT_GE(words.size(), 11) << out.toStdString();
    EXPECT_EQ(words.mid(0, 6), (QStringList{"-1.0000", "-1.0000", "-1", "<null>", "-1", "<null>"})) << out.toStdString();
    // The blank stop made for T keeps T both as storage and as organisation.
    EXPECT_EQ(words[6], QString::number(T));
    EXPECT_EQ(words[7], QString::number(T));
    EXPECT_TRUE(out.contains(QStringLiteral("утренний рейс"))) << out.toStdString();
}

TEST_F(stock_WayBill, AnEmptiedSheetIsDeletedAndAFailedSaveWritesNothing)
{
    auto w = sheet();
    w->OpenDoc(0);
    for (qint64 o : {O1, O3, O4})
        w->AddRow(TWayBill::kindOut, true, o);
    // The sheet needs stored rows before the trigger exists, because the trigger fires on update
    // and not on insert.
    const qint64 id = w->SaveDoc();
    w->OpenDoc(id);

    // A trigger refusing the third row: the whole save rolls back, the sheet stays changed.
    exec(QStringLiteral("create exception wb_refused 'refused'"));
    exec(QStringLiteral("create trigger wb_refuse for waybill_rows active before update position 10 as "
                        "begin if (new.row_order = 3) then exception wb_refused; end"));
    w->Comments = QStringLiteral("изменен");
    w->AddRow(TWayBill::kindOut, false, O5);
    EXPECT_TRUE(ThrowsWithText([&] { w->SaveDoc(); }, QStringLiteral("refused")));
    // After the failure the user's edits must still be there to save again: the sheet stays open
    // and marked as changed.
    EXPECT_TRUE(w->IsOpened());
    EXPECT_TRUE(w->DocIsChanged());
    EXPECT_EQ(rowsStored(), 3);
    // The changed comment belongs to the sheet's own record, so finding it still NULL shows that
    // the header rolled back along with the rows.
    EXPECT_TRUE(value(QStringLiteral("select comments from waybills where id = :id"), {Variant(id)}).isNull());
    EXPECT_EQ(wbIds(*w, "ID").count(0), 1);   // the new row got no ID
    exec(QStringLiteral("drop trigger wb_refuse"));

    // Every row removed: the sheet goes, 0 comes back and a new sheet opens.
    port->PushAnswer(mrConfirmOk);
    port->PushAnswer(mrConfirmOk);
    port->PushAnswer(mrConfirmOk);
    port->PushAnswer(mrConfirmOk);
    while (!w->Table.IsEmpty())
        ASSERT_TRUE(w->DeleteCurrentRow());
    const qint64 back = w->SaveDoc();
    EXPECT_EQ(back, 0);
    // The 0 returned for a deleted sheet can be passed straight to OpenDoc, which then starts a
    // new sheet.
    w->OpenDoc(back);
    EXPECT_EQ(w->CurrentID(), 0);
    EXPECT_TRUE(w->IsOpened());
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybills")).toInt(), 0);
    EXPECT_EQ(rowsStored(), 0);
    // A log record without new_id is the trace of a deletion; the sheet's removal leaves exactly
    // one.
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybills_logs where new_id is null")).toInt(), 1);
}

TEST_F(stock_WayBill, NumberingFollowsTheSetting)
{
    exec(QStringLiteral("insert into waybills (date_doc, number_doc) values ('2024-01-05', 17)"));
    // The generator's name carries the year 2024, the year of the fixed clock and of the sheet
    // inserted above.
    dm->Numbering().SetDBGenerator(QStringLiteral("GEN_DOCS_10_y:2024"), QStringLiteral("41"));
    // With generators disabled the number follows the stored sheet, 17 + 1 = 18; otherwise it
    // follows the generator, 41 + 1 = 42. The first case must leave the generator untouched, or
    // the second would not get 42.
    struct Case { bool disabled; int want; } cases[] = {{true, 18}, {false, 42}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disabled);
        dm->Ini()->SetDisableGensInDocs(c.disabled);
        auto w = sheet();
        w->OpenDoc(0);
        EXPECT_EQ(w->NumberDoc, c.want);
    }
}

TEST_F(stock_WayBill, HandOverRefusesInTheGivenOrder)
{
    auto w = sheet();
    // The cases share one sheet and build on each other. The first has neither an ID nor an open
    // sheet, so its message shows that the ID is checked first. The repeated O1 and I1 are refused
    // because the case before has just added them.
    struct Case { bool open; int kind; qint64 id; QString refusal; } cases[] = {
        {false, TWayBill::kindOut, 0, QStringLiteral("Не указан ID добавляемого документа")},
        {false, TWayBill::kindOut, O1, QStringLiteral("Путевой лист не открыт")},
        {true, TWayBill::kindOut, O1, QString()},
        {true, TWayBill::kindOut, O1, QStringLiteral("Данный документ уже выбран в путевой лист")},
        {true, TWayBill::kindIn, I1, QString()},
        {true, TWayBill::kindIn, I1, QStringLiteral("Данный документ уже выбран в путевой лист")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        // Opens the sheet once, at the first case that wants it; opening again would drop the rows
        // that the duplicate checks rely on.
        if (c.open && !w->IsOpened())
            w->OpenDoc(0);
        // Stays empty when HandOver accepts the document, matching the empty refusal of such a
        // case.
        QString got;
        try {
            w->HandOver(c.kind, c.id);
        } catch (const ExceptionWarning &e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.refusal);
    }
    // A journal's selection arrives in its order.
    for (qint64 o : {O4, O2, O3})
        w->HandOver(TWayBill::kindOut, o);
    // The list skips the incoming I1, though it was added between O1 and O4.
    EXPECT_EQ(w->OutInvoiceIDs(), (QList<qint64>{O1, O4, O2, O3}));
    EXPECT_TRUE(w->DocIsChanged());
}

TEST_F(stock_WayBill, PlacesAndGroupSums)
{
    // Expected values of the single row a document gives: sum and places of group 1, of group 2,
    // then places in all. A null Variant stands for an empty field.
    struct Case {
        const char *name;
        int kind;
        qint64 *doc;
        QString places2;   // WayBillsUseCntFromAdvField2
        QString value;     // the invoice's "Мест"
        Variant summ1, cnt1, summ2, cnt2, cnt;
    };
    const Variant none = Variant::null();
    Case cases[] = {
        // 25*10 + 8*5 in group 1 (3 + 2 places), 10*2 in group 2 (3), 3 + 2 + 3 + none in all.
        {"rows", TWayBill::kindOut, &O1, {}, {}, Variant(Currency::fromDouble(290)), Variant(5), Variant(Currency::fromDouble(20)), Variant(3), Variant(8)},
        {"field 7", TWayBill::kindOut, &O1, QStringLiteral("Мест"), QStringLiteral("7"), Variant(Currency::fromDouble(290)), Variant(5),
         Variant(Currency::fromDouble(20)), Variant(7), Variant(8)},
        {"field text", TWayBill::kindOut, &O1, QStringLiteral("Мест"), QStringLiteral("семь"), Variant(Currency::fromDouble(290)), Variant(5),
         Variant(Currency::fromDouble(20)), Variant(3), Variant(8)},
        // No goods of group 1: sum 0, empty count; 3.5 by one rounds to 4.
        {"no group", TWayBill::kindOut, &O3, {}, {}, Variant(Currency()), none, Variant(Currency::fromDouble(27)), Variant(3), Variant(3)},
        {"fraction", TWayBill::kindOut, &O5, {}, {}, Variant(Currency::fromDouble(14)), Variant(4), Variant(Currency()), none, Variant(4)},
        {"incoming", TWayBill::kindIn, &I2, {}, {}, Variant(Currency::fromDouble(42)), Variant(3), Variant(Currency()), none, Variant(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one settings store, so the field's value is removed and
        // the setting is written in each round, even when empty. Otherwise the 7 of one case would
        // reach the next.
        exec(QStringLiteral("delete from out_invoices_adv_values"));
        if (!c.value.isEmpty())
            advField(*c.doc, c.value);
        dm->Ini()->SetWayBillsUseCntFromAdvField(2, c.places2);
        auto w = sheet();
        w->OpenDoc(0);
        w->AddRow(c.kind, false, *c.doc);
        ASSERT_EQ(w->Table.RecordCount(), 1);
        // An expected null demands an empty field. An expected sum treats an empty field as zero,
        // so a group without goods may show either; a count is compared as a whole number.
        auto is = [&](const char *f, const Variant &want) {
            const Field *x = w->Table.FieldByName(QLatin1String(f));
            if (want.isNull())
                EXPECT_TRUE(x->IsNull()) << f << " = " << x->AsString().toStdString();
            else if (want.type() == Variant::CurrencyT)
                EXPECT_EQ(x->IsNull() ? Currency() : x->AsCurrency(), want.toCurrency()) << f;
            else
                EXPECT_EQ(x->AsInteger(), want.toInt()) << f;
        };
        is("SUMM1", c.summ1);
        is("CNT_FULL_BOXES1", c.cnt1);
        is("SUMM2", c.summ2);
        is("CNT_FULL_BOXES2", c.cnt2);
        is("CNT_FULL_BOXES", c.cnt);
        // The fixture sets groups 1 and 2, so the third count has nothing to add up.
        is("CNT_FULL_BOXES3", none);
    }
    // "AB%" takes codes only: a goods with ID equal to nothing, code "AB77".
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods where code like 'AB%'")).toInt(), 1);
}

TEST_F(stock_WayBill, AutomaticOrderAndMoves)
{
    dm->Ini()->SetWayBillsAutoOrder(true);
    auto w = sheet();
    w->OpenDoc(0);
    // O1 (C1), O2 (consignee K), O4 (C3); then O3 to C1 lands after O1.
    for (qint64 o : {O1, O2, O4, O3})
        w->AddRow(TWayBill::kindOut, true, o);
    EXPECT_EQ(wbIds(*w, "ID_OUT_INVOICES"), (QList<qint64>{O1, O3, O2, O4}));
    // The steps are cumulative: each lambda adds one row to the same sheet, and the storages of
    // the whole sheet are compared afterwards. Outgoing rows show S, the storage they leave from,
    // while a blank stop shows its own organisation.
    struct Case { const char *name; std::function<void()> add; QList<qint64> storages; } cases[] = {
        // An incoming invoice for S: no row delivers to S, so it stays last.
        {"incoming, no point", [&] { w->AddRow(TWayBill::kindIn, true, I1); }, {S, S, S, S, S}},
        // An incoming invoice for T lands after the last row whose point is T: none yet, last.
        {"incoming T", [&] { w->AddRow(TWayBill::kindIn, true, I2); }, {S, S, S, S, S, T}},
        // The job for T lands after the incoming invoice into T.
        {"job T", [&] { w->AddRow(TWayBill::kindJob, true, J1); }, {S, S, S, S, S, T, T}},
        // A blank stop for C1 by "ID_STORAGE;ROW_ORDER": after O3, the last row delivering to C1.
        {"blank C1", [&] { w->InsertBlankRow(C1, QStringLiteral("звонок")); }, {S, S, C1, S, S, S, T, T}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.add();
        EXPECT_EQ(wbIds(*w, "ID_STORAGE"), c.storages);
        // Whatever the place of an insertion, ROW_ORDER must run from 1 to the number of rows
        // without gaps.
        QList<qint64> orders;
        for (int i = 1; i <= c.storages.size(); ++i)
            orders << i;
        EXPECT_EQ(wbIds(*w, "ROW_ORDER"), orders);
    }
    // A blank stop at C2's consignee K lands after O2.
    w->InsertBlankRow(K, QString());
    // The sheet now begins O1, O3, the stop for C1, O2, so the new stop has index 4. It is matched
    // by the consignee K and not by the customer C2.
    EXPECT_EQ(wbIds(*w, "ID_ORGS")[4], K);
    EXPECT_EQ(wbIds(*w, "ID_OUT_INVOICES")[3], O2);
}

TEST_F(stock_WayBill, MovesKeepTheOrderDense)
{
    auto w = sheet();
    w->OpenDoc(0);
    for (qint64 o : {O1, O2, O3})
        w->AddRow(TWayBill::kindOut, true, o);
    // Adding rows marks the sheet as changed, so the flag is cleared to make the last check speak
    // of the moves alone.
    w->SetDocIsChanged(false);
    // Each case starts from the order the previous one left. Moves beyond either end do nothing;
    // then O3 goes up past O2, and O1 goes down past O3, giving O3, O1, O2.
    struct Case { const char *name; int row; bool up; QList<qint64> want; } cases[] = {
        {"first up", 1, true, {O1, O2, O3}},
        {"last down", 3, false, {O1, O2, O3}},
        {"third up", 3, true, {O1, O3, O2}},
        {"first down", 1, false, {O3, O1, O2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Record numbers start at 1, and both moves act on the current row, so it is chosen first.
        w->Table.SetRecNo(c.row);
        c.up ? w->MoveUp() : w->MoveDown();
        EXPECT_EQ(wbIds(*w, "ID_OUT_INVOICES"), c.want);
        EXPECT_EQ(wbIds(*w, "ROW_ORDER"), (QList<qint64>{1, 2, 3}));
    }
    EXPECT_FALSE(w->DocIsChanged());   // moves do not change the sheet
}

TEST_F(stock_WayBill, BarcodesAndBlankStops)
{
    auto w = sheet();
    w->OpenDoc(0);
    // The codes are made by the same module that later resolves them, with the prefixes 21 and 22
    // set in the fixture.
    const QString outCode = dm->RefLookups().Barcodes.GetBarcode(O1, idtOutInvoices);
    const QString inCode = dm->RefLookups().Barcodes.GetBarcode(I1, idtInInvoices);
    struct Case { QString code; QString warning; int rows; } cases[] = {
        {outCode, QString(), 1},
        {outCode, QStringLiteral("Данный документ уже присутствует в путевом листе"), 1},
        {inCode, QString(), 2},
        {QStringLiteral("2999999999993"), QStringLiteral("Не найдена накладная с кодом 2999999999993"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Clears earlier warnings, because the whole list is compared below. A scanned duplicate
        // is reported through the port, whereas HandOver throws for it.
        port->Clear();
        w->GetCode(c.code);
        EXPECT_EQ(w->Table.RecordCount(), c.rows);
        const QStringList warnings = wbAlerts(*port, mtWarning);
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
    EXPECT_EQ(wbIds(*w, "ID_IN_INVOICES")[1], I1);

    // A blank stop needs an organisation and changes neither the flag nor the totals.
    w->SetDocIsChanged(false);
    const WayBillTotals before = w->Totals();
    EXPECT_THROW(w->InsertBlankRow(0, QStringLiteral("x")), ExceptionWarning);
    // The suggested organisation comes from the current row. The first row is O1, which has no
    // consignee, so its customer C1 is offered.
    w->Table.First();
    EXPECT_EQ(w->BlankRowDefaultOrg(), C1);
    w->InsertBlankRow(w->BlankRowDefaultOrg(), QStringLiteral("Забрать документы"));
    // Two scanned documents and one blank stop: the refused call with organisation 0 left no row
    // behind.
    EXPECT_EQ(w->Table.RecordCount(), 3);
    EXPECT_FALSE(w->DocIsChanged());
    EXPECT_EQ(w->Totals(), before);
    EXPECT_EQ(w->Table.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("ООО Здоровье"));
}

TEST_F(stock_WayBill, FindByDateAndNumberAndDelete)
{
    auto w = sheet();
    w->OpenDoc(0);
    w->AddRow(TWayBill::kindOut, false, O1);
    const qint64 id = w->SaveDoc();
    const int number = w->NumberDoc;
    // The lookup and the deletion below work on the database alone, so the sheet is closed first.
    w->CloseDoc(false);
    EXPECT_EQ(w->FindByDateNumber(dt::EncodeDate(2024, 3, 10), number), id);
    // Both date and number must match; when they do not, 0 comes back and no exception is thrown.
    EXPECT_EQ(w->FindByDateNumber(dt::EncodeDate(2024, 3, 11), number), 0);
    // The database holds a single sheet, so id + 100 cannot exist. Opening an unknown ID throws,
    // unlike ID 0.
    EXPECT_TRUE(ThrowsWithText([&] { w->OpenDoc(id + 100); }, QStringLiteral("Документ %1 не найден").arg(id + 100)));
    TWayBill::DeleteWayBill(db(), id);
    // Deleting the sheet must take its rows along, or they would remain without an owner.
    EXPECT_EQ(rowsStored(), 0);
}

TEST_F(stock_WayBill, TheRegisterSumsEqualTheDatabase)
{
    auto w = sheet();
    const qint64 agent = newId(QStringLiteral("insert into forward_agents (name) values ('Сидоров') returning id"));
    w->OpenDoc(0);
    w->IDForwardAgent = agent;
    for (qint64 o : {O1, O2})
        w->AddRow(TWayBill::kindOut, false, o);
    const qint64 a = w->SaveDoc();
    // The same model goes on to a second sheet. OpenDoc(0) has to clear the agent of the first
    // one, as the agent filter below expects sheet a alone.
    w->OpenDoc(0);
    w->AddRow(TWayBill::kindIn, false, I1);
    const qint64 b = w->SaveDoc();
    exec(QStringLiteral("insert into waybills (date_doc, number_doc) values ('2024-03-01', 1)"));   // a sheet without rows
    // The filter holds start date, end date and agent, with 0 for no limit. Sheet a has O1 and O2,
    // 1000 + 200 = 1200 in 2 documents; b has I1, 700 in one. Together that is 1900 and 3. The
    // sheet without rows comes first by its date, although it was inserted last.
    struct Case { SpWayBillsFilter f; QList<qint64> ids; double sum; qint64 docs; } cases[] = {
        {{}, {0, a, b}, 1900, 3},
        {{dt::EncodeDate(2024, 3, 5), 0, 0}, {a, b}, 1900, 3},
        {{0, dt::EncodeDate(2024, 3, 5), 0}, {0}, 0, 0},
        {{0, 0, agent}, {a}, 1200, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids.size());
        MemDataSet list;
        SpWayBillsTotals t;
        ReadSpWayBills(list, c.f, db(), t);
        QList<qint64> ids;
        for (list.First(); !list.Eof(); list.Next()) {
            const qint64 id = list.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            // The ID of the sheet inserted by hand is not known here, so it is shown as 0.
            ids << (id == a || id == b ? id : 0);
            const Variant want = value(QStringLiteral("select count(*) from waybill_rows where id_waybills = :id"), {Variant(id)});
            EXPECT_EQ(list.FieldByName(QStringLiteral("CNT_DOCS"))->AsInteger(), want.toInt());
            // A sheet without rows has an empty sum, not a zero, while its document count is 0.
            if (want.toInt() == 0)
                EXPECT_TRUE(list.FieldByName(QStringLiteral("SUMMARY"))->IsNull());
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(t.Summary, Currency::fromDouble(c.sum));
        EXPECT_EQ(t.CntDocs, c.docs);
    }
    // A count of 0 gives an average of 0 instead of a division by zero; 10 over 4 keeps its
    // fraction, 2.5.
    EXPECT_EQ(SpWayBillsTotals::Average(Currency::fromDouble(10), 0), Currency());
    EXPECT_EQ(SpWayBillsTotals::Average(Currency::fromDouble(10), 4), Currency::fromDouble(2.5));
}
