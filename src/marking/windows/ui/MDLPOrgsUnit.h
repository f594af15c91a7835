#pragma once
// "Организации в МДЛП": searches the MDLP register of participants (MdlpPartnersSearch) and
// shows each found organisation with its places; binds an organisation or a place to our
// organisations book and hands an organisation to a waiting window.
#include "MDLPBindingUnit.h"
#include "MdlpPartners.h"

#include <QWidget>

class DataSource;
class QAction;
class QComboBox;
class QLineEdit;
class QSplitter;
class QToolBar;
class TzvDBGrid;

class TMDLPOrgsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMDLPOrgsForm(QWidget *parent = nullptr);
    ~TMDLPOrgsForm() override;

    MdlpPartnersSearch Search;
    MdlpPartnersFilter Filter() const;

    void ActionOpenExecute();
    // On the organisation list (Places false) or the place list.
    void Join(bool Places);
    void CancelJoin(bool Places);
    void ActionEnterExecute();
    // ActionEnter's state from the open windows.
    void UpdateEnter();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionJoin = nullptr, *ActionCancelJoin = nullptr, *ActionEnter = nullptr,
            *ActionEnterStorage = nullptr;
    QLineEdit *EditSysID = nullptr, *EditINN = nullptr, *EditOrgName = nullptr, *EditKPP = nullptr, *EditOGRN = nullptr,
              *EditFederalSubjectCode = nullptr, *EditCountry = nullptr;
    QComboBox *EditRegEntityType = nullptr, *EditMainOrg = nullptr;
    TzvDBGrid *Grid = nullptr, *GridStorages = nullptr;
    QSplitter *Splitter1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPlaces();
    TMDLPBindingLists bindingLists();
    DataSource *FDS = nullptr, *FDSStorages = nullptr;
};
