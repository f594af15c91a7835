// The incoming journal window offscreen: reached from the main window's catalogue, the start
// date clamp, a bad time edit, opening an invoice by F2, the double click, the selection and its
// totals, the cash desk's sequence, and a picture of the journal.
#include "InInvoiceWindowFixture.h"

#include "ActionCatalogue.h"
#include "Codepage.h"
#include "Formatting.h"
#include "InInvoiceJournalWindowOps.h"
#include "ModalSteps.h"
#include "ParamsFrameColorsInvoicesUnit.h"
#include "ColorBox.h"
#include "RightsGate.h"
#include "SaveTableGetColumnsUnit.h"
#include "zvDBGridControl.h"
#include "zvdbTableSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

// Fixture for the journal tests. The tests that need rows add invoices with Invoice2, create the
// journal, set its dates or filters, open it, and read back numbers, labels or colours through the
// journal helpers. Rows and settings have to be in place before the opening under test, because
// the checks read what that opening loaded.
class incoming_JournalWindow : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the inserts below need the database it prepares. The rates 10
        // and 20 are the ones Invoice2 gives its rows.
        InInvoiceWindowTest::SetUp();
        Exec("insert into enums (name, fvalues) values ('nds', '10;20')");
        S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    }
    // An invoice of the storage with a row at 10 % and one at 20 %, dated today.
    qint64 Invoice2(int number, qint64 storage, qint64 reason, double price)
    {
        const qint64 id = Id("insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, "
                             "date_shipping, id_db_users) values (:n, :d, '10:00', :s, :o, :r, :sh, 7) returning id",
                             {number, Variant::fromDateTime(Today()), storage, P1, reason,
                              number % 3 ? Variant::fromDateTime(Today()) : Variant::null()});
        for (const auto &[goods, nds, k] : {std::tuple{G1, 10, 1.0}, std::tuple{G2, 20, 2.0}}) {
            const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                  "price_out, nds, nds_out) values (:i, :g, 1, 1, :p, :po, :n, :n) returning id",
                                  {id, goods, price * k, price * k * 1.25, nds});
            // Row and card refer to each other, so the row is inserted without a card, the card
            // takes the row's id, and the update then closes the loop.
            const qint64 lot = Id("insert into cards (id_goods, id_in_invoices_rows) values (:g, :r) returning id", {goods, row});
            Exec("update in_invoices_rows set id_cards = :c where id = :r", {lot, row});
        }
        return id;
    }
    // Polls the condition about every 2 ms and gives up with false after 30 seconds. Events are
    // processed between the polls because a result delivered through this thread's event loop
    // would otherwise never arrive. A condition that already holds returns true without processing
    // events, so callers must not count on a pump having happened.
    static bool WaitFor(const std::function<bool()> &cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    static QString Lab(QWidget *f, const char *name) { return journal::Label(f, name); }
    // Expected sums go through the same kind of text the labels show, with grouped thousands and
    // two decimals, so the totals are compared as strings.
    static QString Money(double v) { return FormatFloat(QStringLiteral(",#0.00"), v); }
    // Id of the second storage, valid only after SetUp. It lets a test tell a filter on the reason
    // from one on the storage.
    qint64 S2 = 0;
};

TEST_F(incoming_JournalWindow, TheMainWindowActionOpensTheJournalOnToday)
{
    UserRights user;
    // An administrator whom every policy admits, so rights cannot hide the action and its
    // visibility depends on the class registration alone.
    user.IsAdmin = [] { return true; };
    user.UserLevel = [] { return 0; };
    user.CheckPolicy = [](const QString &) { return true; };
    GateInput in;
    in.User = &user;
    // The form registry is asked at each call, so the same input gives a different answer once
    // Register has run.
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = [](const QString &) { return false; };
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionInInvoicesList"));
    ASSERT_NE(row, nullptr);
    // Holds only while the journal's class is not yet registered in this process, so it has to
    // stay ahead of Register.
    EXPECT_FALSE(GateAction(*row, in).Visible);
    journal::Register();
    EXPECT_TRUE(GateAction(*row, in).Visible);
    int keys = 0;
    for (const TPolicyRecord &p : PolicyRegistry()) {
        if (!p.name.startsWith(QLatin1String("REPORTS:ININVOICESLIST")))
            continue;
        ++keys;
        EXPECT_EQ(p.DefaultValue, 0);
        EXPECT_EQ(p.checking, 1);
        EXPECT_EQ(p.indexvalue, 1);
    }
    // Exactly two policy keys may carry this prefix. The loop alone would also pass with no key at
    // all, which is why they are counted.
    EXPECT_EQ(keys, 2);
    QWidget *w = CreateKnownForm(row->TargetClass);
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_EQ(QString::fromLatin1(w->metaObject()->className()), QStringLiteral("TInInvoicesListForm"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реестр приходных накладных"));
    EXPECT_EQ(journal::MinDate(w), Today());
    EXPECT_EQ(journal::MaxDate(w), Today());
    // Showing the window does not load anything: the journal stays empty until it is opened
    // explicitly.
    EXPECT_FALSE(journal::IsShown(w));
}

TEST_F(incoming_JournalWindow, StartDateClampAndABadTimeKeepThePreviousResult)
{
    Invoice2(1, S1, R01, 100);
    Invoice2(2, S1, R01, 100);
    QWidget *f = journal::New();
    // An ordinary user who may see documents from 05.03.2024 on.
    const int level = UserProgram()->UserLevel();
    UserProgram()->SetUserLevel(2);
    FDM->Ini()->SetMinDateSeeDoc(dt::EncodeDate(2024, 3, 5));
    // The requested start, 01.01.2024, lies before the permitted 05.03.2024, so the opening has to
    // move it forward. The field itself must show the new date, not just the query use it.
    journal::SetDates(f, dt::EncodeDate(2024, 1, 1), Today());
    journal::Open(f, true);
    // The limit and the user level are put back before the first ASSERT, because a failed ASSERT
    // leaves the test at once and would skip the restoring.
    FDM->Ini()->SetMinDateSeeDoc(0);
    UserProgram()->SetUserLevel(level);
    EXPECT_EQ(journal::MinDate(f), dt::EncodeDate(2024, 3, 5));
    ASSERT_TRUE(journal::IsShown(f));
    EXPECT_EQ(journal::Numbers(f), (QList<int>{1, 2}));
    EXPECT_EQ(journal::CurrentPage(f), QStringLiteral("TabData"));

    // Neither hour 25 nor minute 99 exists, so the text cannot be parsed as a time. The opening
    // has to stop with one error before it touches the rows, leaving invoices 1 and 2 from the
    // previous opening in the grid and the filters usable.
    journal::SetMinTimeInterval(f, QStringLiteral("25:99"));
    journal::Open(f, true);
    const QStringList alerts = Alerts(mtError);
    ASSERT_EQ(alerts.size(), 1) << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("Указано мин.время в недопустимом формате.\r\nсообщение: "))) << alerts[0].toStdString();
    ASSERT_TRUE(journal::IsShown(f));
    EXPECT_EQ(journal::Numbers(f), (QList<int>{1, 2}));
    EXPECT_TRUE(journal::FiltersEnabled(f));
}

TEST_F(incoming_JournalWindow, F2OpensTheRowsInvoiceAndTheDoubleClickSelects)
{
    // Done before the row is opened, since the journal has to be able to create the invoice
    // window.
    RegisterInInvoiceUnit();
    Invoice2(1, S1, R01, 100);
    const qint64 second = Invoice2(2, S1, R01, 300);
    QWidget *f = journal::New();
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    ASSERT_TRUE(journal::Locate(f, second));
    journal::OpenCurrent(f);
    TInInvoiceForm *doc = nullptr;
    // The invoice window appears as another MDI child beside the journal, so it is found by its
    // type among the subwindows.
    for (QMdiSubWindow *s : FArea->subWindowList())
        if (auto *d = qobject_cast<TInInvoiceForm *>(s->widget()))
            doc = d;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Document().ActiveID(), second);

    // "Выделить строку": the double click toggles the row; with the automatic recount off the
    // totals stay until the recount button, which then counts the selected row only.
    journal::SetDblClickFunc(f, 1);
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("2"));
    const QString all = Lab(f, "LabSummary");
    // Purchase sums of both invoices: 100 + 200 from the first and 300 + 600 from the second make
    // 1200. The 600 checked next equals that sum divided by the two documents.
    EXPECT_EQ(all, Money(1200));
    EXPECT_EQ(Lab(f, "LabAdvSummary"), Money(600));
    journal::SetAutoRecount(f, false);
    journal::DblClick(f);
    EXPECT_TRUE(journal::IsSelected(f, second));
    // The row is already selected here, yet the label still holds the sum of both invoices, since
    // nothing has asked for a recount.
    EXPECT_EQ(Lab(f, "LabSummary"), all);
    journal::Recount(f);
    // Only the second invoice counts now: 300 + 600 = 900.
    EXPECT_EQ(Lab(f, "LabSummary"), Money(900));
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("1"));
    journal::DblClick(f);
    EXPECT_FALSE(journal::IsSelected(f, second));
}

TEST_F(incoming_JournalWindow, TheCashDesksSequenceListsOnlyReturns)
{
    Invoice2(1, S1, R01, 100);
    Invoice2(2, S1, R02, 100);
    // A return in the other storage. It must be listed as well, which shows that the reason and
    // not the storage decides.
    Invoice2(3, S2, R02, 100);
    QWidget *f = journal::New();
    journal::SetDates(f, Today(), Today());
    journal::SelectReturnReasons(f);
    // With false the opening goes on after the call returns, so the rows may be read only once
    // IsRunning turns false. The dates and reasons are set beforehand because this opening applies
    // them.
    journal::Open(f, false);
    ASSERT_TRUE(WaitFor([&] { return !journal::IsRunning(f); }));
    ASSERT_TRUE(journal::IsShown(f));
    EXPECT_TRUE(journal::FiltersEnabled(f));
    EXPECT_EQ(journal::Numbers(f), (QList<int>{2, 3}));
}

TEST_F(incoming_JournalWindow, StopLeavesTheGridEmptyAndTheFiltersEnabled)
{
    Invoice2(1, S1, R01, 100);
    QWidget *f = journal::New();
    // A complete opening first, so the empty grid at the end is the effect of the stop and not of
    // a journal that never had rows.
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    journal::Open(f, false);
    ASSERT_TRUE(journal::IsRunning(f));
    EXPECT_FALSE(journal::FiltersEnabled(f));
    // Stop only requests the end. The run is over when IsRunning turns false, and the filters,
    // locked meanwhile, are checked after that.
    ASSERT_TRUE(journal::Stop(f));
    ASSERT_TRUE(WaitFor([&] { return !journal::IsRunning(f); }));
    EXPECT_FALSE(journal::IsShown(f));
    EXPECT_TRUE(journal::FiltersEnabled(f));
}

TEST_F(incoming_JournalWindow, PictureOfTwentyInvoicesWithASelection)
{
    for (int i = 1; i <= 20; ++i)
        Invoice2(i, i % 2 ? S1 : S2, R01, 10.0 * i);
    QWidget *f = journal::New();
    FMain->resize(1200, 700);
    qobject_cast<QMdiSubWindow *>(f->parentWidget())->resize(1180, 660);
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    journal::First(f);
    // Next runs after each selection, so the rows numbered 1, 2 and 3 are selected and the cursor
    // ends on the fourth.
    for (int i = 0; i < 3; ++i, journal::Next(f))
        journal::SelectCurrent(f);
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("3"));
    // The selected-rows filter shows the three; lifted, all twenty are back with the totals of the selection.
    journal::SetSelFilter(f, true);
    EXPECT_EQ(journal::Numbers(f), (QList<int>{1, 2, 3}));
    journal::SetSelFilter(f, false);
    EXPECT_EQ(journal::Numbers(f).size(), 20);
    // The totals follow the selection, not the filter: twenty rows are listed again, but three
    // documents are still counted.
    EXPECT_EQ(Lab(f, "LabQNTDocs"), QStringLiteral("3"));
    const QString dir = QDir::temp().filePath(QStringLiteral("vex_screens"));
    // Saving a picture does not create missing directories, so the folder is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(FMain->grab().save(dir + QStringLiteral("/in_invoices_journal.png")));
    // The sums and the per-rate columns at the grid's right end.
    journal::ScrollRight(f);
    EXPECT_TRUE(FMain->grab().save(dir + QStringLiteral("/in_invoices_journal_rates.png")));
}

// The colours of the settings page "Общие: Цвета: Накладные" for invoices on a route sheet and on
// none are the ones the journal gives their rows.
TEST_F(incoming_JournalWindow, RouteSheetColoursOfTheSettingsPage)
{
    const qint64 onSheet = Invoice2(1, S1, R01, 100);
    const qint64 offSheet = Invoice2(2, S1, R01, 100);
    const qint64 sheet = Id("insert into waybills (number_doc, date_doc) values (1, current_date) returning id");
    // This link is the only difference between the two invoices that matters here; both have the
    // same storage, reason and price.
    Exec("insert into waybill_rows (id_waybills, id_in_invoices) values (:w, :i)", {sheet, onSheet});
    {
        TParamsFrameColorsInvoices page(nullptr);
        // Text and background for both cases, four different colours, so a swapped pair or a
        // swapped text and background would fail the checks below.
        const struct
        {
            const char *box;
            TColor colour;
        } picks[] = {{"EditColorInvoiceInWaybill", clNavy},
                     {"EditColorInvoiceInWaybillBackground", clCream},
                     {"EditColorInvoiceNotInWaybill", clMaroon},
                     {"EditColorInvoiceNotInWaybillBackground", RGBToColor(250, 230, 200)}};
        for (const auto &p : picks) {
            auto *box = page.findChild<ColorBox *>(QLatin1String(p.box));
            ASSERT_NE(box, nullptr) << p.box;
            box->SetSelected(p.colour);
        }
        // Saved before the journal is created, so the journal is built with the new colours
        // already stored.
        page.Save();
    }
    QWidget *f = journal::New();
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    ASSERT_TRUE(journal::Locate(f, offSheet));
    // The pair is text colour first, background second.
    EXPECT_EQ(journal::RowColours(f), (QPair<int, int>{clMaroon, RGBToColor(250, 230, 200)}));
    ASSERT_TRUE(journal::Locate(f, onSheet));
    EXPECT_EQ(journal::RowColours(f), (QPair<int, int>{clNavy, clCream}));
}

// "Сохранить в файле" on the journal's grid: the file dialog answered, the column dialog over
// the journal (pictured for a person when VEX_SCREENSHOT_DIR is set), and the journal's visible
// columns under their titles in the file.
TEST_F(incoming_JournalWindow, ExportDialogOverTheJournal)
{
    for (int i = 1; i <= 12; ++i)
        Invoice2(i, i % 2 ? S1 : S2, R01, 10.0 * i);
    QWidget *f = journal::New();
    FMain->resize(1200, 700);
    qobject_cast<QMdiSubWindow *>(f->parentWidget())->resize(1180, 660);
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    TzvDBGrid *grid = nullptr;
    // Takes the first visible grid that has a dataset behind it; other grids in the window are
    // passed over.
    for (TzvDBGrid *g : f->findChildren<TzvDBGrid *>())
        if (g->isVisible() && g->DataSource() && g->DataSource()->DataSet() && !grid)
            grid = g;
    ASSERT_NE(grid, nullptr);
    // Titles of the visible columns in grid order. Their positions serve below as the column
    // positions in the exported file, so hidden columns must stay out of the list.
    QStringList titles;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->Visible())
            titles << grid->Columns()[i]->Title().Caption;

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("journal.csv"));
    // Both the file answer and the dialog steps are queued before the action is triggered, because
    // the dialogs run inside trigger() and nothing could answer them afterwards.
    FPort->PushAnswer(UiAnswer{1, 0, 0, csv, 10});
    // Stays -1 if the column dialog never appears, which then fails the comparison with the number
    // of titles.
    int rows = -1;
    OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Сохранить колонки:"));
        rows = int(d->Rows().size());
        d->CheckShowResult->setChecked(false);
        const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // the dialog where it stands over the main window
            QPixmap picture = FMain->grab();
            QPainter painter(&picture);
            // Grabbing the main window leaves out the dialog, a window of its own, so it is
            // painted in at its offset. If it would not fit wholly inside the picture it is
            // centred: 400 by 300 in a picture of 1200 by 700 goes to (400, 200).
            QPoint at = d->geometry().topLeft() - FMain->geometry().topLeft();
            if (!QRect(QPoint(), picture.size()).contains(QRect(at, d->size())))
                at = QPoint((picture.width() - d->width()) / 2, (picture.height() - d->height()) / 2);
            painter.drawPixmap(at, d->grab());
            painter.end();
            EXPECT_TRUE(picture.save(QDir(shots).filePath(QStringLiteral("export_columns.png"))));
        }
        d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
    });
    QAction *item = grid->PopupMenu() ? grid->PopupMenu()->findChild<QAction *>(QStringLiteral("TableSaverItem")) : nullptr;
    // Falls back to the saver's own menu items when the popup does not contain the action; an item
    // already found is kept.
    for (QAction *a : grid->TableSaver()->MenuItems())
        if (!item && a->objectName() == QStringLiteral("TableSaverItem"))
            item = a;
    ASSERT_NE(item, nullptr) << "the grid's popup offers the export";
    item->trigger();
    EXPECT_EQ(rows, titles.size()) << "a row for each visible column";
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte-order mark";
    // Skips the three bytes of the mark. The empty piece after a final line break is dropped, so
    // the header and twelve invoices give 13 lines.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.value(0).startsWith(titles.value(0) + QLatin1Char(';'))) << lines.value(0).toStdString();
    EXPECT_EQ(lines.size(), 13) << "the header and twelve invoices";
    // dates with four-digit years, the document's time as a time
    const int dateColumn = titles.indexOf(QStringLiteral("Дата"));
    const int timeColumn = titles.indexOf(QStringLiteral("Время"));
    ASSERT_GE(dateColumn, 0);
    const QStringList first = lines.value(1).split(QLatin1Char(';'));
    // A year of two digits, as in 05.03.24, fails the pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$")).match(first.value(dateColumn)).hasMatch())
        << first.value(dateColumn).toStdString();
    if (timeColumn >= 0 && !first.value(timeColumn).isEmpty())
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(first.value(timeColumn)).hasMatch())
            << first.value(timeColumn).toStdString();

    // The same journal as a dBase table: every column's title gives a valid, unique dBase name
    // of at most ten characters, and dbfread (no encoding given) and dbview read the table.
    for (const int kind : {3, 5}) {
        SCOPED_TRACE(kind);
        const QString dbf = dir.filePath(QStringLiteral("journal%1.dbf").arg(kind));
        // Each pass opens the dialogs anew, so it queues its own file answer and its own dialog
        // steps.
        FPort->PushAnswer(UiAnswer{1, 0, 0, dbf, kind});
        OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
            d->CheckShowResult->setChecked(false);
            d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
        });
        item->trigger();
        ASSERT_TRUE(QFileInfo::exists(dbf)) << (FPort->Records(UiRecord::Message).isEmpty()
                                                    ? std::string()
                                                    : FPort->Records(UiRecord::Message).constLast().Text.toStdString());
        QProcess py;
        // The script prints three lines: the encoding, the field names joined by a bar, and the
        // record count. Listing the table makes dbfread parse the records instead of trusting the
        // header. With no encoding passed, it takes cp1251 from the language mark in the file's
        // header.
        py.start(QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, dbfread\n"
                                                       "t = dbfread.DBF(sys.argv[1])\n"
                                                       "print(t.encoding)\n"
                                                       "print('|'.join(t.field_names))\n"
                                                       "print(len(list(t)))\n"),
                  dbf});
        // Also false when the program cannot be started, so the test needs Python with dbfread,
        // and dbview further down, on the machine.
        ASSERT_TRUE(py.waitForFinished(60000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        const QStringList got = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
        EXPECT_EQ(got.value(0), QStringLiteral("cp1251"));
        const QStringList names = got.value(1).split(QLatin1Char('|'));
        EXPECT_EQ(names.size(), titles.size()) << got.value(1).toStdString();
        // A capital Latin letter followed by up to nine capitals, digits or underscores, ten
        // characters at most. The Cyrillic titles therefore cannot be used as they stand.
        static const QRegularExpression valid(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
        for (const QString &n : names)
            EXPECT_TRUE(valid.match(n).hasMatch()) << n.toStdString();
        // The set drops duplicates, so two titles shortened to the same name make it smaller than
        // the list.
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "unique";
        EXPECT_EQ(got.value(2), QStringLiteral("12"));
        QProcess view;
        view.start(QStringLiteral("dbview"), {QStringLiteral("-b"), dbf});
        ASSERT_TRUE(view.waitForFinished(60000));
        EXPECT_EQ(view.exitCode(), 0) << view.readAllStandardError().toStdString();
        EXPECT_EQ(view.readAllStandardOutput().count('\n'), 12) << "a line a record";
    }
}
