#pragma once
// The customise dialog of the main window's tool bar ("Настройки панели"): the bar's visibility
// and caption option ("Панели"), every action the rights gate shows by category, to be dragged
// onto the bar with the separator button ("Кнопки"), and the bar's options ("Параметры"). It
// edits a TToolbarLayout; the main window applies each change at once and keeps the layout when
// the dialog closes.
#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TToolbarLayout;

// The drag format of one tool-bar item: an action name or "-" (a separator), in UTF-8.
extern const char *const ToolbarItemMimeType;

class TCustomizeDlg : public QDialog
{
    Q_OBJECT
public:
    // Layout: the bar's model; ActionOf: the main window's action of a name (nullptr: unknown);
    // BarVisible: whether the bar shows now.
    TCustomizeDlg(TToolbarLayout &Layout, std::function<QAction *(const QString &)> ActionOf, bool BarVisible,
                  QWidget *parent = nullptr);

    // Fills the category and action lists anew from the actions that are visible now.
    void RefreshActions();

    QTabWidget *Tabs = nullptr;
    QPushButton *BtnClose = nullptr;
    // "Панели"
    QListWidget *ListBars = nullptr;
    QComboBox *ComboCaptions = nullptr;
    QCheckBox *CheckApplyToAll = nullptr;
    // "Кнопки"
    QListWidget *ListCategories = nullptr;
    QListWidget *ListActions = nullptr;
    QLabel *LabelDescription = nullptr;
    QPushButton *BtnSeparator = nullptr;
    // "Параметры"
    QCheckBox *CheckRecentlyUsed = nullptr;
    QPushButton *BtnResetUsage = nullptr;
    QCheckBox *CheckLargeIcons = nullptr;
    QCheckBox *CheckShowHints = nullptr;
    QCheckBox *CheckShowShortCuts = nullptr;
    QComboBox *ComboAnimation = nullptr;

signals:
    // An option of the layout changed (captions, icons, hints).
    void LayoutChanged();
    void BarVisibilityChanged(bool Visible);

private:
    void showCategory(int Row);
    TToolbarLayout &FLayout;
    std::function<QAction *(const QString &)> FActionOf;
};
