#pragma once
// "Синхронизация с Peloria": the dialog of the synchronisation with the sibling program. The
// transfer itself is empty in this program: a run takes the alias and the two directions, keeps
// the sync button reading "СТОП!" while it runs and ends with an empty error text. While a run
// goes on the window will not close: a close request presses the sync button instead, which asks
// the run to stop.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

class TZentarSyncForm : public QDialog
{
    Q_OBJECT
public:
    explicit TZentarSyncForm(QWidget *parent = nullptr);

    QString AliasName;
    bool FDoToPeloria = true;
    bool FDoFromPeloria = true;
    bool CheckAllCodes = false;
    QString ErrorMSG() const { return FErrorMSG; }
    // Lets pending events through, then answers whether the run may go on.
    bool CheckNotStop();
    // The program file's name without folder and extension.
    static QString GetSRVName();
    QPushButton *BtnDo = nullptr;
    QPushButton *BtnClose = nullptr;
    // The run's log (its first line names the alias).
    QString LogText() const;
    // Called at the end of every run with the dialog (tests watch runs through it).
    static std::function<void(TZentarSyncForm &)> OnRunFinished;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void doClick();
    void run();

    QString FErrorMSG;
    QTextEdit *EditLog = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *LabProgress = nullptr;
    QTimer *Timer1 = nullptr;
};

extern const char *const SyncIdleCaption;
extern const char *const SyncStopCaption;

// Shows the dialog modally for the alias.
void ShowPeloriaSyncDialog(const QString &AliasName);
// Runs one synchronisation through the dialog without the user; returns its error text.
QString RunPeloriaSync(const QString &AliasName, bool DoToPeloria, bool DoFromPeloria);
// The script functions: an empty alias takes the local setting "fullintegrationPeloriaAlias".
void ShowPeloriaSync(const QString &pAliasName);
QString DoPeloriaSync(const QString &pAliasName, bool DoToPeloria, bool DoFromPeloria);
