/*
 * Cleans a configured script name and rejects one that would lead outside the places where scripts
 * are looked up.
 */
#include "PriceScripts.h"

#include "Exceptions.h"

#include <QDir>
#include <QRegularExpression>

QString PriceScriptNameFromSetting(const QString &ConfiguredName)
{
    const QString name = ConfiguredName.trimmed();
    // The length test keeps a lone quote character from counting as a pair.
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\''))
        && name.back() == name.front())
        return name.mid(1, name.size() - 2);
    return name;
}

void CheckPriceScriptName(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Matches ".." only as a whole path part, so "a..b" passes and "a/../b" doesn't.
    static const QRegularExpression parent(QStringLiteral("(^|[\\\\/])\\.\\.([\\\\/]|$)"));
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch()
        || parent.match(name).hasMatch())
        throw Exception(QStringLiteral("Недопустимое имя скрипта: ") + name
                        + QStringLiteral(". Скрипт указывается именем в хранилище или в папках скриптов."));
}
