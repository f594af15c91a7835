#pragma once
// The "Скрипты" button of the goods plan windows: one menu item per line of the kind's section
// of the database-wide settings (after a separator); the button is enabled only when there is
// an item. A click on an item makes it the default and runs it (Run); a click on the button
// runs the default item or drops the menu. The default item's index is kept under IndexKey
// ("defaultScriptsPopupIndex" unless given) of the window's section (read on creation, written
// when the window goes: -1 without items, 0 with items but no default). The goods journals use
// it for their export scripts ("defaultPMExportIndex", menu "PMExport").
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TMyDBIniFile;

class TGoodsPlanScriptsMenu : public QObject
{
    Q_OBJECT
public:
    TGoodsPlanScriptsMenu(QWidget *Window, const QString &Section, std::function<void(QAction *)> Run,
                          const QString &IndexKey = QStringLiteral("defaultScriptsPopupIndex"),
                          const QString &MenuName = QStringLiteral("PMScripts"), const QString &Caption = QStringLiteral("Скрипты"));
    ~TGoodsPlanScriptsMenu() override;

    void Fill();
    // Writes the default item's index to the window's section.
    void SaveDefault();

    QToolButton *BtnScripts = nullptr;
    QMenu *PMScripts = nullptr;

private:
    QWidget *FWindow;
    QString FSection, FIndexKey;
    std::function<void(QAction *)> FRun;
    std::unique_ptr<TMyDBIniFile> FOwnIni;
    void clicked(QAction *Item);
};
