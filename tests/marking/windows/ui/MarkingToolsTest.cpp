// The marking tools on the seeded database: the buffer of scanned marks fed through the scanner
// injection, its list and deletion switch; the incoming mark-count check loaded, reloaded and
// printed; the MDLP test window against the stand-in, with its request folders read back.
#include "CheckCountMarksInUnit.h"
#include "ColorBox.h"
#include "DateEdit.h"
#include "LogFileUnit.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPTestUnit.h"
#include "MarksBuffUnit.h"
#include "MarksListsFixture.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

class MarkingTools : public MarksLists
{
protected:
    const QString ean = QStringLiteral("4601234567890");
    // A box code is the SSCC behind the GS1 application identifier 00.
    const QString box = QStringLiteral("00") + sscc3;

    void SetUp() override
    {
        MarksLists::SetUp();
        // The count window brings back remembered filters, so settings left by an earlier test
        // would change the defaults that the tests compare.
        for (const char *s : {"TMarksBuffForm", "TCheckCountMarksInForm", "TMDLPTestForm"})
            ini()->EraseSection(QLatin1String(s));
    }
    static QString ShotDir() { return MarkingShotDir(); }
    // Picks the hints with exactly this header out of those recorded. A caller that wants only the
    // newest ones clears the port first.
    QList<UiRecord> alerts(const QString &header) const
    {
        QList<UiRecord> out;
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            if (r.Header == header)
                out << r;
        return out;
    }
    // Counts every row of the code, deleted ones too. That is why a mark deleted today still gives
    // 1 after its repeated scan.
    qint64 Rows(const QString &code)
    {
        return Count(QStringLiteral("select count(*) from marks_buffer where barcode = '") + code + QLatin1Char('\''));
    }
    // Puts a row straight into the table, past the scanning rules. With the defaults the row is
    // neither deleted nor taken by an invoice mark.
    qint64 BufferRow(const QString &code, const char *deleted = nullptr, qint64 mark = 0)
    {
        return seed().Id(QStringLiteral("insert into marks_buffer (barcode, regdt_deleted, id_in_invoices_marks) values (:b, "
                                        ":d, :m) returning id"),
                         {Variant(code), deleted ? Variant(QString::fromLatin1(deleted)) : Variant::null(), MarksSeed::Opt(mark)});
    }
    template <class W>
    static void Open(W &w, QAction *a)
    {
        a->trigger();
        // A failed assertion returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
        QApplication::processEvents();
    }
};

TEST_F(MarkingTools, BufferWritesEachMarkOrBoxOncePerDay)
{
    auto *w = new TMarksBuffForm;
    w->show();
    // The "today" of the buffer is pinned, so rows moved back to 23:59:59 on 29 February belong to
    // an earlier day whenever the test runs.
    w->Buffer.Now = [] { return Moment(10, 0); };
    // An hour is long enough for the timer not to fire here. The summary sets Added and Skipped
    // back to zero, which would break the running totals compared after each step.
    w->Timer->setInterval(3600 * 1000); // the summary has a test of its own
    const QString mark2 = QStringLiteral("0104601234567890215ZYXWVUTSRQPO");
    struct Step
    {
        const char *name;
        QString code;
        // Optional preparation; an empty function is skipped.
        std::function<void()> before;
        qint64 rows;     // rows of the code afterwards
        QString skipped; // the skip alert ("" when added)
    };
    const QString markSkip = QStringLiteral("SGTIN  сегодня вводился в буфер, пропущено/\r\nмарка: ");
    // The steps depend on their order. The first mark gives 1 row, stays at 1 when repeated, and
    // reaches 2 once its row is moved to the day before. A plain EAN is added each time, while a
    // box is held to once a day like a mark. In all, six scans are added and three skipped.
    const Step steps[] = {
        {"a full mark", barcode1, {}, 1, {}},
        {"the mark again today", barcode1, {}, 1, markSkip + barcode1},
        {"the mark after midnight",
         barcode1,
         [&] { seed().Exec(QStringLiteral("update marks_buffer set regdt_created = '2024-02-29 23:59:59'")); },
         2,
         {}},
        {"a plain EAN", ean, {}, 1, {}},
        {"the EAN again", ean, {}, 2, {}},
        {"a box", box, {}, 1, {}},
        {"the box again", box, {}, 1, QStringLiteral("SSCC  сегодня вводился в буфер, пропущено/\r\nмарка: ") + box},
        {"another mark", mark2, {}, 1, {}},
        {"that mark deleted today",
         mark2,
         [&] {
             // Deleting a mark does not free it for the day: the row stays in the table, so the
             // scan that follows is still skipped.
             MarksBufferToggleDeleted(seed().Value(QStringLiteral("select id from marks_buffer where barcode = :b"),
                                                   {Variant(mark2)}).toInt64());
         },
         1,
         markSkip + mark2},
    };
    int added = 0, skipped = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before)
            s.before();
        // Cleared after the preparation and before the scan, so that the alerts counted below come
        // from this scan alone.
        port->Clear();
        EXPECT_TRUE(InjectScannedCode(s.code)); // consumed
        EXPECT_EQ(Rows(s.code), s.rows);
        const QList<UiRecord> skips = alerts(QStringLiteral("Пропуск:"));
        if (s.skipped.isEmpty()) {
            EXPECT_TRUE(skips.isEmpty());
            ++added;
        } else {
            ASSERT_EQ(skips.size(), 1);
            EXPECT_EQ(skips[0].Text, s.skipped);
            EXPECT_EQ(skips[0].HintType, mtWarning);
            EXPECT_EQ(skips[0].Sec, 20);
            ++skipped;
        }
        // Both counters run on over the whole table and are not reset per step; they end at 6 and
        // 3.
        EXPECT_EQ(w->Buffer.Added, added);
        EXPECT_EQ(w->Buffer.Skipped, skipped);
    }
    // Both rows of the mark must carry the same SGTIN. The distinct list folds them into one
    // value, and coalesce makes a null show up as "-", since LIST would otherwise leave it out.
    EXPECT_EQ(seed().Value(QStringLiteral("select list(distinct coalesce(sgtin, '-')) from marks_buffer where barcode = :b"),
                           {Variant(barcode1)}).toString(),
              sgtin1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from marks_buffer where sgtin is null")), 3); // the EAN twice, the box
    w->close();
}

TEST_F(MarkingTools, ABurstOfScansEndsInOneSummary)
{
    auto *w = new TMarksBuffForm;
    w->show();
    w->Buffer.Now = [] { return Moment(10, 0); };
    port->Clear();
    QElapsedTimer clock;
    clock.start();
    // The third scan repeats the first on the same pinned day, so the burst counts 2 added and 1
    // skipped.
    for (const QString &code : {barcode1, ean, barcode1})
        InjectScannedCode(code);
    // Taken after the last scan, as the quiet time is measured from here.
    const qint64 lastScan = clock.elapsed();
    EXPECT_TRUE(alerts(QStringLiteral("Буфер штрихкодов")).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !alerts(QStringLiteral("Буфер штрихкодов")).isEmpty(); }, 5000));
    // The summary may not come while scanning could still be going on: at least 900 ms must pass
    // after the last scan, and the wait above allows it 5 seconds.
    EXPECT_GE(clock.elapsed() - lastScan, 900);
    const UiRecord summary = alerts(QStringLiteral("Буфер штрихкодов")).first();
    EXPECT_EQ(summary.Text, QStringLiteral("Добавлено в буфер штрихкодов: 2\r\nПропущено повторяющихся: 1\r\nОбновите данные в справочнике"));
    EXPECT_EQ(summary.HintType, mtInformation);
    EXPECT_EQ(summary.Sec, 10);
    // Telling the summary also empties the counters, so the next burst starts from zero.
    EXPECT_EQ(w->Buffer.Added, 0);
    EXPECT_EQ(w->Buffer.Skipped, 0);
    // Nothing more to tell: no second summary.
    QElapsedTimer idle;
    idle.start();
    // The wait is used only to keep events running for 1.5 seconds, long enough for a second
    // summary to show itself; its result does not matter.
    WaitUntil([&] { return idle.elapsed() > 1500; }, 3000);
    EXPECT_EQ(alerts(QStringLiteral("Буфер штрихкодов")).size(), 1);
    // Only skips: the summary without the refresh line.
    EXPECT_EQ(MarksBufferScan::SummaryText(0, 3), QStringLiteral("Добавлено в буфер штрихкодов: 0\r\nПропущено повторяющихся: 3"));
    w->close();
}

TEST_F(MarkingTools, BufferListShowsTakenRowsAndSwitchesDeletion)
{
    // One row of each kind the list must tell apart: new, deleted, and taken by the invoice mark
    // M1.
    const qint64 fresh = BufferRow(QStringLiteral("NEW1")), gone = BufferRow(QStringLiteral("GONE"), "2024-03-01 09:00:00"),
                 taken = BufferRow(barcode1, nullptr, M1);
    {
        // This window has not loaded its list, so the delete action has no row to work on and must
        // answer with a hint. The block ends its life before the real window is made.
        TMarksBuffForm closed;
        port->Clear();
        closed.ActionDel->trigger();
        ASSERT_FALSE(port->Records(UiRecord::ShowHint).isEmpty());
        EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text, QStringLiteral("Таблица не открыта"));
    }
    auto *w = new TMarksBuffForm;
    w->resize(1300, 400);
    w->show();
    Open(*w, w->ActionOpen);
    // With the filter at its first choice the deleted and the taken rows are listed as well.
    EXPECT_EQ(Keys(w->Table), (QSet<QString>{Key(fresh), Key(gone), Key(taken)}));
    ASSERT_TRUE(Find(w->Table, Key(taken)));
    // The buffer row holds only the mark's id; the document number, storage, invoice and goods
    // name shown here belong to the invoice that took the mark.
    EXPECT_EQ(Cell(w->Table, "NUMBER_DOC"), QStringLiteral("1"));
    EXPECT_EQ(Cell(w->Table, "ID_STORAGE"), Key(S1));
    EXPECT_EQ(Cell(w->Table, "ID_IN_INVOICES"), Key(I1));
    EXPECT_EQ(w->Table.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), dt::EncodeDate(2024, 3, 1));
    EXPECT_EQ(Cell(w->Table, "NAME"), QStringLiteral("Товар"));

    // "Только новые позиции" reloads at once and keeps neither deleted nor taken rows.
    w->FilterInInvoices->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    EXPECT_EQ(Keys(w->Table), QSet<QString>{Key(fresh)});
    w->FilterInInvoices->setCurrentIndex(0);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    EXPECT_EQ(w->Table.RecordCount(), 3);

    // "Удалить" twice: set, then cleared again, in the row and in the table, without a reload.
    ASSERT_TRUE(Find(w->Table, Key(fresh)));
    // Reads the column from the database and not from the window, so a change made only in the
    // grid would be caught.
    auto storedDeleted = [&] { return seed().Value(QStringLiteral("select regdt_deleted from marks_buffer where id = :id"), {Variant(fresh)}); };
    w->ActionDel->trigger();
    EXPECT_FALSE(w->Table.FieldByName(QStringLiteral("REGDT_DELETED"))->IsNull());
    EXPECT_FALSE(storedDeleted().isNullOrEmpty());
    // The cursor has to stay on the same row, as the second trigger acts on the current row and
    // must clear the date just set.
    EXPECT_EQ(Cell(w->Table, "ID"), Key(fresh));
    w->ActionDel->trigger();
    EXPECT_TRUE(w->Table.FieldByName(QStringLiteral("REGDT_DELETED"))->IsNull());
    EXPECT_TRUE(storedDeleted().isNullOrEmpty());
    EXPECT_EQ(w->Table.RecordCount(), 3);

    // The picture: a taken row and a deleted one.
    ASSERT_TRUE(Find(w->Table, Key(gone)));
    QApplication::processEvents();
    // Only the writing of the picture is checked; its look is not compared with anything.
    EXPECT_TRUE(w->grab().save(ShotDir() + QStringLiteral("marks_buffer.png")));
    w->close();
}

TEST_F(MarkingTools, CountWindowReloadsOnTheRowAndPrints)
{
    // A transfer invoice beside I1, for the colours.
    const qint64 I2 = Invoice(S1, SUP, Reason(QStringLiteral("ПЕР"), 1), 2, QStringLiteral("2024-03-02"));
    const qint64 R4 = Row(I2, goods, 1);
    Mark(R4, QStringLiteral("046012345678905QWERTYUIOPAS"), QString(), QString(), 0);
    auto *w = new TCheckCountMarksInForm;
    w->resize(1500, 450);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Проверка количества марок в приходных накладных"));
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabGeneral);
    EXPECT_EQ(w->EditIsMarking->currentText(), QStringLiteral("Метка поставщика"));
    EXPECT_EQ(w->EditMarksCount->currentText(), QStringLiteral("Без марок"));
    // The window opens on rows without marks, which would hide the marked ones. Both filters are
    // changed so that all four rows are listed.
    w->EditIsMarking->setCurrentIndex(0);
    w->EditMarksCount->setCurrentIndex(2); // "Кол-во ед.<> кол-ву марок": every row has 5 units
    Open(*w, w->ActionRefresh);
    EXPECT_EQ(w->PageControl->currentWidget(), w->TabData);
    EXPECT_EQ(Keys(w->Table), (QSet<QString>{Key(R1), Key(R2), Key(R3), Key(R4)}));
    ASSERT_TRUE(Find(w->Table, Key(R2)));
    Open(*w, w->ActionRefresh);
    // The reload must come back to the row by its key; the cursor was put on R2 beforehand to show
    // that.
    EXPECT_EQ(w->CurrentKey(), Key(R2));
    EXPECT_EQ(w->Table.FieldByName(QStringLiteral("ISMARKING"))->DisplayText(), QStringLiteral("M"));

    // Emptied first, so the name found after printing must have been set by the print action.
    w->RepoManager->GroupName.clear();
    w->EditMinDate->SetDate(dt::EncodeDate(2024, 3, 1));
    w->ActionPrint->trigger();
    EXPECT_EQ(w->RepoManager->GroupName, QStringLiteral("ПроверкаКоличестваМарокВПрихНакладных"));
    // The addresses are compared: the report reads the window's own table, with the rows currently
    // loaded, and not a copy.
    EXPECT_EQ(w->RepoManager->DataSet(), &w->Table);
    const QString vars = w->RepoManager->VarList().Text();
    for (const char *v : {"MinDate", "MaxDate", "Storage", "Org", "FilterIsMarking"})
        EXPECT_TRUE(vars.contains(QLatin1String(v))) << v;

    // The remembered filters come back only while their boxes are ticked.
    w->CheckFixMarksCount->setChecked(true);
    // The window is closed before the next one is built, so that the next one can read what this
    // one remembered.
    w->close();
    TCheckCountMarksInForm again;
    // Only the count filter was ticked, so its choice 2 returns. The other filter had been set to
    // 0 without a tick and opens at its default, 1.
    EXPECT_EQ(again.EditMarksCount->currentIndex(), 2);
    EXPECT_EQ(again.EditIsMarking->currentIndex(), 1);

    // The picture: a selected row (light blue), the transfer colour.
    ini()->SetColorSelected(0x00FFE0C0u);
    auto *shot = new TCheckCountMarksInForm;
    shot->resize(1500, 450);
    shot->show();
    shot->EditIsMarking->setCurrentIndex(0);
    // The filter remembered above would come back as 2 here; 0 lifts it for the picture.
    shot->EditMarksCount->setCurrentIndex(0);
    shot->EditColorTransferReason_BG->SetSelected(clYellow);
    Open(*shot, shot->ActionRefresh);
    // Selected after the load, once the row is in the table.
    shot->SetRowSelected(Key(R1), true);
    QApplication::processEvents();
    EXPECT_TRUE(shot->grab().save(ShotDir() + QStringLiteral("count_marks_in.png")));
    shot->close();
}

// Prepares a head organisation with a place and an empty folder for request logs. The logs are
// removed on both sides of a test, because the tests count the folders exactly and a leftover
// would spoil the number.
class MarkingTestWindow : public MarkingTools
{
protected:
    QString logRoot;
    void SetUp() override
    {
        MarkingTools::SetUp();
        seed().Storage(QStringLiteral("ORG-PLACE"), QString(), org); // a head organisation has places
        // The request folders are named by the running clock (a frozen one never gives a second name).
        dt::SetNowForTests(0);
        logRoot = GetLogFilesDir() + QStringLiteral("MDLPTest");
        QDir(logRoot).removeRecursively();
    }
    void TearDown() override
    {
        QDir(logRoot).removeRecursively();
        MarkingTools::TearDown();
    }
    // Decodes a file with the external iconv program, so the CP1251 encoding is checked
    // independently of the code that wrote it. It needs iconv on the path; if that cannot run, the
    // text is empty and the comparison with the expected text fails.
    static QString Iconv(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString LogLines(TMDLPTestForm &w) { return w.MemoLog->toPlainText(); }
};

TEST_F(MarkingTestWindow, RequestsTokensAndTheirFolders)
{
    // A standing answer, as the path is asked twice: by the connection test and then by the
    // request typed into the window.
    service->Always(QStringLiteral("/api/v1/users/current/preferences"), Answer(200, "{\"lang\":\"ru\"}"));
    service->Always(QStringLiteral("/api/v1/documents/income"), Answer(200, "{\"documents\":[],\"total\":0}"));
    TMDLPTestForm w;
    w.show();
    TMDLPOurOrgsEditHelper::GetHelper(w.EditMainOrg, true)->SetID(org);
    EXPECT_EQ(w.EditTimeout->value(), ini()->MDLPTimeout());
    EXPECT_TRUE(w.EditLogDir->text().isEmpty());

    // "Проверить" without a token: the empty token in quotes, nothing sent.
    w.BtnTestConnect->trigger();
    EXPECT_TRUE(LogLines(w).endsWith(QStringLiteral(": Тест токена: токен \"\"")));
    EXPECT_TRUE(service->Requests().empty());

    // "Подключение": the token's length only.
    w.BtnCreateConnect->trigger();
    const QString token = service->IssuedToken();
    ASSERT_FALSE(token.isEmpty());
    // The log shows the token by its length alone: one of 36 characters would appear as ***(36).
    EXPECT_TRUE(LogLines(w).endsWith(QStringLiteral("Создание токена: ***(") + QString::number(token.size()) + QLatin1Char(')')))
        << LogLines(w).toStdString();
    w.BtnTestConnect->trigger();
    EXPECT_TRUE(LogLines(w).contains(QStringLiteral("Тест токена: токен \"***(") + QString::number(token.size()) + QStringLiteral(")\"")));
    EXPECT_EQ(w.MemoResultData->toPlainText(), QStringLiteral("{\"lang\":\"ru\"}"));

    // "Выполнить": GET without data, POST with the empty filter.
    service->ClearRequests();
    w.EditMethod->setCurrentText(QStringLiteral("users/current/preferences"));
    w.MemoData->clear();
    // The data field decides the method: left empty it gives a GET, filled in it gives a POST.
    w.ToolButton3->trigger();
    w.EditMethod->setCurrentText(QStringLiteral("documents/income"));
    w.NInsertEmptyFilter->trigger();
    w.ToolButton3->trigger();
    const auto requests = service->Requests();
    // Exactly two requests since the record was cleared, so the token already held is used again
    // without a new authentication.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, QStringLiteral("GET"));
    EXPECT_EQ(requests[1].Method, QStringLiteral("POST"));
    EXPECT_EQ(requests[1].Path, QStringLiteral("/api/v1/documents/income"));
    EXPECT_EQ(QString::fromUtf8(requests[1].Body), QString::fromLatin1(MdlpTestEmptyFilter));
    EXPECT_EQ(w.MemoResultData->toPlainText(), QStringLiteral("{\"documents\":[],\"total\":0}"));
    EXPECT_FALSE(LogLines(w).contains(token));

    // Two request folders under "MDLPTest" of the logs folder, four files each, read back by iconv.
    const QStringList folders = QDir(logRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Connecting and testing the connection leave no folder; only the two requests sent by hand
    // do.
    ASSERT_EQ(folders.size(), 2);
    // The folder names follow the clock, so the last one by name belongs to the later request.
    const QString last = logRoot + QLatin1Char('/') + folders.last() + QLatin1Char('/');
    QStringList names = QDir(last).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Log.txt"), QStringLiteral("Method.txt"), QStringLiteral("Method_Data.txt"),
                                  QStringLiteral("ResultData.txt")}));
    EXPECT_EQ(Iconv(last + QStringLiteral("Method.txt")), QStringLiteral("documents/income"));
    EXPECT_EQ(Iconv(last + QStringLiteral("Method_Data.txt")), QString::fromLatin1(MdlpTestEmptyFilter));
    EXPECT_EQ(Iconv(last + QStringLiteral("ResultData.txt")), QStringLiteral("{\"documents\":[],\"total\":0}"));
    // The file holds the whole log up to that request, with CRLF line ends where the editor has a
    // bare LF. The comparison must therefore come before anything else is logged.
    EXPECT_EQ(Iconv(last + QStringLiteral("Log.txt")), QString(LogLines(w)).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    EXPECT_TRUE(Iconv(last + QStringLiteral("Log.txt")).contains(QStringLiteral("Создание токена: ***(")));
    QProcess grep;
    // Counts the lines with the token as fixed text in the raw file. The expected output is "0"
    // and not an empty string, so a grep that did not run also fails the test.
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-F"), token, last + QStringLiteral("Log.txt")});
    grep.waitForFinished(10000);
    EXPECT_EQ(grep.readAllStandardOutput().trimmed(), QByteArray("0"));

    // A failed request is logged and still kept as a folder.
    w.EditMethod->setCurrentText(QStringLiteral("no/such/path"));
    w.ToolButton3->trigger();
    EXPECT_TRUE(LogLines(w).section(QLatin1Char('\n'), -1).contains(QStringLiteral(": Запрос: Ошибка: ")));
    // Two folders from before and one for the failed request.
    EXPECT_EQ(QDir(logRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);

    // "Отключиться" ends the session; a second time there is no token.
    w.BtnCloseConnect->trigger();
    EXPECT_TRUE(LogLines(w).endsWith(QStringLiteral(": Отключение: успешно")));
    w.BtnCloseConnect->trigger();
    // The first disconnection dropped the token, so the second has nothing to close and only logs
    // that.
    EXPECT_TRUE(LogLines(w).endsWith(QStringLiteral(": Отключениен: токен не создан, либо просрочен. Закрытие невозможно")));
}

TEST_F(MarkingTestWindow, DocumentAndItsTicket)
{
    TMDLPTestForm w;
    TMDLPOurOrgsEditHelper::GetHelper(w.EditMainOrg, true)->SetID(org);
    // The placeholders in braces are to be filled in by the window before sending; the one for the
    // organisation is checked in the document that arrives.
    const QString typed = QStringLiteral("<documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\"><move oper=\"{OPER_DT}\" "
                                         "subject=\"{SYS_ID_ORG}\">тест</move></documents>");
    w.MemoData->setPlainText(typed);
    w.EditLogDir->setText(QDir::tempPath() + QStringLiteral("/x12_mdlp_docs"));
    // Whatever an earlier run left here would break the count of one folder below.
    QDir(w.EditLogDir->text()).removeRecursively();
    // Nothing connects the window beforehand, yet the document has to be sent and its ticket
    // fetched by this one action.
    w.ToolButton1->trigger();
    const QStringList lines = w.MemoResultData->toPlainText().split(QLatin1Char('\n'));
    // Ends the test if there is no ticket, before the lines are taken apart. The first line is the
    // document's id and the rest, joined again, is the ticket, which may itself span several
    // lines.
    ASSERT_GE(lines.size(), 2) << LogLines(w).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("doc-1"));
    EXPECT_EQ(lines.mid(1).join(QLatin1Char('\n')), QString::fromUtf8(service->Ticket));
    EXPECT_TRUE(LogLines(w).contains(QStringLiteral(": Отправка документа прошла успешно")));
    EXPECT_TRUE(service->Document(QStringLiteral("doc-1")).contains("subject=\"" + sysId.toUtf8() + "\""));
    // The typed folder is used instead of the logs folder.
    EXPECT_EQ(QDir(w.EditLogDir->text()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QDir(w.EditLogDir->text()).removeRecursively();
}
