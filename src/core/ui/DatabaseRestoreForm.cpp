/*
 * Runs a database restore on the GUI thread from a modal window, which stays responsive because
 * the run pumps the event queue through a callback. The paths and the password file go from the
 * fields into a TDatabaseRestore, whose other callbacks fill the memo and read the stop flag. One
 * button both starts and stops: a second click arrives from inside the run and only raises the
 * flag. Until the run returns, the window refuses to close, so the stop button stays within reach.
 */
#include "DatabaseRestoreForm.h"

#include "DatabaseBackup.h"
#include "zvShowHintUnit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString IdleCaption = QStringLiteral("Восстановить");
const QString StopCaption = QStringLiteral("СТОП!");
const QString Header = QStringLiteral("Восстановление из резервной копии");

QToolButton *browseButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    return b;
}
} // namespace

TDatabaseRestoreForm::TDatabaseRestoreForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseRestoreForm"));
    setWindowTitle(Header);
    resize(640, 440);
    const TBackupConnection connection = TBackupConnection::FromCurrentUser();
    FOnServer = connection.OnServer();
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(FOnServer ? QStringLiteral("Файл резервной копии (путь на сервере Firebird):")
                                         : QStringLiteral("Файл резервной копии:"),
                               this),
                    0, 0, 1, 2);
    EditBackupFile = new QLineEdit(this);
    EditBackupFile->setObjectName(QStringLiteral("EditBackupFile"));
    EditBackupFileButton = browseButton(this, QStringLiteral("EditBackupFileButton"));
    grid->addWidget(EditBackupFile, 1, 0);
    grid->addWidget(EditBackupFileButton, 1, 1);
    grid->addWidget(new QLabel(FOnServer ? QStringLiteral("Новый файл базы данных (путь на сервере Firebird, файла еще нет):")
                                         : QStringLiteral("Новый файл базы данных (файла еще нет):"),
                               this),
                    2, 0, 1, 2);
    EditTargetFile = new QLineEdit(this);
    EditTargetFile->setObjectName(QStringLiteral("EditTargetFile"));
    EditTargetFileButton = browseButton(this, QStringLiteral("EditTargetFileButton"));
    grid->addWidget(EditTargetFile, 3, 0);
    grid->addWidget(EditTargetFileButton, 3, 1);
    LabelSysdbaFile = new QLabel(QStringLiteral("Файл пароля SYSDBA (доступный только владельцу):"), this);
    EditSysdbaFile = new QLineEdit(this);
    EditSysdbaFile->setObjectName(QStringLiteral("EditSysdbaFile"));
    EditSysdbaFile->setText(connection.SysdbaPasswordFile);
    grid->addWidget(LabelSysdbaFile, 4, 0, 1, 2);
    grid->addWidget(EditSysdbaFile, 5, 0, 1, 2);
    // For a local database this row is hidden, not left out: the field still exists and its text
    // is still passed to the run.
    LabelSysdbaFile->setVisible(FOnServer);
    EditSysdbaFile->setVisible(FOnServer);
    auto *top = new QHBoxLayout;
    top->addLayout(grid, 1);
    BtnRestore = new QPushButton(IdleCaption, this);
    BtnRestore->setObjectName(QStringLiteral("BtnRestore"));
    BtnRestore->setMinimumHeight(64);
    top->addWidget(BtnRestore);
    lay->addLayout(top);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    lay->addWidget(Memo, 1);

    // The backup just made is the one usually restored; before any, the backup folder.
    const QString last = LastBackupFileSetting(connection);
    EditBackupFile->setText(last.isEmpty() ? BackupDirSetting(connection) : last);
    connect(EditBackupFileButton, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Файл резервной копии"), EditBackupFile->text(),
                                                       QStringLiteral("Резервные копии (*.fbk);;Все файлы (*)"));
        if (!f.isEmpty())
            EditBackupFile->setText(f);
    });
    connect(EditTargetFileButton, &QToolButton::clicked, this, [this] {
        // DontConfirmOverwrite drops the dialog's overwrite question, since the field asks for a
        // file that does not exist yet. A cancelled dialog returns an empty name and leaves the
        // field as it was.
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Новый файл базы данных"), EditTargetFile->text(),
                                                       QStringLiteral("Базы данных (*.fdb)"), nullptr,
                                                       QFileDialog::DontConfirmOverwrite);
        if (!f.isEmpty())
            EditTargetFile->setText(f);
    });
    connect(BtnRestore, &QPushButton::clicked, this, &TDatabaseRestoreForm::BtnRestoreClick);
}

TDatabaseRestoreForm::~TDatabaseRestoreForm()
{
    // Written however the window was closed, even when no restore was run. For a local database
    // the stored setting is left alone.
    if (FOnServer)
        WriteSysdbaPasswordFileSetting(EditSysdbaFile->text());
}

void TDatabaseRestoreForm::BtnRestoreClick()
{
    // Reached while Run() below is still executing, by a click that processEvents() delivered. It
    // has to return here: going on would start a second restore inside the first.
    if (FRunning) {
        FStop = true;
        return;
    }
    FRunning = true;
    FStop = false;
    FRestoreResult.clear();
    BtnRestore->setText(StopCaption);
    // BtnRestore is missing from this list because it must stay clickable to stop the run.
    for (QWidget *w : {static_cast<QWidget *>(EditBackupFile), static_cast<QWidget *>(EditTargetFile),
                       static_cast<QWidget *>(EditSysdbaFile), static_cast<QWidget *>(EditBackupFileButton),
                       static_cast<QWidget *>(EditTargetFileButton)})
        w->setEnabled(false);
    Memo->clear();
    TDatabaseRestore run;
    run.BackupFile = EditBackupFile->text().trimmed();
    run.TargetFile = EditTargetFile->text().trimmed();
    run.Connection.SysdbaPasswordFile = EditSysdbaFile->text().trimmed();
    QElapsedTimer pumped;
    pumped.start();
    // Events are handled at most once per 50 ms, however often the run calls back: of calls at 10,
    // 30 and 55 ms only the last one pumps. The timer restarts after the events, so the time spent
    // on them does not count towards the next interval.
    run.ProcessMessages = [&pumped] {
        if (pumped.elapsed() < 50)
            return;
        QCoreApplication::processEvents();
        pumped.restart();
    };
    run.StopRequested = [this] { return FStop; };
    run.OnLine = [this](const QString &line) { Memo->appendPlainText(line); };
    run.Run();
    FRestoreResult = run.Result();
    FRunning = false;
    BtnRestore->setText(IdleCaption);
    for (QWidget *w : {static_cast<QWidget *>(EditBackupFile), static_cast<QWidget *>(EditTargetFile),
                       static_cast<QWidget *>(EditSysdbaFile), static_cast<QWidget *>(EditBackupFileButton),
                       static_cast<QWidget *>(EditTargetFileButton)})
        w->setEnabled(true);
    // An empty result means success. A stopped run has no case of its own here: what the user sees
    // then depends on the text Result() returns.
    if (FRestoreResult.isEmpty())
        CreateHint(QStringLiteral("База данных восстановлена в файл ") + run.TargetFile, Header, 180, mtInformation);
    else
        CreateHintE(FRestoreResult, Header);
}

// A close during the run would hide the window while the restore went on behind it, with nothing
// left to stop it.
void TDatabaseRestoreForm::closeEvent(QCloseEvent *e)
{
    if (FRunning) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape comes here without a close event, so the check is repeated. During a run the key is
// ignored and does not count as a stop request.
void TDatabaseRestoreForm::reject()
{
    if (!FRunning)
        QDialog::reject();
}

void ShowRestoreWindow(QWidget *Owner)
{
    TDatabaseRestoreForm form(Owner);
    form.exec();
}
