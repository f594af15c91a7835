// vexctl: the developer's tool for local databases.
#include "Exceptions.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const char *kHelp =
    "Использование: vexctl КОМАНДА\n"
    "\n"
    "Команды:\n"
    "  db create ФАЙЛ   создать новую базу данных из схемы программы (встроенный Firebird);\n"
    "                   недостающие папки создаются, существующий файл не трогается\n"
    "  --help           эта справка\n";

void out(const QString &s) { std::fputs(s.toUtf8().constData(), stdout); }
void err(const QString &s) { std::fputs(s.toUtf8().constData(), stderr); }

int dbCreate(const QString &file)
{
    QFileInfo fi(file);
    QString path = fi.absoluteFilePath();
    if (fi.exists()) {
        err(QStringLiteral("Файл уже существует, база не создана: %1\n").arg(path));
        return 1;
    }
    if (!QDir().mkpath(fi.absolutePath())) {
        err(QStringLiteral("Не удалось создать папку %1\n").arg(fi.absolutePath()));
        return 1;
    }
    try {
        schema::CreateDatabase(path);
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось создать базу %1: %2\n").arg(path, e.message()));
        return 1;
    }
    out(path + QLatin1Char('\n'));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
        || args[0] == QLatin1String("help")) {
        out(QString::fromUtf8(kHelp));
        return args.isEmpty() ? 1 : 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("db") && args[1] == QLatin1String("create"))
        return dbCreate(args[2]);
    err(QStringLiteral("Неизвестная команда: %1\n\n").arg(args.join(QLatin1Char(' '))));
    err(QString::fromUtf8(kHelp));
    return 1;
}
