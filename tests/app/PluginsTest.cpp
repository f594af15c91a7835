// The program's heavy parts (the embedded browser over Qt WebEngine, the sound player over Qt
// Multimedia, the chart windows over Qt Charts) are plugins beside it, loaded when first used:
// neither the program nor vexctl links them, and nothing loads them at start-up.
#include "ChartTable.h"
#include "InterfaceGraphUnit.h"
#include "InterfaceNavigateUnit.h"
#include "KnownForms.h"
#include "MediaSoundPort.h"
#include "MemDataSet.h"
#include "LogFileUnit.h"
#include "PrivateProgramFolder.h"
#include "ProgramPlugins.h"
#include "StartupLines.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <curl/curl.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The libraries the browser and the sound need, and what they pull in.
const QRegularExpression kHeavy(u"WebEngine|Quick|Qml|Multimedia|libpulse"_s);

QString outputOf(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The heavy libraries a file needs: named in its dynamic section, and loaded with it.
QStringList heavyLibraries(const QString &file, QString &dynamic, QString &loaded)
{
    dynamic = outputOf(u"readelf"_s, {u"-d"_s, file});
    loaded = outputOf(u"ldd"_s, {file});
    QStringList found;
    for (const QString &text : {dynamic, loaded})
        for (const QString &line : text.split(u'\n'))
            if (line.contains(kHeavy) && (line.contains(u"NEEDED"_s) || line.contains(u"=>"_s)))
                found << line.trimmed();
    return found;
}

// The libraries loaded in this process whose names match.
QStringList librariesMapped(const QRegularExpression &names)
{
    QFile f(u"/proc/self/maps"_s);
    if (!f.open(QIODevice::ReadOnly))
        return {u"/proc/self/maps unreadable"_s};
    QStringList found;
    for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(u'\n'))
        if (line.contains(names)) {
            const QString lib = line.section(u' ', -1);
            if (!found.contains(lib))
                found << lib;
        }
    return found;
}

// The heavy libraries loaded in this process.
QStringList heavyLibrariesMapped() { return librariesMapped(kHeavy); }

bool anyLibraryContains(const QStringList &list, const QString &part)
{
    return std::any_of(list.begin(), list.end(), [&](const QString &s) { return s.contains(part); });
}

} // namespace

TEST(app, ProgramAndVexctlLinkNoBrowserQmlOrSoundLibrary)
{
    for (const char *name : {"vexlager", "vexctl"}) {
        QString dynamic, loaded;
        const QStringList heavy = heavyLibraries(vex::test::BinaryDir(u"/bin/"_s + QLatin1String(name)), dynamic, loaded);
        ASSERT_TRUE(dynamic.contains(u"NEEDED"_s)) << name << ": no dynamic section read";
        ASSERT_TRUE(loaded.contains(u"libQt6Core"_s)) << name << ": ldd listed nothing";
        EXPECT_TRUE(heavy.isEmpty()) << name << " links:\n" << heavy.join(u'\n').toStdString();
    }
    // The same look finds them in the plugins that hold them.
    const struct {
        const char *file, *library;
    } plugins[] = {{"libvexlager_web.so", "libQt6WebEngineWidgets"}, {"libvexlager_sound.so", "libQt6Multimedia"}};
    for (const auto &p : plugins) {
        QString dynamic, loaded;
        const QStringList heavy = heavyLibraries(vex::test::BinaryDir(u"/bin/"_s + QLatin1String(p.file)), dynamic, loaded);
        EXPECT_TRUE(anyLibraryContains(heavy, QLatin1String(p.library))) << p.file << ":\n" << dynamic.toStdString();
    }
}

TEST(app, BrowserAndSoundLoadWhenFirstUsed)
{
    UsePrivateProgramFolder();
    for (const StartupLine &line : kStartup)
        line.call();
    const auto port = InstallMediaSoundPort();
    EXPECT_TRUE(heavyLibrariesMapped().isEmpty()) << "loaded at start-up:\n" << heavyLibrariesMapped().join(u'\n').toStdString();

    // The browser window opens by its class name, as the main window's action opens it.
    QWidget *w = CreateKnownForm(u"TMyWebBrowserForm"_s, nullptr, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), u"MyWebBrowserForm"_s);
    EXPECT_STREQ(w->metaObject()->className(), "TMyWebBrowserForm");
    EXPECT_NE(dynamic_cast<IInterfaceNavigate *>(w), nullptr);
    ASSERT_NE(w->findChild<QWidget *>(u"WebBrowser1"_s), nullptr);
    EXPECT_TRUE(anyLibraryContains(heavyLibrariesMapped(), u"libQt6WebEngineCore"_s)) << heavyLibrariesMapped().join(u'\n').toStdString();
    EXPECT_FALSE(anyLibraryContains(heavyLibrariesMapped(), u"libQt6Multimedia"_s));
    EXPECT_FALSE(port->PlayerLoaded());
    delete w;

    // The first sound loads the player: a second of silence, its length known.
    QTemporaryDir d;
    const QString wav = d.filePath(u"one.wav"_s);
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const quint32 rate = 8000, data = rate * 2;
        auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char *>(&v), 4); };
        auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char *>(&v), 2); };
        f.write("RIFF");
        u32(36 + data);
        f.write("WAVEfmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        f.write("data");
        u32(data);
        f.write(QByteArray(int(data), '\0'));
    }
    ASSERT_TRUE(port->Load(wav, 5000)) << port->ErrorString().toStdString();
    EXPECT_TRUE(port->PlayerLoaded());
    EXPECT_NEAR(double(port->Duration()), 1000.0, 50.0);
    EXPECT_TRUE(anyLibraryContains(heavyLibrariesMapped(), u"libQt6Multimedia"_s));
}

TEST(app, ChartWindowsLoadWhenFirstUsed)
{
    const QRegularExpression charts(u"libQt6Charts"_s);
    for (const char *name : {"vexlager", "vexctl"}) {
        const QString dynamic = outputOf(u"readelf"_s, {u"-d"_s, vex::test::BinaryDir(u"/bin/"_s + QLatin1String(name))});
        ASSERT_TRUE(dynamic.contains(u"NEEDED"_s)) << name << ": no dynamic section read";
        EXPECT_FALSE(dynamic.contains(charts)) << name << " links Qt Charts:\n" << dynamic.toStdString();
    }
    EXPECT_TRUE(outputOf(u"readelf"_s, {u"-d"_s, vex::test::BinaryDir(u"/bin/libvexlager_charts.so"_s)}).contains(charts));

    UsePrivateProgramFolder();
    for (const StartupLine &line : kStartup)
        line.call();
    EXPECT_TRUE(librariesMapped(charts).isEmpty()) << "loaded at start-up:\n" << librariesMapped(charts).join(u'\n').toStdString();

    // The bar chart opens by its class name as the reports open it, and draws the table a caller fills.
    QPointer<QWidget> w = CreateKnownForm(u"THorBarGraphForm"_s, nullptr, true);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), "THorBarGraphForm");
    IInterfaceGraph *g = GetIInterfaceGraph(w);
    ASSERT_NE(g, nullptr);
    g->SetTitle(u"Суммарная ведомость поступлений"_s);
    EXPECT_EQ(g->Title(), u"Суммарная ведомость поступлений"_s);
    MemDataSet src;
    src.GetFieldDefs().Add(u"ID"_s, ftLargeint);
    src.GetFieldDefs().Add(u"NAME"_s, ftString, 100);
    src.GetFieldDefs().Add(u"SUMMARY_SUP"_s, ftCurrency);
    src.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        src.Append();
        src.FieldByName(u"ID"_s)->SetAsLargeInt(100 + i);
        src.FieldByName(u"NAME"_s)->SetAsString(u"Поставщик %1"_s.arg(i + 1));
        src.FieldByName(u"SUMMARY_SUP"_s)->SetAsCurrency(Currency::fromDouble(1000 - i * 10));
        src.Post();
    }
    src.First();
    FillBarChartTable({&src, u"SUMMARY_SUP"_s}, *g->Table());
    EXPECT_EQ(g->Table()->RecordCount(), 3);
    g->BindSeries({TChartKind::HorBar, QString(), u"NAME"_s, u"SUMMARY"_s, u"ID"_s});
    g->ShowChart();
    const auto views = w->findChildren<QWidget *>();
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](QWidget *v) { return v->inherits("QChartView"); }));
    EXPECT_TRUE(anyLibraryContains(librariesMapped(charts), u"libQt6Charts"_s));
    delete w;

    // The other chart windows come from the same plugin.
    for (const char *cls : {"TGraphForm", "TPieGraphForm", "TLineGraphForm"}) {
        QPointer<QWidget> f = CreateKnownForm(QLatin1String(cls), nullptr, true);
        ASSERT_NE(f, nullptr) << cls;
        EXPECT_STREQ(f->metaObject()->className(), cls);
        EXPECT_NE(GetIInterfaceGraph(f), nullptr) << cls;
        delete f;
    }
}

// libcurl (HTTP, mail, FTP, the marking service) and pxlib (Paradox tables) are opened by the
// program on first use: neither the program nor vexctl links them, and start-up loads neither.
TEST(app, TransferAndParadoxLibrariesLoadWhenFirstUsed)
{
    const QRegularExpression opened(u"libcurl|libpx"_s);
    for (const char *name : {"vexlager", "vexctl"}) {
        const QString dynamic = outputOf(u"readelf"_s, {u"-d"_s, vex::test::BinaryDir(u"/bin/"_s + QLatin1String(name))});
        ASSERT_TRUE(dynamic.contains(u"NEEDED"_s)) << name << ": no dynamic section read";
        EXPECT_FALSE(dynamic.contains(opened)) << name << " links:\n" << dynamic.toStdString();
    }
    UsePrivateProgramFolder();
    for (const StartupLine &line : kStartup)
        line.call();
    EXPECT_TRUE(librariesMapped(opened).isEmpty()) << "loaded at start-up:\n" << librariesMapped(opened).join(u'\n').toStdString();

    // The first handle opens libcurl, which works as linked.
    CURL *curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 2000L), CURLE_OK);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_COULDNT_CONNECT);
    EXPECT_STREQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
    curl_easy_cleanup(curl);
    EXPECT_TRUE(anyLibraryContains(librariesMapped(opened), u"libcurl"_s));
}

TEST(app, PluginSearchIgnoresRelativeFoldersAndGoesOnPastAFileThatDoesNotLoad)
{
    UsePrivateProgramFolder();
    QTemporaryDir bad;
    ASSERT_TRUE(bad.isValid());
    {
        QFile f(bad.filePath(u"libvexlager_charts.so"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library at all");
    }
    const QByteArray before = qgetenv("VEX_PLUGIN_PATH");
    qputenv("VEX_PLUGIN_PATH", "plugins:./lib:" + QFile::encodeName(bad.path()));
    const QStringList dirs = ProgramPluginDirs();
    // The relative entries are dropped; the absolute one comes first, the program's folder last.
    ASSERT_GE(dirs.size(), 2);
    EXPECT_EQ(dirs.first(), QDir::cleanPath(bad.path()));
    for (const QString &d : dirs)
        EXPECT_FALSE(QDir::isRelativePath(d)) << d.toStdString();
    EXPECT_EQ(dirs.last(), QDir::cleanPath(QCoreApplication::applicationDirPath()));

    // The broken file is noted in the log and the program's own plugin loads.
    QString error;
    QObject *root = LoadProgramPlugin(u"vexlager_charts"_s, &error);
    EXPECT_NE(root, nullptr) << error.toStdString();
    QFile log(GetLogFilesDir() + u"Plugins.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(log.readAll().contains(QFile::encodeName(bad.filePath(u"libvexlager_charts.so"_s))));
    before.isNull() ? qunsetenv("VEX_PLUGIN_PATH") : qputenv("VEX_PLUGIN_PATH", before);
}
