#pragma once
// "Привязка документов к оплате": the counterparty's open client contracts and service
// participants with the part of this incoming payment on each; the user pays or unpays rows
// and types the part in "Оплачено здесь" (the only editable column). The list loads on a query
// thread behind "Просмотр данных по привязкам". Accepted from an incoming payment dialog the
// window becomes that dialog's kept binding window and the dialog saves the bindings with the
// payment; opened by anyone else it saves them itself.
#include "PayDocModel.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class TPayDocForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPayDocForm(QWidget *parent = nullptr);
    ~TPayDocForm() override;

    TPayDocModel Model;

    bool IsPayIn() const { return Model.IsPayIn; }
    void SetIsPayIn(bool v) { Model.IsPayIn = v; }
    // Read-only: nothing can be saved.
    void SetSeeReadOnly(bool v);
    void SetOrg(qint64 id);

    // Loads the list; with WaitFor the call returns when the load has ended in any way.
    void Open(bool WaitFor = false);
    bool IsRunning() const { return !FThread.isNull(); }
    void ShowSummary();
    void ActionPayDocExecute();
    void ActionPayAllDocsExecute(int PayType);
    // ButtonOk (closing) and SpButtonApply (reloading).
    void SpButtonApplyClick(bool closing);
    void SpButtonPrintClick();

    TzvComboEdit *EditORG = nullptr;
    QToolBar *ToolBar = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabSumma = nullptr, *LabSummaThis = nullptr, *LabSummaFull = nullptr;
    QAction *SpButtonOpen = nullptr, *SpButtonApply = nullptr, *SpButtonPrint = nullptr;
    QAction *ActionPayDoc = nullptr, *ActionPayAllDocs = nullptr, *ActionUnpayAllDocs = nullptr;
    QPushButton *ButtonOk = nullptr, *Button1 = nullptr;
    TRepoManager *RepoManager1 = nullptr;

private:
    void openTerminate(TDBThread *Sender);
    QPointer<TDBThread> FThread;
    bool FReadOnly = false;
};
