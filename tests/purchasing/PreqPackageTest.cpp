// The package of customer requests: export into the export folder with its stamp, and the
// checks of the import.
#include "PreqIncomeFixture.h"

#include "PreqPackage.h"
#include "Exceptions.h"
#include "UnwritableFolder.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QFile>
#include <unistd.h>

namespace {

// The clock stands still, so two exports in a row ask for the same file name.
QDateTime PackageMoment() { return QDateTime(QDate(2024, 3, 10), QTime(14, 7, 9)); }

// The three packets of a package, by entry name.
std::map<QString, QByteArray> PackageEntries(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QBuffer buf;
    buf.setData(f.readAll());
    buf.open(QIODevice::ReadOnly);
    TZipStreams streams;
    UnzipStreamNames(QString(), &buf, streams);
    // The map sorts by name and loses the order in the archive, so a test of the order has to list
    // the file itself.
    std::map<QString, QByteArray> out;
    for (const auto &s : streams)
        out[s->FileName] = s->Data;
    return out;
}

QStringList PacketColumn(const QByteArray &packet, const QString &field)
{
    MemDataSet ds;
    ds.LoadFromBytes(packet);
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field)->AsString();
    return out;
}

} // namespace

class PreqPackageTest : public PreqIncomeTest
{
protected:
    // This only names a folder in the test's temporary directory; tests that export straight away
    // rely on ExportPreqs to create it.
    QString Folder() const { return FilePath(QStringLiteral("export")); }
    qint64 Stamped() { return Value(QStringLiteral("select count(*) from in_preq where date_export is not null")).toInt64(); }
};

// P2 is stamped beforehand and must be left out; P1 and P3 are packed, P3 even without rows.
// Stamping has to follow the packed requests and not merely an empty date_export: the request
// added in the callback is unstamped too, and marking it would keep it out of the next package.
TEST_F(PreqPackageTest, ExportPacksTheNewRequestsAndStampsThem)
{
    Exec(QStringLiteral("update in_preq set date_export = '2024-03-01' where id = :id"), {P2});
    qint64 late = 0;
    // Another workstation adds a request while the package is being made.
    const QString file = ExportPreqs(db(), Folder(), [&] {
        late = uib::UIBExecSQL(QStringLiteral("insert into in_preq (id_orgs, date_doc) values (:o, '2024-03-10') returning id"),
                               {C1}, Other()).toInt64();
        return PackageMoment();
    });
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("exportpreq10_03_2024_14_07_09.zip"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(Folder()).absolutePath());

    QProcess unzip;
    // unzip -Z1 prints the bare entry names in archive order, one a line, independently of the
    // program's own reader. The command must be installed, or the wait fails and the test stops
    // here.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file});
    ASSERT_TRUE(unzip.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({QStringLiteral("preq.cds"), QStringLiteral("preqrows.cds"), QStringLiteral("preqai.cds")}));

    auto entries = PackageEntries(file);
    EXPECT_EQ(PacketColumn(entries[QStringLiteral("preq.cds")], QStringLiteral("ID")),
              QStringList({QString::number(P1), QString::number(P3)}));
    EXPECT_EQ(PacketColumn(entries[QStringLiteral("preqrows.cds")], QStringLiteral("NAME")),
              QStringList({QStringLiteral("Аспирин"), QStringLiteral("Аспирин")}));
    // value(0) gives an empty string for an empty list, so a lost row shows as a failed comparison
    // and not as an access out of range.
    EXPECT_EQ(PacketColumn(entries[QStringLiteral("preqrows.cds")], QStringLiteral("NAME_PRODUCER")).value(0), QStringLiteral("Завод"));
    EXPECT_EQ(PacketColumn(entries[QStringLiteral("preqrows.cds")], QStringLiteral("NAME_COUNTRY")).value(0), QStringLiteral("Индия"));
    EXPECT_EQ(PacketColumn(entries[QStringLiteral("preqai.cds")], QStringLiteral("FVALUE")), QStringList({QStringLiteral("Иван")}));

    EXPECT_EQ(Rows(QStringLiteral("select id from in_preq where date_export is null")), QStringList({QString::number(late)}))
        << "the late request is neither packed nor stamped";
    EXPECT_EQ(ImportPreqs(file), 2);
}

TEST_F(PreqPackageTest, EmptyExportsAndSameSecond)
{
    // The first export stamps all three requests, so the second finds none and still has to write
    // a package. It takes the name of the next second, 10 instead of 09, rather than replace the
    // first.
    const QString first = ExportPreqs(db(), Folder(), PackageMoment);
    const QString second = ExportPreqs(db(), Folder(), PackageMoment);
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("exportpreq10_03_2024_14_07_10.zip")) << "the first is kept";
    EXPECT_TRUE(QFileInfo::exists(first));
    auto entries = PackageEntries(second);
    ASSERT_EQ(entries.size(), 3u);
    for (const auto &e : entries) {
        SCOPED_TRACE(e.first.toStdString());
        MemDataSet ds;
        ds.LoadFromBytes(e.second);
        EXPECT_EQ(ds.RecordCount(), 0);
        // An empty packet must still carry its field definitions, so that a reader finds the
        // columns.
        EXPECT_GT(ds.FieldCount(), 0);
    }
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 2) << "no temporary left";
}

TEST_F(PreqPackageTest, FailedExportStampsNothing)
{
    try {
        ExportPreqs(db(), QStringLiteral("  "), PackageMoment);
        ADD_FAILURE() << "no folder accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Экспорт невозможен, потому что в настройках программы не указан каталог экспорта"));
    }
    EXPECT_EQ(Stamped(), 0);

    // A folder name taken by a file, and a folder that cannot be written (for root too).
    QFile blocker(FilePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file already holds this name, so no folder can be made there.
    EXPECT_ANY_THROW(ExportPreqs(db(), blocker.fileName(), PackageMoment));
    QDir().mkpath(Folder());
    // The callback returns an empty string when the export is refused and a complaint when it goes
    // through, so an empty result below means success.
    const QString wrong = WithUnwritableFolder(Folder(), [&] {
        try {
            ExportPreqs(db(), Folder(), PackageMoment);
        } catch (const Exception &) {
            return QString();
        }
        return QStringLiteral("the export into a folder that cannot be written was not refused");
    });
    EXPECT_TRUE(wrong.isEmpty()) << UnwritableFolderWay().toStdString() << ": " << wrong.toStdString();
    // A stamp without a package would drop the requests from the next export, so after all three
    // refusals none may be set.
    EXPECT_EQ(Stamped(), 0);
}

// The packets come from a real export, so the refusals below are due to the archive's entries and
// not to the data in them.
TEST_F(PreqPackageTest, ImportChecks)
{
    const QString file = ExportPreqs(db(), Folder(), PackageMoment);
    auto entries = PackageEntries(file);
    const qint64 before = Value(QStringLiteral("select count(*) from in_preq")).toInt64();
    auto write = [&](const QString &name, const std::vector<std::pair<QString, QByteArray>> &items) {
        QByteArray zip;
        for (const auto &i : items)
            ZipReplaceEntry(zip, i.first, i.second);
        // f is flushed and closed when it goes out of scope on return, before an import opens the
        // file.
        QFile f(FilePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zip);
        return f.fileName();
    };
    const QByteArray h = entries[QStringLiteral("preq.cds")], r = entries[QStringLiteral("preqrows.cds")],
                     a = entries[QStringLiteral("preqai.cds")];
    struct Case { const char *name; QString file; QString message; };
    // A packet counts only at the root of the archive: x/preq.cds is reported as missing headers.
    // The archive with ../x lacks its packets too, yet the message is about the name, so names
    // have to be checked before the packets are looked for.
    const Case cases[] = {
        {"missing file", FilePath(QStringLiteral("none.zip")),
         QStringLiteral("Файл ") + FilePath(QStringLiteral("none.zip")) + QStringLiteral(" не найден.")},
        {"no headers", write(QStringLiteral("a.zip"), {{QStringLiteral("preqrows.cds"), r}, {QStringLiteral("preqai.cds"), a}}),
         QStringLiteral("Не найден файл шапок заявок в архиве")},
        {"no values", write(QStringLiteral("b.zip"), {{QStringLiteral("preq.cds"), h}, {QStringLiteral("preqrows.cds"), r}}),
         QStringLiteral("Не найден файл дополнительных свойст заявок в архиве")},
        {"in a folder", write(QStringLiteral("c.zip"), {{QStringLiteral("x/preq.cds"), h}, {QStringLiteral("preqrows.cds"), r},
                                                       {QStringLiteral("preqai.cds"), a}}),
         QStringLiteral("Не найден файл шапок заявок в архиве")},
        {"leaves the folder", write(QStringLiteral("d.zip"), {{QStringLiteral("../x"), h}}),
         QStringLiteral("Недопустимое имя файла в архиве: ../x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImportPreqs(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Entry names are matched without regard to case.
    const QString capitals = write(QStringLiteral("e.zip"), {{QStringLiteral("PREQ.CDS"), h}, {QStringLiteral("PreqRows.cds"), r},
                                                            {QStringLiteral("preqai.CDS"), a}});
    EXPECT_EQ(ImportPreqs(capitals), 3) << "P1, P2, P3";
    // A package that unpacks to more than the limit is refused while it is unpacked.
    const qint64 whole = h.size() + r.size() + a.size();
    EXPECT_THROW(ImportPreqs(capitals, whole - 1), EZipTooLarge);
    EXPECT_EQ(ImportPreqs(capitals, whole), 3);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq")).toInt64(), before) << "the import stores nothing";
}
