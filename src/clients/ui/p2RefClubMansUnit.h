#pragma once
// The client list ("Покупатели", or the database variable ORGS_IS_OUT_ORGS_NAME_PL): the
// filter bar (manager, card, creation dates), the photo of the current client, scanned cards,
// the hub to the client's windows (contacts, contracts, services, settlements, payment,
// visits), the questionnaire and the user scripts.
//
// Windows of higher books open by class name through the known-form registry; each hub button
// is shown once its class is registered, and hands the client over through IInterfaceIDOrg
// and loads through IInterfaceOpen::Open(0, 0).
#include "ClubBooksFilters.h"
#include "p2RefElementClubMansUnit.h"
#include "p2RefUnit.h"

#include <memory>

class DateEdit;
class QSplitter;
class QToolButton;
class ScannerReceiver;
class TMyDBIniFile;
class TzvComboEdit;

class tP2RefClubMansForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefClubMansForm(QObject *aOwner = nullptr);
    ~tP2RefClubMansForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementClubMans>(); }
    void ApplyFilters() override;
    void TableAfterOpen() override;
    void TableAfterScroll() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;
    void ActionAdvSearchExecute() override;
    // VarManagerName (the manager filter's text) and VarFilterBarcode (the card filter's text).
    void SetPrintVariables(IRepoManager &Manager) override;

    // The filter as the bar shows it.
    TClubMansFilter Filter() const;
    // A scanned code: true when it was consumed.
    bool ScannedCode(const QString &Code);
    // The current client's ID (0 on an empty list).
    qint64 CurrentClientID() const;

    // Hub actions.
    void ActionContactsExecute();
    void ActionContractsExecute();
    void ActionServiceJobsExecute();
    void ActionVisitsExecute();
    void ActionMoneyCardExecute();
    void ActionPayExecute();
    void ActionAnketaExecute();
    void ActionEditAnketaExecute();
    void BtnScriptsClick();

    TzvComboEdit *EditManager = nullptr;
    QComboBox *EditFilterBarcode = nullptr;
    DateEdit *EditMinDateCC = nullptr, *EditMaxDateCC = nullptr;
    QSplitter *SplitterRight = nullptr;
    QWidget *PanelPhoto = nullptr;
    QLabel *DBImage = nullptr, *LabelPhoto = nullptr;
    QToolBar *ToolBarLeft = nullptr;
    QAction *ActionContacts = nullptr, *ActionContracts = nullptr, *ActionServiceJobs = nullptr, *ActionMoneyCard = nullptr;
    QAction *ActionPay = nullptr, *ActionVisits = nullptr, *ActionAnketa = nullptr, *NEditAnketa = nullptr;
    QToolButton *BtnScripts = nullptr;
    QMenu *PMScripts = nullptr;
    ScannerReceiver *BarCodeScanerReceiver = nullptr;

private:
    std::unique_ptr<TMyDBIniFile> FOwnDBIni;
    void showPhoto();
    void setRecordRights();
    void openHub(const QString &ClassName);
    void loadScripts();
};

void RegisterClubMansBook();
