/*
 * Holds the tool bar as one ordered list of action names and separators and carries it between the
 * catalogue, the user's edits and the settings. A fresh layout starts from the catalogue's default
 * bar, and Load either replaces it with the stored list or falls back to that default. Names from
 * outside pass through known() in SetItems and Insert, so Move, RemoveAt and Save can work on the
 * list without checking names again.
 */
#include "ToolbarLayout.h"

#include "ActionCatalogue.h"
#include "CustomIniFile.h"

using namespace Qt::StringLiterals;

const QString TToolbarLayout::Separator = u"-"_s;
const QString TToolbarLayout::NoCategory = u"(Без категории)"_s;
const QString TToolbarLayout::Section = u"TMainVexlagerForm"_s;

namespace {
const QString kItems = u"ToolbarItems"_s;
const QString kCaptions = u"ToolbarCaptions"_s;
const QString kLargeIcons = u"LargeIcons"_s;
const QString kShowHints = u"ShowHints"_s;
const QString kShowShortCuts = u"ShowShortCuts"_s;

bool known(const QString &name) { return name == TToolbarLayout::Separator || FindCatalogueAction(name); }
} // namespace

QStringList TToolbarLayout::DefaultItems()
{
    QStringList items;
    // Places are counted up from 0 and the first number without a row ends the bar: rows at 0, 1
    // and 3 give two actions, and the third is left out. When two rows share a place, the later
    // one in the catalogue wins.
    for (int place = 0;; ++place) {
        const CatalogueRow *found = nullptr;
        for (const CatalogueRow *row : CatalogueActions())
            if (row->ToolbarPlace == place)
                found = row;
        if (!found)
            return items;
        if (found->SeparatorBefore)
            items << Separator;
        items << found->Name;
    }
}

TToolbarLayout::TToolbarLayout() : FItems(DefaultItems()) {}

void TToolbarLayout::SetItems(const QStringList &Items)
{
    FItems.clear();
    for (const QString &name : Items)
        if (known(name))
            FItems << name;
}

bool TToolbarLayout::Insert(int Place, const QString &NameOrSeparator)
{
    if (!known(NameOrSeparator))
        return false;
    FItems.insert(qBound(0, Place, int(FItems.size())), NameOrSeparator);
    return true;
}

void TToolbarLayout::Move(int From, int To)
{
    if (From < 0 || From >= FItems.size())
        return;
    const QString item = FItems.takeAt(From);
    // Taking the item out shifts everything behind it one place left. In A B C D, moving 1 to 3
    // leaves A C D, so To becomes 2 and the result is A C B D: B lands before D, which stood at 3.
    if (To > From)
        --To;
    FItems.insert(qBound(0, To, int(FItems.size())), item);
}

void TToolbarLayout::RemoveAt(int Place)
{
    if (Place >= 0 && Place < FItems.size())
        FItems.removeAt(Place);
}

void TToolbarLayout::Load(CustomIniFile &Ini)
{
    // A stored but empty value is a bar the user emptied and stays empty; only a missing key
    // brings the default back. Splitting an empty text would give one empty name, hence the
    // separate case.
    if (Ini.ValueExists(Section, kItems)) {
        const QString text = Ini.ReadString(Section, kItems, QString());
        SetItems(text.isEmpty() ? QStringList() : text.split(u','));
    } else {
        FItems = DefaultItems();
    }
    ShowCaptions = Ini.ReadBool(Section, kCaptions, false);
    LargeIcons = Ini.ReadBool(Section, kLargeIcons, false);
    ShowHints = Ini.ReadBool(Section, kShowHints, true);
    ShowShortCuts = Ini.ReadBool(Section, kShowShortCuts, false);
}

void TToolbarLayout::Save(CustomIniFile &Ini) const
{
    Ini.WriteString(Section, kItems, FItems.join(u','));
    Ini.WriteBool(Section, kCaptions, ShowCaptions);
    Ini.WriteBool(Section, kLargeIcons, LargeIcons);
    Ini.WriteBool(Section, kShowHints, ShowHints);
    Ini.WriteBool(Section, kShowShortCuts, ShowShortCuts);
    Ini.UpdateFile();
}

std::vector<TToolbarLayout::Category> TToolbarLayout::Categories(const std::function<bool(const QString &)> &Shown)
{
    std::vector<Category> out;
    // Gathered apart from the others so that it can go last, wherever its actions stand in the
    // catalogue.
    Category none{NoCategory, {}};
    for (const CatalogueRow *row : CatalogueActions()) {
        if (Shown && !Shown(row->Name))
            continue;
        if (row->Category.isEmpty()) {
            none.Actions << row->Name;
            continue;
        }
        auto it = std::find_if(out.begin(), out.end(), [row](const Category &c) { return c.Name == row->Category; });
        if (it == out.end())
            out.push_back(Category{row->Category, {row->Name}});
        else
            it->Actions << row->Name;
    }
    if (!none.Actions.isEmpty())
        out.push_back(none);
    return out;
}
