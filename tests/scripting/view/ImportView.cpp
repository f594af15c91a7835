// A window for a person to look at: the client dataset that the import script builds from a
// supplier's file, shown in the program's data grid. Run under a display (xvfb-run) with
// the script, the supplier file and a picture to save:
//   script_import_view import_summary.pas supplier.txt shot.png
#include "DataSource.h"
#include "EngineLibrary.h"
#include "FormatSettings.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ScriptRegistry.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: script_import_view <script> <supplier file> <picture>\n");
        return 2;
    }
    FormatSettings fs = RussianFormatSettings();
    SetProcessFormatSettings(fs);
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    // the script works in the supplier file's folder; its dataset stays for the window
    QString text = QString::fromUtf8(f.readAll()).replace(QStringLiteral("Goods.Free;"), QString());
    const QFileInfo supplier(QString::fromLocal8Bit(argv[2]));
    QDir::setCurrent(supplier.absolutePath());
    if (supplier.fileName() != QLatin1String("supplier.txt")) {
        QFile::remove(QStringLiteral("supplier.txt"));
        QFile::copy(supplier.fileName(), QStringLiteral("supplier.txt"));
    }

    RegisterEngineLibrary();
    TMyFastScript host;
    host.SetText(text);
    if (!host.Compile()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.GetErrorString()));
        return 1;
    }
    host.Execute();
    auto *goods = dynamic_cast<ScriptDataSet *>(ScriptValueToObject(host.GetVariable(QStringLiteral("Goods"))));
    if (!goods)
        return 1;
    goods->Data().First();

    DataSource source(nullptr, &goods->Data());
    TzvDBGrid grid;
    grid.setWindowTitle(QStringLiteral("Товары из файла поставщика"));
    grid.SetDataSource(&source);
    grid.resize(560, 360);
    grid.show();
    grid.resizeColumnsToContents();
    QTimer::singleShot(500, [&] {
        grid.grab().save(picture);
        app.quit();
    });
    return app.exec();
}
