#pragma once
// "Наши адреса (торговые точки)": our storages beside the places MDLP has registered for the
// chosen organisation and the addresses it offers for registration (MdlpBranches); binds a
// storage to a place, sets a storage's head organisation and registers a new place.
#include "MdlpBranches.h"

#include <QWidget>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QStackedWidget;
class QTabBar;
class QToolBar;
class TzvDBGrid;

class TMDLPOurStoragesForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPOurStoragesForm(QWidget *parent = nullptr);
    ~TMDLPOurStoragesForm() override;

    MdlpBranches Branches;

    void ActionOpenExecute();
    void ActionJoinExecute();
    void ActionSetParentExecute();
    void ActionAddStorageExecute();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionSetParent = nullptr, *ActionJoin = nullptr, *ActionAddStorage = nullptr;
    QComboBox *EditMainOrg = nullptr, *EditStoragesFilter = nullptr;
    QCheckBox *CheckOnlyActiveMDLPAddresses = nullptr;
    QTabBar *TabSetMDLP = nullptr;
    QStackedWidget *Pages = nullptr;
    TzvDBGrid *Grid = nullptr, *GridMDLP = nullptr, *GridMDLPAvailable = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    qint64 orgID() const;
    DataSource *FDS = nullptr, *FDSPlaces = nullptr, *FDSAvailable = nullptr;
    bool FMoving = false;
};
