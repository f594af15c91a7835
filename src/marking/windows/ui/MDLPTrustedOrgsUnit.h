#pragma once
// "Доверенные организации в МДЛП": the trusted partners of our organisation (MdlpTrustedPartners)
// with the places of the current one; partners are added from the partners register through
// IInterfaceMDLPSelectOrgDestination and removed here.
#include "InterfaceMDLPSelectOrgDestinationUnit.h"
#include "MdlpPartners.h"

#include <QWidget>

class DataSource;
class QAction;
class QComboBox;
class QSplitter;
class QToolBar;
class TzvDBGrid;

class TMDLPTrustedOrgsForm : public QWidget, public IInterfaceMDLPSelectOrgDestination
{
    Q_OBJECT
public:
    explicit TMDLPTrustedOrgsForm(QWidget *parent = nullptr);
    ~TMDLPTrustedOrgsForm() override;

    MdlpTrustedPartners Trusted;

    bool IsOpened() override { return Trusted.Partners.Active() && FLoaded; }
    void MDLPSelectORG(const QString &RegNumber, const QString &Name, qint64 IdOrg) override;

    void ActionOpenExecute(const QString &GoTo = QString());
    void ActionAddExecute();
    void ActionDeleteExecute();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionAdd = nullptr, *ActionDelete = nullptr, *ActionJoin = nullptr, *ActionCancelJoin = nullptr;
    QComboBox *EditMainOrg = nullptr;
    TzvDBGrid *Grid = nullptr, *GridStorages = nullptr;
    QSplitter *Splitter1 = nullptr;

    // The places of the current partner read again.
    void showPlaces();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    qint64 orgID() const;
    DataSource *FDS = nullptr, *FDSStorages = nullptr;
    bool FLoaded = false, FLoading = false;
};
