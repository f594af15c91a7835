#pragma once
// "Посетитель": the desk window of one client over TCurrVisitor: photo, birthday, status (new
// visitor or inside since ...), comments, locker; his active contracts and today's jobs.
// "Открыть посещение" registers the arrival (or changes the locker) and "Закрыть посещение"
// the leaving, then the window closes; F3 presses the one that is enabled, Enter in the locker
// moves to it; F2 reloads, Esc closes. A scanned client card becomes the window's client.
#include "CurrVisitor.h"

#include <QDialog>

class DataSource;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class ScannerReceiver;
class TzvComboEdit;
class TzvDBGrid;
class TVisitorsCurrentForm;

class TEditCurrVisitorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCurrVisitorForm(QWidget *owner = nullptr);
    ~TEditCurrVisitorForm() override;

    TCurrVisitor Visitor;
    bool FIsNewVisitor = true;
    // "Now" of the window (replaceable by tests).
    std::function<DateTime()> Now;

    qint64 ClientID() const;
    void SetClientID(qint64 ID);
    void OnSetID();
    void Open();
    void ButtonEditClick();
    void ButtonCloseClick();
    void ShowClientWarnings();
    // The actions on jobs, contracts and payments.
    void ActionAddServiceJobExecute();
    void ActionAddServiceJobForContractExecute();
    void ActionEditServiceJobExecute();
    void ActionFastAddClientToServiceJobExecute();
    void ActionAddClientToServiceJobExecute();
    void ActionPayDocExecute();
    void BtnCardClick();

    TzvComboEdit *EditOrg = nullptr;
    QLineEdit *EditBoxNumber = nullptr;
    QLabel *LabPhoto = nullptr, *LabBirthday = nullptr, *LabStatus = nullptr, *LabComments = nullptr, *LabClock = nullptr;
    QPushButton *ButtonEdit = nullptr, *ButtonClose = nullptr, *ButtonCancel = nullptr;
    QAction *ActionRefresh = nullptr, *ActionClose = nullptr, *ActionSearch = nullptr;
    QAction *ActionPayDoc = nullptr, *ActionAddServiceJobForContract = nullptr, *ActionAddServiceJob = nullptr,
            *ActionEditServiceJob = nullptr, *ActionFastAddClientToServiceJob = nullptr, *ActionAddClientToServiceJob = nullptr,
            *BtnCard = nullptr;
    TzvDBGrid *GridMaster = nullptr, *GridAll1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    DataSource *FDS = nullptr, *FDSall = nullptr;
    ScannerReceiver *FScanner = nullptr;
    void showNoPhoto();
    void loadPhoto(qint64 ID);
    TVisitorsCurrentForm *list() const;
    bool clientChosen(const QString &Text);
    void locateJob(qint64 ID);
};
