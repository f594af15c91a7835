#include "ActionCatalogue.h"

#include <QHash>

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
    if (Path.size() != 1)
        return {};
    if (TopMenu == u"Отчеты"_s && Path.first() == u"Аналитика"_s)
        return u"Аналитические отчеты"_s;
    if (TopMenu == u"Окна"_s && Path.first() == u"Настройка"_s)
        return u"Настройки..."_s;
    return {};
}

