#pragma once
// The main window's tool bar as the user arranged it: the ordered action names with "-" for a
// separator, the caption option of the bar and the options of the customise dialog, and the
// categories under which that dialog offers the catalogue's actions.
//
// Names select catalogue actions only: a name the catalogue does not know is skipped wherever a
// layout is set or read, and whether a placed action shows is still the rights gate's decision.
// The layout lives in the local settings, section "TMainVexlagerForm": "ToolbarItems" (names and
// "-" joined by ","), "ToolbarCaptions", "LargeIcons", "ShowHints", "ShowShortCuts". Without
// "ToolbarItems" the default bar of the catalogue stands.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CustomIniFile;

class TToolbarLayout
{
public:
    static const QString Separator;     // "-"
    static const QString NoCategory;    // "(Без категории)"
    static const QString Section;       // "TMainVexlagerForm"

    // The catalogue's default bar: its places in order, a separator where the row says so.
    static QStringList DefaultItems();

    TToolbarLayout();

    const QStringList &Items() const { return FItems; }
    // Takes the names in order; unknown names are skipped, separators kept.
    void SetItems(const QStringList &Items);
    // Puts an action or a separator at the place (clamped to the bar); false for an unknown name.
    bool Insert(int Place, const QString &NameOrSeparator);
    // Moves the item at From so that it stands at To (counted before the move is made).
    void Move(int From, int To);
    void RemoveAt(int Place);

    bool ShowCaptions = false; // captions beside the icons on the bar
    bool LargeIcons = false;
    bool ShowHints = true;
    bool ShowShortCuts = false;

    void Load(CustomIniFile &Ini);
    void Save(CustomIniFile &Ini) const;

    struct Category
    {
        QString Name;
        QStringList Actions;
    };
    // Every category in catalogue order with the actions the predicate lets through (those the
    // gate shows); the actions without category come last under NoCategory. Empty categories are
    // left out.
    static std::vector<Category> Categories(const std::function<bool(const QString &)> &Shown);

private:
    QStringList FItems;
};
