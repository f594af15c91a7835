// The incoming journal of an invoice written at 09:15, saved through the grid's "Сохранить в
// файле" in every kind the save dialog offers that a program outside reads: the time of day is
// a time in each (dbfread, openpyxl, xmllint, the Paradox table through pxlib, the texts), never
// the zero day 30.12.1899; the date column keeps its date.
#include "InInvoiceWindowFixture.h"

#include "InInvoiceJournalWindowOps.h"
#include "ModalSteps.h"
#include "ParadoxTable.h"
#include "SaveTableGetColumnsUnit.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "zvDBGridControl.h"
#include "zvdbTableSaver.h"
#include "QStringPrinter.h"

#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Returns the program's trimmed output, or "refused: " with its error text when it does not start,
// runs over two minutes or exits with a code other than 0. A failure thus shows up as a mismatch
// in the comparison that follows, with the reason in it.
QString Reader(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("refused: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The system interpreter is preferred to whichever python3 comes first in PATH, which may lack the
// modules the scripts import.
QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// The time and date columns of the first record, as each outside reader gives them.
const char *const kDbf = "import sys, dbfread\n"
                         "t = dbfread.DBF(sys.argv[1])\n"
                         "r = next(iter(t))\n"
                         "f = {x.name: x for x in t.fields}\n"
                         "print(f['VREMJA'].type, r['VREMJA'], r['DATA'])\n";
const char *const kXlsx = "import sys, openpyxl\n"
                          "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                          "h = [c.value for c in ws[1]]\n"
                          "t = ws.cell(2, h.index('Время') + 1)\n"
                          "d = ws.cell(2, h.index('Дата') + 1)\n"
                          "print(type(t.value).__name__, t.value, t.number_format, d.value.date())\n";

} // namespace

using incoming_JournalTimes = InInvoiceWindowTest;

TEST_F(incoming_JournalTimes, EveryKindKeepsTheTimeOfDay)
{
    const qint64 id = Id("insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, "
                         "id_db_users) values (5, :d, '09:15:00', :s, :o, :r, 7) returning id",
                         {Variant::fromDateTime(Today()), S1, P1, R01});
    Row(id, G1, 2, 10, 10, Lot(G1));
    journal::Register();
    QWidget *f = journal::New();
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    // Exactly one invoice is listed, so the first record of every saved file is this one.
    ASSERT_EQ(journal::Numbers(f), QList<int>{5});
    // The window may hold several grids; the first visible one with a dataset is taken, and its
    // own saver supplies the menu item.
    TzvDBGrid *grid = nullptr;
    for (TzvDBGrid *g : f->findChildren<TzvDBGrid *>())
        if (g->isVisible() && g->DataSource() && g->DataSource()->DataSet() && !grid)
            grid = g;
    ASSERT_NE(grid, nullptr);
    QAction *item = nullptr;
    for (QAction *a : grid->TableSaver()->MenuItems())
        if (!item && a->objectName() == QStringLiteral("TableSaverItem"))
            item = a;
    ASSERT_NE(item, nullptr);

    // How a saved file is read back; several kinds of the dialog share one reader.
    enum class Read { Dbf, Xlsx, Xml, Paradox, Text };
    struct Case
    {
        const char *kind;
        int filter; // the save dialog's kind
        const char *file;
        Read read;
        const char *expected;
    };
    // Each expected text is the reader's whole output. For dBase it is the field type, the time
    // and the date: type C means the time is kept as characters. The plain texts give the time
    // alone. File names differ between kinds, so a file left by an earlier one cannot pass the
    // existence check.
    const Case cases[] = {
        {"Paradox", 2, "j.db", Read::Paradox, "ftTime 09:15:00 10.03.2024"},
        {"dBase", 3, "j3.dbf", Read::Dbf, "C 09:15:00 2024-03-10"},
        {"FoxPro", 4, "j4.dbf", Read::Dbf, "C 09:15:00 2024-03-10"},
        {"TDBF", 5, "j5.dbf", Read::Dbf, "C 09:15:00 2024-03-10"},
        {"text", 6, "j.txt", Read::Text, "09:15:00"},
        {"workbook", 8, "j.xlsx", Read::Xlsx, "time 09:15:00 hh:mm:ss 2024-03-10"},
        {"CSV", 10, "j.csv", Read::Text, "09:15:00"},
        {"XML packet", 11, "j.xml", Read::Xml, "time 09:15:00000"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        // The file name and kind are queued before the action is triggered, because the save asks
        // for them while trigger() is still running.
        FPort->PushAnswer(UiAnswer{1, 0, 0, file, c.filter});
        // Set up before trigger() for the same reason: the modal dialog holds that call until
        // something presses its button.
        OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
            d->CheckShowResult->setChecked(false);
            d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
        });
        item->trigger();
        // Stops here when no file was written, with the last message shown to the user as the
        // explanation; the readers could only report a missing file.
        ASSERT_TRUE(QFile::exists(file)) << (FPort->Records(UiRecord::Message).isEmpty()
                                                 ? std::string()
                                                 : FPort->Records(UiRecord::Message).constLast().Text.toStdString());
        QString got;
        switch (c.read) {
        case Read::Dbf:
            got = Reader(Python(), {QStringLiteral("-c"), QString::fromLatin1(kDbf), file});
            break;
        case Read::Xlsx:
            // This script holds Cyrillic column titles, so it is decoded as UTF-8; the dBase one
            // is plain ASCII.
            got = Reader(Python(), {QStringLiteral("-c"), QString::fromUtf8(kXlsx), file});
            break;
        case Read::Xml:
            // With --noout a well-formed file prints nothing, so empty output is the pass and a
            // parse error arrives as "refused: ".
            EXPECT_EQ(Reader(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}), QString());
            // Joins the type declared for the field with the value in the first row, since XPath
            // turns a set of nodes into the text of its first one.
            got = Reader(QStringLiteral("xmllint"), {QStringLiteral("--xpath"),
                                                     QStringLiteral("concat(//FIELD[@attrname='Время']/@fieldtype, ' ', //ROW/@Время)"),
                                                     file});
            break;
        case Read::Paradox: {
            MemDataSet m;
            ParadoxTable::ReadFile(file, m);
            ASSERT_EQ(m.RecordCount(), 1);
            m.First();
            const Field *t = m.FieldByName(QStringLiteral("Время"));
            // Put together in the order the case expects: "ftTime", then "09:15:00", then
            // "10.03.2024".
            got = DataTypeName(t->DataType()) + u' ' + FormatDateTime(QStringLiteral("hh:nn:ss"), t->AsDateTime()) + u' '
                  + DateToStr(m.FieldByName(QStringLiteral("Дата"))->AsDateTime());
            break;
        }
        case Read::Text: {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(in.readAll());
            // Kind 6 is separated by tabs; the other kind read as text, 10, by semicolons.
            const QString sep = c.filter == 6 ? QStringLiteral("\t") : QStringLiteral(";");
            const QStringList lines = text.split(QStringLiteral("\r\n"));
            // The column is found by its title in the header line. Should the title or the row be
            // missing, value() gives an empty string, and the comparison fails without an index
            // out of range.
            const int at = int(lines.value(0).split(sep).indexOf(QStringLiteral("Время")));
            got = lines.value(1).split(sep).value(at);
            break;
        }
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << got.toStdString();
        EXPECT_FALSE(got.contains(QStringLiteral("1899")));
    }
}
