#pragma once
// "Восстановление из резервной копии": a backup file restored into a new database file by
// TDatabaseRestore (DatabaseBackup.h). The backup file and the new file with their browse
// buttons, the SYSDBA password file for a database on a server, the button that starts the run
// and, while it runs, stops it, and the memo of the service's output. The open database is never
// a target: the run refuses it before anything starts. The memo shows the run's Russian lines, one
// per phase; the engine's own text goes to the run's log. The backup file proposed is the last
// backup made, else the backup folder.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TDatabaseRestoreForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDatabaseRestoreForm(QWidget *parent = nullptr);
    ~TDatabaseRestoreForm() override;

    QLineEdit *EditBackupFile = nullptr;
    QToolButton *EditBackupFileButton = nullptr;
    QLineEdit *EditTargetFile = nullptr;
    QToolButton *EditTargetFileButton = nullptr;
    QLabel *LabelSysdbaFile = nullptr;
    QLineEdit *EditSysdbaFile = nullptr;
    QPushButton *BtnRestore = nullptr;
    QPlainTextEdit *Memo = nullptr;

    // The result of the last run: empty after success.
    QString FRestoreResult;

    void BtnRestoreClick();
    bool Running() const { return FRunning; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    bool FRunning = false;
    bool FStop = false;
    bool FOnServer = false;
};

// Shows the window modally.
void ShowRestoreWindow(QWidget *Owner = nullptr);
