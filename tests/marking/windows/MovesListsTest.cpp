// The lists of moves, destruction, write-offs and withdrawals outside the cash register over one
// seeded database: each lists only its reason kind, finds a 64-bit invoice ID, colours a move
// between two organisations, names the withdrawal type; and their sending runs with a recording
// port: the checks that stop, the date dialog's cancel, the questions.
#include "MarkSendRun.h"
#include "MarksListRules.h"
#include "MarksListsFixture.h"

namespace {

// Takes the place of the sending routines: each call is kept for the tests to inspect and nothing
// leaves the process. Calls accumulate across runs, so a test clears them before counting again.
struct MovesRecorder : IMdlpSenders
{
    std::vector<MdlpSendCall> Calls;
    // Every routine is offered, so a run that ends without calls was held back by a check or an
    // answer and not by this port.
    bool Offers(MdlpRoutine) const override { return true; }
    QString Send(const MdlpSendCall &c, TMyWait *) override
    {
        Calls.push_back(c);
        // The call is already stored, so numbering starts at doc-1.
        return QStringLiteral("doc-") + QString::number(Calls.size());
    }
};

// 8589934592, beyond 32 bits. Cut down to 32 bits it would become 0, and kWide + 1 would become 1,
// so a narrowing anywhere on the way finds no invoice or a wrong one.
const qint64 kWide = qint64(1) << 33;

} // namespace

// Seeds outgoing invoices that differ in reason and counterparty, so that each list kind has its
// own rows and each sending check its own failing document. Tests load a list into a table with
// LoadKind, pick rows by mark ID and run a named action through Go. The outcome is then read from
// the recorder, from the log and from the questions held by the dialog port.
class MovesLists : public MarksLists
{
protected:
    qint64 S2 = 0, S3 = 0, move = 0, moveBad = 0, movePlace = 0, destruction = 0, writeOff = 0, writeOff0 = 0, woKKT = 0;
    std::vector<qint64> destructionRows, writeOffMarks;
    MovesRecorder senders;
    QStringList log;

    void SetUp() override
    {
        // Runs first because the inserts below use organisations and goods inherited from the
        // base.
        MarksLists::SetUp();
        const MarksSeed s = seed();
        // S2 another place of H; S3 a place of H2; S1b a second storage with S1's place ID.
        S2 = s.Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S2', 1, :h, 'S2-PLACE') "
                                 "returning id"),
                  {Variant(H)});
        S3 = s.Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S3', 1, :h, 'S3-PLACE') "
                                 "returning id"),
                  {Variant(H2)});
        const qint64 s1b = s.Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1b', 1, "
                                               ":h, 'S1-PLACE') returning id"),
                                {Variant(H)});
        const qint64 transfer = Reason(QStringLiteral("TR"), 1);
        // Makes a reason with just one type column filled. The column name goes into the statement
        // text, as only the value can be bound.
        auto reason = [&](const char *column, int value) {
            return s.Id(QStringLiteral("insert into doc_reasons (code, name, %1) values ('X', 'X', :v) returning id").arg(QLatin1String(column)),
                        {Variant(value)});
        };
        // The three moves share one reason and differ in receiver: a place under the same parent,
        // a place under another parent, and a storage with the sender's own place ID. Only the
        // first is an acceptable move.
        move = Out(S2, transfer, kWide);
        moveBad = Out(S3, transfer);
        movePlace = Out(s1b, transfer);
        destruction = Out(SUP, reason("mdlp_destruction_type", 1), kWide + 1);
        writeOff = Out(SUP, reason("mdlp_withdrawal_type", 23), kWide + 2);
        // Type 0 must not count as a write-off: the Withdrawal case below expects the rows of
        // writeOff alone.
        writeOff0 = Out(SUP, reason("mdlp_withdrawal_type", 0));
        woKKT = Out(SUP, reason("mdlp_withdrawal_wo_kkt", 1), kWide + 3);
        // The destruction document's second row has no mark; the write-off has two marks.
        destructionRows = {seed().Value(QStringLiteral("select min(id) from out_invoices_rows where id_out_invoices = :i"),
                                        {Variant(destruction)})
                               .toInt64(),
                           s.OutRow(destruction, R1, goods)};
        // Initialisers in braces run left to right, so the minimum is read while the invoice still
        // has its single mark. The second mark sits on a row of its own, so the list shows two
        // separate rows.
        writeOffMarks = {seed().Value(QStringLiteral("select min(m.id) from out_invoices_marks m join out_invoices_rows r on r.id = "
                                                     "m.id_out_invoices_rows where r.id_out_invoices = :i"),
                                      {Variant(writeOff)})
                             .toInt64(),
                         s.OutMark(s.OutRow(writeOff, R1, goods), 0, QStringLiteral("04601234567890WO00000000002"))};
    }
    // An outgoing invoice of S1 to the counterparty with one marked row.
    qint64 Out(qint64 to, qint64 why, qint64 id = 0)
    {
        const MarksSeed s = seed();
        const qint64 inv = s.Id(QStringLiteral("insert into out_invoices (id, number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                               "values (:id, 7, '2024-03-04', :s, :o, :r) returning id"),
                                {MarksSeed::Opt(id), Variant(S1), Variant(to), Variant(why)});
        // The serial part is the invoice ID cut to its last 11 digits and padded with zeros, which
        // keeps the marks of different invoices apart: 8589934592 gives MV08589934592.
        s.OutMark(s.OutRow(inv, R1, goods), 0, QStringLiteral("04601234567890MV") + QString::number(inv).right(11).rightJustified(11, '0'));
        return inv;
    }
    // Loads one kind of list, over all invoices when no ID is given. Load answers with an error
    // text, so an empty string means success. The assertion leaves only this helper on failure,
    // and the calling test goes on.
    void LoadKind(OutgoingMarksKind kind, MemDataSet &table, const QString &idInvoice = QString())
    {
        OutgoingMarksFilter f;
        f.IdInvoice = idInvoice;
        table.Close();
        ASSERT_EQ(Load(BuildOutgoingMarksQuery(f, {}, OutgoingKindPieces(kind)), table, QString(),
                       QStringLiteral("TCheckMarksOutInternalForm")),
                  QString());
    }
    // (invoice, row) pairs of a load.
    QSet<QString> Rows(MemDataSet &table)
    {
        // A set makes the comparison independent of list order, and a row listed once per mark
        // counts once.
        QSet<QString> out;
        for (table.First(); !table.Eof(); table.Next())
            out.insert(Cell(table, "ID_OUT_INVOICES") + QLatin1Char('/') + Cell(table, "ID_OUT_INVOICES_ROWS"));
        return out;
    }
    // Builds the key in the same form as Rows, from the invoice's first row. It serves invoices
    // with a single row; those with two are spelled out in the cases.
    QString RowKey(qint64 inv) const
    {
        return QString::number(inv) + QLatin1Char('/')
               + QString::number(const_cast<MovesLists *>(this)->seed().Value(
                   QStringLiteral("select min(id) from out_invoices_rows where id_out_invoices = :i"), {Variant(inv)}).toInt64());
    }
    // Looks an action up by name and runs it over the rows whose mark IDs are in keys. With dt
    // set, the date dialog takes part and the test must queue an answer for it beforehand.
    MarkSendSummary Go(const std::vector<MarkSendAction> &actions, const char *action, MemDataSet &table, const QStringList &keys,
                       bool dt = false)
    {
        MarkSendContext c;
        c.Table = &table;
        c.Keys = keys;
        c.DT = dt;
        c.Port = &senders;
        c.Log = [this](const QString &t, bool, bool) { log << t; };
        // Reloading does nothing, so the table keeps the rows it had before the run. A test that
        // changes the database has to load the list again itself.
        c.Reload = [] {};
        const MarkSendAction *a = FindMarkAction(actions, QString::fromLatin1(action));
        // The method returns a value, so it cannot use an assertion that leaves it. A missing
        // action is reported and an empty summary returned instead of following a null pointer.
        EXPECT_NE(a, nullptr) << action;
        return a ? RunMarkSend(*a, c) : MarkSendSummary{};
    }
    // Gives the smallest mark ID of an invoice as text, the form in which Go expects its row keys.
    QString MarkOf(qint64 inv)
    {
        return seed().Value(QStringLiteral("select min(m.id) from out_invoices_marks m join out_invoices_rows r on r.id = "
                                           "m.id_out_invoices_rows where r.id_out_invoices = :i"),
                            {Variant(inv)})
            .toString();
    }
};

TEST_F(MovesLists, EachListShowsItsKindAndFindsAWideInvoiceID)
{
    const struct
    {
        OutgoingMarksKind kind;
        QSet<QString> rows;
        qint64 wide;
    } cases[] = {
        {OutgoingMarksKind::Internal, {RowKey(move), RowKey(moveBad), RowKey(movePlace)}, move},
        {OutgoingMarksKind::Destruction,
         {QString::number(destruction) + "/" + QString::number(destructionRows[0]),
          QString::number(destruction) + "/" + QString::number(destructionRows[1])},
         destruction},
        {OutgoingMarksKind::Withdrawal, {RowKey(writeOff), QString::number(writeOff) + "/" + QString::number(seed().Value(
                                             "select max(id) from out_invoices_rows where id_out_invoices = :i", {Variant(writeOff)}).toInt64())},
         writeOff},
        {OutgoingMarksKind::WithdrawalWOKKT, {RowKey(woKKT)}, woKKT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        MemDataSet table;
        LoadKind(c.kind, table);
        EXPECT_EQ(Rows(table), c.rows);
        // The ID reaches the filter as decimal text and has to keep all its digits up to the query
        // and back out of the table.
        LoadKind(c.kind, table, QString::number(c.wide));
        // The loop below would pass on an empty table without checking anything, so at least one
        // row is required.
        ASSERT_GT(table.RecordCount(), 0);
        for (table.First(); !table.Eof(); table.Next())
            EXPECT_EQ(table.FieldByName("ID_OUT_INVOICES")->AsLargeInt(), c.wide);
    }

    // The write-off rows name their type without the code.
    MemDataSet table;
    LoadKind(OutgoingMarksKind::Withdrawal, table);
    for (table.First(); !table.Eof(); table.Next())
        EXPECT_EQ(Cell(table, "MDLP_WITHDRAWAL_TYPENAME"), QStringLiteral("Списание при отсутствии информации о приемке"));

    // The move rule of the colours: two organisations, or one place, is wrong; a move inside one is not.
    LoadKind(OutgoingMarksKind::Internal, table);
    for (table.First(); !table.Eof(); table.Next()) {
        const qint64 inv = table.FieldByName("ID_OUT_INVOICES")->AsLargeInt();
        // Reads from the table's current row, so its answers hold only while the cursor stays
        // where it is.
        const MarksRowValue row = [&](const QString &col) { return table.FieldByName(col)->Value(); };
        const MarksCellAnswer a = MarksCellRules(MarksListKind::Outgoing, row, QStringLiteral("SENDER_ID"), false, MarksTransferBadOrgs);
        // Expected for moveBad, whose places have different parents, and for movePlace, whose two
        // storages share one place ID, but not for move.
        EXPECT_EQ(a.Rules.contains(QStringLiteral("COLORBADORGS")), inv != move) << inv;
    }
}

TEST_F(MovesLists, RunsStopAtTheirChecksAndFollowTheDateRule)
{
    MemDataSet moves, writeOffs;
    LoadKind(OutgoingMarksKind::Internal, moves);
    LoadKind(OutgoingMarksKind::Withdrawal, writeOffs);

    // A move between two organisations stops at the organisation check.
    MarkSendSummary s = Go(InternalMarkActions(), "ActionAccept", moves, {MarkOf(moveBad)});
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Невозможно послать запрос на переброс, ID организации разные в МДЛП, а переросы возможны "
                                            "только внутри одного предприятия")))
        << log.join('\n').toStdString();
    // The whole invoice refuses a move to the same place.
    log.clear();
    // The log was emptied before this run, so the message cannot be left over from an earlier one.
    Go(InternalMarkActions(), "ActionAcceptInvoice", moves, {MarkOf(movePlace)});
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Невозможно послать запрос на переброс, поскольку оба склада имеют одинаковый ID в системе МДЛП")));

    // The date of the first of two rows cancelled: the write-off sends the second, the move list nothing.
    const QStringList two = {QString::number(writeOffMarks[0]), QString::number(writeOffMarks[1])};
    // Answers are taken in order, one per row: the first cancels the dialog, the second accepts 2
    // March 2024, 09:00.
    port->PushAnswer(UiAnswer{0, 0, 0, {}});
    port->PushAnswer(UiAnswer{1, dt::EncodeDateTime(2024, 3, 2, 9, 0, 0, 0), 0, {}});
    s = Go(WithdrawalMarkActions(), "ActionAccept", writeOffs, two, true);
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::Out552);
    // The second mark's ID shows that cancelling skipped just the first row, and ByDocument that
    // the mark is sent on its own.
    EXPECT_EQ(senders.Calls[0].ID, writeOffMarks[1]);
    EXPECT_FALSE(senders.Calls[0].ByDocument);
    senders.Calls.clear();
    port->Clear();
    port->PushAnswer(UiAnswer{0, 0, 0, {}}); // the run stops there: no second answer is taken
    // The invoice has one row, so the select adds exactly one mark, giving the move list two rows
    // to run over.
    seed().Exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, sgtin) select id, '04601234567890MV00000000099' "
                               "from out_invoices_rows where id_out_invoices = :i"),
                {Variant(move)});
    // The new mark is visible only after the list is loaded again.
    LoadKind(OutgoingMarksKind::Internal, moves);
    QStringList moveMarks;
    for (moves.First(); !moves.Eof(); moves.Next())
        if (moves.FieldByName("ID_OUT_INVOICES")->AsLargeInt() == move)
            moveMarks << Cell(moves, "ID");
    ASSERT_EQ(moveMarks.size(), 2);
    s = Go(InternalMarkActions(), "ActionAccept", moves, moveMarks, true);
    EXPECT_TRUE(senders.Calls.empty());
    // Tells a stopped run from one that merely skipped its rows: in the move list one cancelled
    // date ends everything.
    EXPECT_TRUE(s.Stopped);

    // One requested move row: Q1; declined, nothing is sent.
    port->Clear();
    // This status is what makes the run ask before sending again. The list is reloaded after it
    // because the run works on the table's rows.
    seed().Exec(QStringLiteral("update out_invoices_marks set io_status = 2 where id = :id"), {Variant(moveMarks[0].toLongLong())});
    LoadKind(OutgoingMarksKind::Internal, moves);
    port->PushAnswer(mrConfirmNo);
    Go(InternalMarkActions(), "ActionAccept", moves, {moveMarks[0]});
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Запрос уже посылался для выбранного товара\r\nПродолжить?"));
    EXPECT_TRUE(senders.Calls.empty());

    // A whole move invoice goes to 431 by document.
    port->Clear();
    port->PushAnswer(mrConfirmOk);
    // A single mark of the invoice is enough as the key: the call below carries the ID of the
    // invoice, not of the mark.
    Go(InternalMarkActions(), "ActionAcceptInvoice", moves, {moveMarks[1]});
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::Out431);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, move);
    EXPECT_FALSE(senders.Calls[0].IncomingDoc);
}
