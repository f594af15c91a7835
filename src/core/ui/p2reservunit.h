#pragma once
// "Резервные копии" (TRezervForm): the backup window over TDatabaseBackup (DatabaseBackup.h).
// The folder edit with its browse button, the button that starts the run and, while it runs,
// stops it ("СТОП!", then "Остановка..." until the run notices), and the memo of the run's
// Russian lines, one per phase (the service's own text goes to the log only). The window cannot close during a run or while a stop is pending; it remembers the
// folder ([bd_backup] Dir, ServerDir for a server's database) and the SYSDBA password file of a
// server's database when it is destroyed.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

class TRezervForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRezervForm(QWidget *parent = nullptr);
    ~TRezervForm() override;

    QWidget *PanelTop = nullptr;
    QLineEdit *EditDir = nullptr;
    QToolButton *EditDirButton = nullptr;
    QPushButton *BtnBackup = nullptr;
    // A database on a server: the SYSDBA password file the engine's backup logs in with.
    QLineEdit *EditSysdbaFile = nullptr;
    // Opens "Восстановление из резервной копии".
    QPushButton *BtnRestore = nullptr;
    QPlainTextEdit *Memo = nullptr;

    // The result of the last run: empty after success.
    QString FBackupResult;
    // A file name asked for by a script; empty in interactive use.
    QString FArchFilename;

    void BtnBackupClick();
    bool Running() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    QString FIdleCaption;
};

// Creates the window, runs the backup into OutputDir (the window shown non-modally when ShowForm)
// and frees it; the run's result.
QString RunBackupWindow(const QString &OutputDir, bool ShowForm, const QString &ArchFilename);
// Shows the window modally (the main window's "Резервное копирование данных").
void ShowBackupWindow(QWidget *Owner = nullptr);
// Makes the script function BackupDatabase run through the window.
void InstallBackupWindow();
