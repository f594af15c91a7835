// The stored journal windows and the XML viewer, offscreen: a loaded and coloured journal,
// the ignore mark, a document written to a file, a reload keeping the row, processing not
// built yet, and the viewer's searches.
#include "DateEdit.h"
#include "EventLoopWait.h"
#include "MDLPIncomeUnit.h"
#include "MDLPOutcomeUnit.h"
#include "MarkingFixture.h"
#include "MarksSeed.h"
#include "MdlpPlacePicker.h"
#include "RegisterMarkingWindows.h"
#include "ViewXMLUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>

// Runs the stored journal windows and the XML viewer on seeded documents and checks the grid's
// decoded fields, the filters, the commands on a single document and the searches. SetUp writes
// six incoming documents that differ in type, status and processing state, and the tests address
// them by document_id. Load opens a journal and waits for its rows, GoTo makes one document
// current, and the commands then act on that row. Windows opened by a command or an entry point
// are found among the application's top-level widgets.
class JournalWindows : public marking_client
{
protected:
    MarksSeed seed() { return MarksSeed{db()}; }
    std::vector<qint64> ids;
    void SetUp() override
    {
        marking_client::SetUp();
        struct Row
        {
            const char *doc, *type, *status, *upload;
            int processed; // 0 never, 1 success, 2 error
            bool ignored;
        };
        // The differences matter to the tests: 01 and 06 share type 601, but only 06 is
        // unprocessed; 02 was never processed and takes the commands; 04 is ignored and has no
        // upload type; 05 has a status that the journal shows as its bare code.
        const Row rows[] = {{"a1f0-01", "601", "PROCESSED_DOCUMENT", "2", 1, false},
                            {"a1f0-02", "602", "PROCESSED_DOCUMENT", "0", 0, false},
                            {"a1f0-03", "607", "FAILED", "7", 2, false},
                            {"a1f0-04", "612", "PROCESSING_DOCUMENT", "", 0, true},
                            {"a1f0-05", "627", "TECH_ERROR", "3", 1, false},
                            {"a1f0-06", "601", "PROCESSED_DOCUMENT", "2", 0, false}};
        int k = 0;
        for (const Row &r : rows) {
            ++k;
            // The counter k ties the values of a row together: the second one gets req-2, the time
            // 09:02 and a body with "№2". An empty upload and a 0 for processed are stored as
            // null, not as an empty string or 0.
            ids.push_back(seed().Id(
                QStringLiteral("insert into mdlp_income_docs (id_orgs, document_id, request_id, date_mdlp, date_mdlp_orig, "
                               "sender, receiver, sender_sys_id, receiver_sys_id, doc_type, doc_status, file_uploadtype, "
                               "doc_version, document_data, regdt_processed, result_processed, regdt_ignore) values (:o, :d, :r, "
                               ":dt, :dto, '00000000012345', '00000000054321', :ss, :rs, :t, :s, :u, '1.38', :x, :p, :rp, :ig) "
                               "returning id"),
                {Variant(org), Variant(QString::fromLatin1(r.doc)), Variant(QStringLiteral("req-%1").arg(k)),
                 Variant::fromDateTime(dt::EncodeDateTime(2024, 3, 1, 9, k, 0, 0)),
                 Variant(QStringLiteral("2024-03-01 09:%1:00").arg(k, 2, 10, QLatin1Char('0'))), Variant(sysId),
                 Variant(QStringLiteral("sender-sys-%1").arg(k)), Variant(QString::fromLatin1(r.type)),
                 Variant(QString::fromLatin1(r.status)), r.upload[0] ? Variant(QString::fromLatin1(r.upload)) : Variant::null(),
                 Variant(QStringLiteral("<documents><doc n=\"%1\">Приёмка ЛП №%1</doc></documents>").arg(k)),
                 r.processed ? Variant::fromDateTime(dt::EncodeDateTime(2024, 3, 1, 11, 0, 0, 0)) : Variant::null(),
                 r.processed ? Variant(r.processed) : Variant::null(),
                 r.ignored ? Variant::fromDateTime(dt::EncodeDateTime(2024, 3, 1, 12, 0, 0, 0)) : Variant::null()}));
        }
    }
    // Also serves for a reload after a filter was changed. Date 0 as the lower limit lets in the
    // seeded documents of March 2024.
    static void Load(TMDLPJournalForm &w)
    {
        w.EditMinDate->SetDate(0);
        w.ActionOpen->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !w.Loading(); }));
        ASSERT_TRUE(w.Table.Active());
    }
    // Gives false when the document is not among the loaded rows, for instance when a filter hides
    // it; callers therefore ASSERT on it.
    static bool GoTo(TMDLPJournalForm &w, const char *doc)
    {
        return w.Table.Locate(QStringLiteral("document_id"), Variant(QString::fromLatin1(doc)));
    }
    QString lastHint() const { return port->OpenHints().isEmpty() ? QString() : port->OpenHints().back().Msg; }
};

TEST_F(JournalWindows, IncomingJournalLoadsDecodedAndColoured)
{
    TMDLPIncomeForm w;
    w.resize(1500, 600);
    w.show();
    Load(w);
    EXPECT_EQ(w.Table.RecordCount(), 6);
    ASSERT_TRUE(GoTo(w, "a1f0-02"));
    // The stored result is null here, and the journal shows null with the same word as an error.
    // Row 02 is the one to check, as it has no result at all.
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("result_processed_name"))->AsString(), QStringLiteral("Ошибка"))
        << "never processed";
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("doc_type_text"))->AsString(), QStringLiteral("Уведомление о приёмке"));
    // The upload type of this row is "0", a real code with a text of its own and not the same as
    // no type.
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("file_uploadtype_text"))->AsString(), QStringLiteral("УСО"));
    ASSERT_TRUE(GoTo(w, "a1f0-05"));
    // A status without a text of its own is shown as the code.
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("doc_status_text"))->AsString(), QStringLiteral("TECH_ERROR"));
    // The documents were seeded with sysId as the sender's ID, and the name is found through it.
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("sender_name_orgs"))->AsString(), QStringLiteral("org"));

    // The colour rules as the window defined them.
    CellFont font;
    TColor bg = clNone;
    // Asks the grid for the rule by name, so the colour is checked without painting a cell. font
    // and bg are handed in for the rule to change.
    w.Grid->GetShowColumnProperty(QStringLiteral("NOTPROCESSED"), w.Table.FieldByName(QStringLiteral("document_id")), font, bg);
    EXPECT_EQ(font.Color, clNavy);

    // A reload keeps the current row.
    ASSERT_TRUE(GoTo(w, "a1f0-03"));
    // Row 03 is neither the first nor the last of the six, so a cursor that simply went to one end
    // would be noticed.
    Load(w);
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("document_id"))->AsString(), QStringLiteral("a1f0-03"));

    // A filter: only the not processed ones of type 601.
    w.EditProcessedStatus->setCurrentIndex(1);
    w.EditDocType->setCurrentIndex(1);
    Load(w);
    // Of the two documents of type 601, number 01 has been processed, which leaves 06.
    EXPECT_EQ(w.Table.RecordCount(), 1);
    EXPECT_EQ(w.Table.FieldByName(QStringLiteral("document_id"))->AsString(), QStringLiteral("a1f0-06"));
    // Both filters go back to their first entry; document 04 has type 612 and would not be found
    // otherwise.
    w.EditProcessedStatus->setCurrentIndex(0);
    w.EditDocType->setCurrentIndex(0);
    Load(w);
    ASSERT_TRUE(GoTo(w, "a1f0-04"));
    w.PageControl->setCurrentWidget(w.TabData);
    // Lets the newly chosen tab be laid out before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(MarkingShotDir() + QStringLiteral("mdlp_income_journal.png")));
}

TEST_F(JournalWindows, EntryCommandsMarkSaveAndRefuse)
{
    TMDLPIncomeForm w;
    w.show();
    Load(w);
    ASSERT_TRUE(GoTo(w, "a1f0-02"));
    // The same command sets and clears the mark, depending on whether regdt_ignore is filled. The
    // first call fills it, the second empties it.
    w.NIgnore->trigger();
    EXPECT_EQ(lastHint(), QStringLiteral("Документ добавлен в список игнорируемых"));
    // The field is read without a reload, so the command must change the table's row as well as
    // the database. The query further down checks the latter.
    EXPECT_FALSE(w.Table.FieldByName(QStringLiteral("regdt_ignore"))->IsNull());
    w.NIgnore->trigger();
    EXPECT_EQ(lastHint(), QStringLiteral("Документ убран из списка игнорируемых"));
    EXPECT_TRUE(w.Table.FieldByName(QStringLiteral("regdt_ignore"))->IsNull());
    EXPECT_TRUE(seed().Value(QStringLiteral("select regdt_ignore from mdlp_income_docs where document_id = 'a1f0-02'")).isNull());

    // The document into a file of the chosen folder.
    QTemporaryDir dir;
    // The folder is temporary and goes away with dir at the end of the test, together with the
    // saved file.
    w.EditSaveDir->setText(dir.path());
    QString opened;
    auto previous = MDLPOpenSavedFile;
    // The replacement catches the path of the saved file and opens nothing. It refers to the local
    // opened, so the previous function is put back straight after the trigger.
    MDLPOpenSavedFile = [&](const QString &f) { opened = f; };
    w.NSaveFile->trigger();
    MDLPOpenSavedFile = previous;
    ASSERT_FALSE(opened.isEmpty());
    const QFileInfo info(opened);
    EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("incomedoc")));
    EXPECT_TRUE(info.fileName().endsWith(QLatin1String("xml")));
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file must start with the document itself, without a byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("<documents><doc n=\"2\">Приёмка ЛП №2</doc></documents>"));
    QProcess iconv;
    // fromUtf8 replaces broken bytes silently. iconv ends with a non-zero code on invalid UTF-8,
    // so it checks the bytes themselves.
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("UTF-8"), opened});
    ASSERT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(iconv.exitCode(), 0);

    // The viewer choice opens the viewer with the text.
    w.NSaveViewXML->trigger();
    TViewXMLForm *viewer = nullptr;
    // The command does not hand back the window it opens, so the visible viewer is searched for.
    // One that was closed but still exists is passed over.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TViewXMLForm *>(top); v && v->isVisible())
            viewer = v;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->Editor->toPlainText().contains(QStringLiteral("Приёмка ЛП №2")));
    viewer->close();

    // Processing the current notice (a 602 without its body) records the fault on the row.
    RegisterMarkingWindows();
    // The current row is still a1f0-02. Its body has only a doc element, while type 602 calls for
    // receive_order_notification, so processing must fail in a known way.
    w.BtnParseDoc->trigger();
    EXPECT_EQ(lastHint(), QStringLiteral("Документ обработан с ошибкой"));
    EXPECT_EQ(port->OpenHints().back().HintType, mtWarning);
    // The reason is stored with the document as well as shown. Only its beginning is compared, up
    // to the line break after the element's name.
    EXPECT_TRUE(seed()
                    .Value(QStringLiteral("select result_processed_txt from mdlp_income_docs where document_id = 'a1f0-02'"))
                    .toString()
                    .startsWith(QStringLiteral("Не найден элемент receive_order_notification\r\n")));
}

TEST_F(JournalWindows, OutgoingJournalShowsTicketColumnsAndEntryPointFilters)
{
    // The first document has a processing status and a ticket; the second has neither and only
    // serves to show that the filter leaves it out.
    seed().Exec(QStringLiteral("insert into mdlp_outcome_docs (id_orgs, document_id, request_id, date_mdlp, doc_type, doc_status, "
                               "processing_doc_status, ticket_data) values (:o, 'o-1', 'r', '2024-03-01 10:00:00', '415', "
                               "'PROCESSED_DOCUMENT', 'ACCEPTED', '<t/>')"),
                {Variant(org)});
    seed().Exec(QStringLiteral("insert into mdlp_outcome_docs (id_orgs, document_id, request_id, date_mdlp, doc_type, doc_status) "
                               "values (:o, 'o-2', 'r2', '2024-03-01 11:00:00', '10511', 'FAILED')"),
                {Variant(org)});
    RegisterMarkingWindows();
    // The last argument limits the journal to this one document, so one row of the two seeded must
    // come up.
    ShowMDLPOutcomeForm(0, false, QStringLiteral("o-1"));
    TMDLPJournalForm *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TMDLPOutcomeForm *>(top))
            w = f;
    ASSERT_NE(w, nullptr);
    // The entry point returns while the rows may still be loading.
    ASSERT_TRUE(WaitUntil([&] { return !w->Loading(); }));
    ASSERT_EQ(w->Table.RecordCount(), 1);
    EXPECT_EQ(w->Table.FieldByName(QStringLiteral("processing_doc_status_txt"))->AsString(), QStringLiteral("Обработан"));
    EXPECT_EQ(w->Table.FieldByName(QStringLiteral("doc_type_text"))->AsString(), QStringLiteral("Отгрузка ЛП со склада"));
    EXPECT_NE(w->ActionTicket, nullptr);
    w->close();
}

TEST_F(JournalWindows, XmlViewerFindsForwardBackwardAndByPattern)
{
    // The offsets in the cases count characters of this text from 0: the first tag name starts at
    // 7, the long number at 13 and the short one at 48. A change to the text shifts all of them.
    TViewXMLForm *v = TViewXMLForm::ShowXML(QStringLiteral("<a>\n  <sgtin>04607028393860ABC</sgtin>\n  <sgtin>0460</sgtin>\n</a>"));
    struct Case
    {
        const char *name;
        QString text;
        bool backwards, regexp, fromCaret;
        int caret;      // where the caret stands before
        int start, end; // the span found (-1: none)
    };
    // With FromCaret off the caret at 30 is ignored and the first "sgtin" at 7 is found. From 20
    // onwards the "0460" at 13 is already passed, so the one at 48 is found. Backwards from 40 the
    // nearest "sgtin" is in the closing tag, 32 to 37. The pattern takes 14 digits and three
    // letters, 13 to 30.
    const Case cases[] = {
        {"forward from the start", QStringLiteral("sgtin"), false, false, false, 30, 7, 12},
        {"forward from the caret", QStringLiteral("0460"), false, false, true, 20, 48, 52},
        {"backward from the caret", QStringLiteral("sgtin"), true, false, true, 40, 32, 37},
        {"a pattern", QStringLiteral("[0-9]{14}[A-Z]+"), false, true, false, 0, 13, 30},
        {"missing", QStringLiteral("zz"), false, false, false, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // textCursor() gives a copy, so the new position takes effect only once it is set back on
        // the editor.
        QTextCursor cur = v->Editor->textCursor();
        cur.setPosition(c.caret);
        v->Editor->setTextCursor(cur);
        // A fresh search object, so no option of the case before is carried over.
        v->Search = TViewXMLSearch{};
        v->Search.Text = c.text;
        v->Search.Backwards = c.backwards;
        v->Search.RegExp = c.regexp;
        v->Search.FromCaret = c.fromCaret;
        port->Clear();
        const bool found = v->DoSearch();
        // A start of -1 marks the case without a match. DoSearch must then return false and show
        // the hint, whose text is fixed to the one missing word.
        EXPECT_EQ(found, c.start >= 0);
        if (found) {
            EXPECT_EQ(v->Editor->textCursor().selectionStart(), c.start);
            EXPECT_EQ(v->Editor->textCursor().selectionEnd(), c.end);
        } else {
            ASSERT_FALSE(port->OpenHints().isEmpty());
            EXPECT_EQ(port->OpenHints().back().Msg, QStringLiteral("Текст 'zz' не найден."));
        }
    }
    v->close();
}

// The sender's and receiver's "...": an organisation is picked again until one has an address
// ID; giving up changes nothing. Both journal filters carry the button.
TEST_F(JournalWindows, SenderAndReceiverArePickedByTheirAddressID)
{
    const qint64 without = seed().Id(QStringLiteral("insert into orgs (name) values ('Без адреса') returning id"), {});
    const qint64 with = seed().Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('С адресом', "
                                                 "'00000000099999') returning id"),
                                  {});
    // One answer for each outcome: an organisation that does not exist, one without an address ID,
    // and one that has it.
    std::vector<qint64> answers{999999999, without, with};
    size_t asked = 0;
    // Answers 0, which means giving up, once the list is used up, so a loop that asks too often
    // still ends and shows in asked. The list and the counter are captured by reference and can be
    // refilled below.
    auto pick = [&] { return asked < answers.size() ? answers[asked++] : qint64(0); };
    port->Clear();
    EXPECT_EQ(PickMdlpPlaceID(dm.get(), pick), QStringLiteral("00000000099999"));
    EXPECT_EQ(asked, 3u);
    QStringList warnings;
    for (const auto &h : port->OpenHints())
        warnings << h.Msg;
    // One warning for each rejected choice, in the order of asking; the accepted one adds none.
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Не найден контрагент: 999999999"),
                                     QStringLiteral("ID адреса не указан в выбранной организации")}));
    answers = {without, 0};
    asked = 0;
    EXPECT_TRUE(PickMdlpPlaceID(dm.get(), pick).isEmpty());
    // The 0 ends the loop without a third question, and the result is empty.
    EXPECT_EQ(asked, 2u);

    TMDLPIncomeForm w;
    // The buttons are found by object name as actions inside the form, so these names must stay as
    // they are.
    for (const char *name : {"EditSenderIDPick", "EditReceiverIDPick"})
        EXPECT_NE(w.findChild<QAction *>(QLatin1String(name)), nullptr) << name;
}
