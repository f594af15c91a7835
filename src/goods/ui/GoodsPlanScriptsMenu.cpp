/*
 * Fills a button's drop-down menu with scripts from the settings and passes the chosen item to the
 * owner's callback. Fill builds the items and restores the remembered default; clicks on an item
 * and on the button with a default both end in clicked, which moves the default. SaveDefault
 * stores it for the next window.
 */
#include "GoodsPlanScriptsMenu.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "MyDBIniFile.h"
#include "OrgsListScripts.h"
#include "zvControls.h"

#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace {

// metaObject() is virtual, so the name is right only while the window is still of its final class;
// in a base constructor or destructor it would name another section.
QString sectionOf(QWidget *w) { return QString::fromLatin1(w->metaObject()->className()); }

} // namespace

TGoodsPlanScriptsMenu::TGoodsPlanScriptsMenu(QWidget *Window, const QString &Section, std::function<void(QAction *)> Run,
                                             const QString &IndexKey, const QString &MenuName, const QString &Caption)
    : QObject(Window), FWindow(Window), FSection(Section), FIndexKey(IndexKey), FRun(std::move(Run))
{
    BtnScripts = new QToolButton(Window);
    BtnScripts->setObjectName(QStringLiteral("BtnScripts"));
    BtnScripts->setText(Caption);
    PMScripts = new QMenu(BtnScripts);
    PMScripts->setObjectName(MenuName);
    BtnScripts->setMenu(PMScripts);
    BtnScripts->setPopupMode(QToolButton::MenuButtonPopup);
    BtnScripts->setEnabled(false);
    connect(BtnScripts, &QToolButton::clicked, this, [this] {
        if (QAction *d = PMScripts->defaultAction())
            clicked(d);
        else
            ClickDropdownBtn(BtnScripts);
    });
}

TGoodsPlanScriptsMenu::~TGoodsPlanScriptsMenu() = default;

void TGoodsPlanScriptsMenu::Fill()
{
    PMScripts->clear();
    try {
        AddIniMenuItems(*OrgsDBIni(FOwnIni), FSection, PMScripts, [this](QAction *item) { clicked(item); }, this);
    } catch (const Exception &) {
        // no settings reachable: no scripts
    }
    bool any = false;
    // Separators do not count, so a menu holding nothing else leaves the button disabled.
    for (QAction *a : PMScripts->actions())
        any = any || !a->isSeparator();
    BtnScripts->setEnabled(any);
    const int index = GetAppIniFile()->ReadInteger(sectionOf(FWindow), FIndexKey, -1);
    // The settings may have changed since the index was stored, so one out of range or on a
    // separator is ignored.
    if (index >= 0 && index < PMScripts->actions().size() && !PMScripts->actions().at(index)->isSeparator())
        SetDefaultMenuItemIndex(PMScripts, index, false);
}

void TGoodsPlanScriptsMenu::SaveDefault()
{
    try {
        GetAppIniFile()->WriteInteger(sectionOf(FWindow), FIndexKey, GetDefaultMenuItemIndex(PMScripts, true));
    } catch (const Exception &) {
    }
}

void TGoodsPlanScriptsMenu::clicked(QAction *Item)
{
    if (!Item)
        return;
    PMScripts->setDefaultAction(Item);
    FRun(Item);
}
