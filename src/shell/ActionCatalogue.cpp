/*
 * Looks up rows of the menu catalogue and registers the rights keys they carry as policies. One
 * name may stand on several rows: CatalogueActions and FindCatalogueAction take the first,
 * CatalogueRowsOf takes them all. The pointers returned refer to the catalogue's own rows, so
 * callers must not delete them.
 */
#include "ActionCatalogue.h"

#include "FBUserProgram.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;


std::vector<const CatalogueRow *> CatalogueActions()
{
    std::vector<const CatalogueRow *> result;
    QHash<QString, bool> seen;
    for (const CatalogueRow &row : CatalogueRows()) {
        if (seen.contains(row.Name))
            continue;
        seen.insert(row.Name, true);
        result.push_back(&row);
    }
    return result;
}

const CatalogueRow *FindCatalogueAction(const QString &Name)
{
    for (const CatalogueRow &row : CatalogueRows())
        if (row.Name == Name)
            return &row;
    return nullptr;
}

std::vector<const CatalogueRow *> CatalogueRowsOf(const QString &Name)
{
    std::vector<const CatalogueRow *> result;
    for (const CatalogueRow &row : CatalogueRows())
        if (row.Name == Name)
            result.push_back(&row);
    return result;
}

QString SubmenuHint(const QString &TopMenu, const QStringList &Path)
{
    // Only a submenu directly under a top menu can have a hint; deeper or empty paths give an
    // empty string.
    if (Path.size() != 1)
        return {};
    if (TopMenu == u"Отчеты"_s && Path.first() == u"Аналитика"_s)
        return u"Аналитические отчеты"_s;
    if (TopMenu == u"Окна"_s && Path.first() == u"Настройка"_s)
        return u"Настройки..."_s;
    return {};
}


QString MenuRightsKey(const QString &TopMenu)
{
    static const QHash<QString, QString> keys = {
        {u"Операции"_s, u"OPER"_s},         {u"Справочники"_s, u"REF"_s},
        {u"Реестры"_s, u"JOURNAL"_s},       {u"Отчеты"_s, u"REPORTS"_s},
        {u"Маркировка"_s, u"МАРКИРОВКА"_s},
        {u"Взаиморасчеты"_s, u"MONEYS"_s},  {u"Интеграции"_s, u"INTEGRATION"_s},
        {u"Дв.учет"_s, u"ACCOUNTS"_s},
    };
    // A menu outside the table, such as "Окна", gives an empty key.
    return keys.value(TopMenu);
}

void RegisterCataloguePolicies()
{
    QSet<QString> known;
    for (const TPolicyRecord &r : PolicyRegistry())
        known.insert(r.name);
    for (const CatalogueRow *row : CatalogueActions()) {
        if (row->Rights.Kind != RightsKind::Policy || known.contains(row->Rights.Key.toUpper()))
            continue;
        const QString caption = QString(row->Caption).remove(QLatin1Char('&')).trimmed();
        QStringList place{row->TopMenu};
        place << row->Path << caption;
        // Empty parts are dropped so that the join leaves no stray arrow: "Операции", no path and
        // "&Журнал" give "Операции → Журнал".
        place.removeAll(QString());
        RegisterPolicy(row->Rights.Key, caption, QStringLiteral("Доступ к пункту меню \"") + place.join(QStringLiteral(" → ")) + QLatin1Char('"'),
                       true, true, 0);
        // Remembering the key lets items that share it register one policy, described by the first
        // of them.
        known.insert(row->Rights.Key.toUpper());
    }
}
