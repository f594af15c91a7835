// The manual change of the acceptance scheme on both lists: the cycle empty, direct, reverse,
// empty read back from the database; another value becomes direct without a question; the
// confirmation questions; declining; a row without a mark.
#include "MarksListsFixture.h"
#include "MarksSentType.h"

// Puts a mark's acceptance scheme through MarksSentTypeToggle on the current row of a loaded
// MemDataSet, for the incoming and the outgoing list. The outcome is read from the sent_type
// column in the database, from the questions and hints recorded by the port, and from the table's
// cells. Answers are queued with PushAnswer before the toggle that uses them: 1 goes on, 2
// declines. The port keeps its records until Clear, so a check on questions covers what was asked
// since then. The toggle works on the current row, which makes the lookup before it part of each
// step.
class SentTypes : public MarksLists
{
protected:
    // Grows with each message passed to log(). The declining loops compare the whole list, so they
    // clear it at the start of a pass.
    QStringList logged;
    // The returned function captures this and may only be called while the fixture lives. Both
    // flags of the message are dropped; only the text is compared.
    MarksLogFunc log() { return [this](const QString &t, bool, bool) { logged << t; }; }
    // The table name is pasted into the SQL, so pass literals only; the id is bound. The Variant
    // is returned unconverted because null (no scheme) and 0 (direct) are different steps of the
    // cycle.
    Variant stored(const char *table, qint64 id)
    {
        return seed().Value(QStringLiteral("select sent_type from %1 where id = :id").arg(QLatin1String(table)), {Variant(id)});
    }
    // Gives an empty string when no hint was recorded, so a comparison fails cleanly where last()
    // on an empty list would not be allowed.
    QString lastHint() const
    {
        const auto hints = port->Records(UiRecord::ShowHint);
        return hints.isEmpty() ? QString() : hints.last().Text;
    }
    QStringList questions() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::Confirm))
            out << r.Text;
        return out;
    }
};

TEST_F(SentTypes, IncomingCycleAndQuestions)
{
    MemDataSet table;
    // Load reports its error as text, so an empty string means the table was filled.
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    struct Step
    {
        Variant expected;
        const char *alert;
        const char *name;
    };
    // Each entry holds the state after one toggle, starting from a mark without a scheme: null to
    // 0, 0 to 1, 1 back to null. The name for null is an empty cell, although the hint calls it
    // "Не указано".
    const Step steps[] = {{Variant(0), "Статус изменен на \"Прямой акцепт\"", "Прямой акцепт"},
                          {Variant(1), "Статус изменен на \"Обратный акцепт\"", "Обратный акцепт"},
                          {Variant::null(), "Статус изменен на \"Не указано\"", ""}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.alert);
        // An ASSERT, because with a failed lookup the toggle would work on some other row and the
        // later checks would mislead.
        ASSERT_TRUE(Find(table, Key(R1, M1)));
        port->PushAnswer(1);
        EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Incoming, table, log()));
        // Null is compared first and the number only for the steps that expect one; otherwise the
        // last step could be mistaken for a stored 0.
        EXPECT_EQ(stored("in_invoices_marks", M1).isNull(), s.expected.isNull());
        if (!s.expected.isNull())
            EXPECT_EQ(stored("in_invoices_marks", M1).toInt(), s.expected.toInt());
        EXPECT_EQ(lastHint(), QString::fromUtf8(s.alert));
        // The test does not load the table between the toggles, so the name cell has to be brought
        // up to date by the toggle itself.
        EXPECT_EQ(Cell(table, "SENT_TYPE_NAME"), QString::fromUtf8(s.name));
    }
    // The port is not cleared inside the loop, so the list holds one question from each pass, in
    // cycle order.
    EXPECT_EQ(questions(), (QStringList{QStringLiteral("Установить типа акцепта на \"Прямой акцепт\"?"),
                                        QStringLiteral("Установить типа акцепта на \"Обратный акцепт\"?"),
                                        QStringLiteral("Установить типа акцепта на \"Не указано\"?")}));

    // Another value becomes direct without a question.
    seed().Exec(QStringLiteral("update in_invoices_marks set sent_type = 3 where id = :m"), {Variant(M1)});
    // The update went past the table, which still shows the emptied scheme. Loading again brings
    // the 3 into the row that the toggle looks at.
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    ASSERT_TRUE(Find(table, Key(R1, M1)));
    // Drops the three questions of the loop, which would make the isEmpty() check below fail. No
    // answer is queued, since none should be asked for.
    port->Clear();
    EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Incoming, table, log()));
    EXPECT_EQ(stored("in_invoices_marks", M1).toInt(), 0);
    EXPECT_TRUE(questions().isEmpty());

    // A confirmed mark asks twice; declining either changes nothing.
    seed().Exec(QStringLiteral("update in_invoices_marks set sent_type = 1, io_status = 6 where id = :m"), {Variant(M2)});
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    // The number says which of the two questions is declined. For 1 the only queued answer is 2;
    // for 2 the queue is 1, then 2, so the first question passes and the second stops the change.
    for (int declined : {1, 2}) {
        SCOPED_TRACE(declined);
        ASSERT_TRUE(Find(table, Key(R1, M2)));
        port->Clear();
        logged.clear();
        if (declined == 2)
            port->PushAnswer(1);
        port->PushAnswer(2);
        EXPECT_FALSE(MarksSentTypeToggle(MarksListKind::Incoming, table, log()));
        EXPECT_EQ(stored("in_invoices_marks", M2).toInt(), 1);
        // Both refusals leave the same single log line; the list cannot tell which question was
        // declined.
        EXPECT_EQ(logged, QStringList{QStringLiteral("Запрос остановлен пользователем")});
    }
    // The row is not looked up again: the table still stands on M2 from the last pass, and its
    // scheme is still 1. The next step of the cycle is therefore empty.
    port->Clear();
    port->PushAnswer(1);
    port->PushAnswer(1);
    EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Incoming, table, log()));
    EXPECT_EQ(questions(), (QStringList{QStringLiteral("Подтверждение уже сформировано для выбранного товара\r\nПродолжить?"),
                                        QStringLiteral("Установить типа акцепта на \"Не указано\"?")}));
    EXPECT_TRUE(stored("in_invoices_marks", M2).isNull());

    // The marked lot without a mark: a warning, nothing written.
    ASSERT_TRUE(Find(table, Key(R2)));
    port->Clear();
    EXPECT_FALSE(MarksSentTypeToggle(MarksListKind::Incoming, table, log()));
    EXPECT_EQ(lastHint(), QStringLiteral("В выбранной строке нет марки"));
    EXPECT_TRUE(questions().isEmpty());
    // The one value left is M1's 0, written when it came from 3; M2 was emptied just before. A
    // scheme written for this row would raise the count to 2.
    EXPECT_EQ(seed().Value(QStringLiteral("select count(*) from in_invoices_marks where sent_type is not null")).toInt(), 1);
}

TEST_F(SentTypes, OutgoingCycle)
{
    const qint64 buyer = seed().Id(QStringLiteral("insert into orgs (name) values ('B') returning id"));
    const qint64 inv = seed().OutInvoice(S1, buyer, Reason(QStringLiteral("SALE"), 0));
    // The mark is created with status 0 and no scheme, so the cycle starts from empty and the
    // confirmation question does not come up.
    const qint64 mark = seed().OutMark(seed().OutRow(inv, R1, goods), 0, sgtin1);
    MemDataSet table;
    ASSERT_EQ(Load(BuildOutgoingMarksQuery({}), table), QString());
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), Variant(mark), 0));
    // Only the two steps with a number fit the loop; the third toggle ends in null and is checked
    // separately with isNull(). The table stays on the same row throughout.
    for (int expected : {0, 1}) {
        port->PushAnswer(1);
        EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
        EXPECT_EQ(stored("out_invoices_marks", mark).toInt(), expected);
    }
    port->PushAnswer(1);
    EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
    EXPECT_TRUE(stored("out_invoices_marks", mark).isNull());
    EXPECT_EQ(lastHint(), QStringLiteral("Статус изменен на \"Не указано\""));
}

TEST_F(SentTypes, OutgoingQuestionsAndARowWithoutAMark)
{
    const qint64 buyer = seed().Id(QStringLiteral("insert into orgs (name) values ('B') returning id"));
    const qint64 inv = seed().OutInvoice(S1, buyer, Reason(QStringLiteral("SALE"), 0));
    // Status 6 and scheme 1 give this mark the state that the incoming test sets on M2 by SQL: two
    // questions, and empty as the next step.
    const qint64 confirmed = seed().OutMark(seed().OutRow(inv, R1, goods), 6, sgtin1, QString(), 1);
    // Scheme 3 lies outside the cycle of empty, 0 and 1, so the toggle takes it straight to 0.
    const qint64 byRegistrar = seed().OutMark(seed().OutRow(inv, R1, goods), 0, QStringLiteral("046012345678905MNOPQRSTUVWX"), QString(), 3);
    // No mark is created for this row. The outgoing query still returns it, with an empty mark ID.
    const qint64 bareRow = seed().OutRow(inv, R1, goods);
    MemDataSet table;
    ASSERT_EQ(Load(BuildOutgoingMarksQuery({}), table), QString());

    // A confirmed mark: the confirmation question, then the scheme's; declining either changes nothing.
    for (int declined : {1, 2}) {
        SCOPED_TRACE(declined);
        ASSERT_TRUE(table.Locate(QStringLiteral("ID"), Variant(confirmed), 0));
        port->Clear();
        logged.clear();
        if (declined == 2)
            port->PushAnswer(1);
        port->PushAnswer(2);
        EXPECT_FALSE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
        EXPECT_EQ(stored("out_invoices_marks", confirmed).toInt(), 1);
        EXPECT_EQ(logged, QStringList{QStringLiteral("Запрос остановлен пользователем")});
    }
    port->Clear();
    port->PushAnswer(1);
    port->PushAnswer(1);
    EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
    EXPECT_EQ(questions(), (QStringList{QStringLiteral("Подтверждение уже сформировано для выбранного товара\r\nПродолжить?"),
                                        QStringLiteral("Установить типа акцепта на \"Не указано\"?")}));
    EXPECT_TRUE(stored("out_invoices_marks", confirmed).isNull());
    // The table's own cell must be emptied too, not only the column in the database.
    EXPECT_TRUE(Cell(table, "SENT_TYPE").isEmpty());

    // A mark withdrawn through the registrar becomes direct without a question.
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), Variant(byRegistrar), 0));
    port->Clear();
    EXPECT_TRUE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(stored("out_invoices_marks", byRegistrar).toInt(), 0);
    EXPECT_EQ(lastHint(), QStringLiteral("Статус изменен на \"Прямой акцепт\""));
    EXPECT_EQ(Cell(table, "SENT_TYPE_NAME"), QStringLiteral("Прямой акцепт"));

    // A row without a mark: the warning and nothing else.
    ASSERT_TRUE(table.Locate(QStringLiteral("ID_OUT_INVOICES_ROWS"), Variant(bareRow), 0));
    // Makes sure the row really has no mark before the toggle; otherwise the warning below would
    // be tested on the wrong case.
    ASSERT_TRUE(Cell(table, "ID").isEmpty());
    port->Clear();
    EXPECT_FALSE(MarksSentTypeToggle(MarksListKind::Outgoing, table, log()));
    EXPECT_EQ(lastHint(), QStringLiteral("В выбранной строке нет марки"));
    EXPECT_TRUE(questions().isEmpty());
    // Only byRegistrar still has a scheme, the 0 written above; the confirmed mark was emptied.
    EXPECT_EQ(seed().Value(QStringLiteral("select count(*) from out_invoices_marks where sent_type is not null")).toInt(), 1);
}
