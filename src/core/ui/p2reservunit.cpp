/*
 * Runs a database backup on the calling thread behind a window that still reacts to the user.
 * BtnBackupClick fills a TDatabaseBackup from the edits and gives it callbacks; one of them pumps
 * the event loop, so a second click re-enters BtnBackupClick and asks for the stop. The text and
 * enabled state of BtnBackup are the only record of a run, and the stop request and the closing
 * checks read them. Scripts take the same path, as RunBackupWindow clicks the button for them.
 */
#include "p2reservunit.h"

#include "DatabaseBackup.h"
#include "DatabaseRestoreForm.h"
#include "zvControls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString IdleCaption = QStringLiteral("Создать \nрезервную \nкопию");
// This text is also a state: Running and BtnBackupClick compare the button with it, so no other
// caption may equal it.
const QString StopCaption = QStringLiteral("СТОП!");
const QString StoppingCaption = QStringLiteral("Остановка...");
} // namespace

TRezervForm::TRezervForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RezervForm"));
    setWindowTitle(QStringLiteral("Резервные копии"));
    setMinimumWidth(516);
    resize(620, 420);
    auto *lay = new QVBoxLayout(this);
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Каталог для резервной копии \n(каталог, видимый и доступный с сервера Firebird): "), PanelTop));
    auto *dirRow = new QHBoxLayout;
    EditDir = new QLineEdit(PanelTop);
    EditDir->setObjectName(QStringLiteral("EditDir"));
    EditDir->setAcceptDrops(false);
    EditDirButton = new QToolButton(PanelTop);
    EditDirButton->setObjectName(QStringLiteral("EditDirButton"));
    EditDirButton->setText(QStringLiteral("..."));
    dirRow->addWidget(EditDir, 1);
    dirRow->addWidget(EditDirButton);
    left->addLayout(dirRow);
    const bool onServer = TBackupConnection::FromCurrentUser().OnServer();
    auto *sysdbaLabel = new QLabel(QStringLiteral("Файл пароля SYSDBA (доступный только владельцу):"), PanelTop);
    EditSysdbaFile = new QLineEdit(PanelTop);
    EditSysdbaFile->setObjectName(QStringLiteral("EditSysdbaFile"));
    EditSysdbaFile->setText(SysdbaPasswordFileSetting());
    left->addWidget(sysdbaLabel);
    left->addWidget(EditSysdbaFile);
    // The label and edit exist even when hidden, because BtnBackupClick and the destructor use
    // EditSysdbaFile without a null check.
    sysdbaLabel->setVisible(onServer);
    EditSysdbaFile->setVisible(onServer);
    BtnRestore = new QPushButton(QStringLiteral("Восстановление из резервной копии..."), PanelTop);
    BtnRestore->setObjectName(QStringLiteral("BtnRestore"));
    left->addWidget(BtnRestore, 0, Qt::AlignLeft);
    top->addLayout(left, 1);
    BtnBackup = new QPushButton(IdleCaption, PanelTop);
    BtnBackup->setObjectName(QStringLiteral("BtnBackup"));
    BtnBackup->setDefault(true);
    BtnBackup->setMinimumHeight(64);
    top->addWidget(BtnBackup);
    lay->addWidget(PanelTop);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(Memo, 1);

    EditDir->setText(BackupDirSetting());
    connect(EditDirButton, &QToolButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Укажите каталог для резервной копии"), EditDir->text());
        if (!dir.isEmpty())
            EditDir->setText(dir);
    });
    connect(BtnBackup, &QPushButton::clicked, this, &TRezervForm::BtnBackupClick);
    connect(BtnRestore, &QPushButton::clicked, this, [this] { ShowRestoreWindow(this); });
}

TRezervForm::~TRezervForm()
{
    WriteBackupDirSetting(EditDir->text());
    // isVisibleTo ignores that the form itself is already hidden; it is false only if the edit was
    // hidden by the constructor, and then the setting is left alone.
    if (EditSysdbaFile->isVisibleTo(this))
        WriteSysdbaPasswordFileSetting(EditSysdbaFile->text());
}

// The first test covers a run in progress, the second a stop that is still pending, when the text
// is already StoppingCaption.
bool TRezervForm::Running() const { return BtnBackup->text() == StopCaption || !BtnBackup->isEnabled(); }

void TRezervForm::BtnBackupClick()
{
    // A click during a run arrives here from the pumped events, inside the outer call that is
    // still in run.Run(). It only marks the button; StopRequested sees it disabled the next time
    // the run asks.
    if (BtnBackup->text() == StopCaption) {
        BtnBackup->setText(StoppingCaption);
        BtnBackup->setEnabled(false);
        return;
    }
    EnableChildControlsOfClasses(PanelTop, emRememberDisable, {&QLineEdit::staticMetaObject, &QToolButton::staticMetaObject}, true);
    // Disabled on its own, since the class list above leaves push buttons out; BtnBackup must stay
    // clickable for the stop.
    BtnRestore->setEnabled(false);
    FBackupResult.clear();
    const QString caption = BtnBackup->text();
    BtnBackup->setText(StopCaption);
    TDatabaseBackup run;
    run.Dir = EditDir->text();
    run.ArchFilename = FArchFilename;
    run.Connection.SysdbaPasswordFile = EditSysdbaFile->text().trimmed();
    // Pending events run between lines, at most every 50 ms: a verbose backup writes thousands
    // of lines, and the stop button is still seen at once.
    QElapsedTimer pumped;
    pumped.start();
    run.ProcessMessages = [&pumped] {
        if (pumped.elapsed() < 50)
            return;
        QCoreApplication::processEvents();
        // Restarted after the events, so the time spent on them does not count towards the next 50
        // ms.
        pumped.restart();
    };
    run.StopRequested = [this] { return !BtnBackup->isEnabled(); };
    run.OnClear = [this] { Memo->clear(); };
    run.OnLine = [this](const QString &line) { Memo->appendPlainText(line); };
    // Both ways out of the run need this: while the button keeps the stop text or is disabled,
    // Running() holds the window open.
    auto restore = [&] {
        BtnBackup->setText(caption);
        BtnBackup->setEnabled(true);
        EnableChildControlsOfClasses(PanelTop, emRestore, {&QLineEdit::staticMetaObject, &QToolButton::staticMetaObject}, true);
        BtnRestore->setEnabled(true);
    };
    try {
        run.Run();
    } catch (...) {
        restore();
        throw;
    }
    FBackupResult = run.Result();
    restore();
}

void TRezervForm::closeEvent(QCloseEvent *e)
{
    if (Running()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TRezervForm::reject()
{
    // Esc comes here without a close event, so the check in closeEvent is not enough.
    if (!Running())
        QDialog::reject();
}

QString RunBackupWindow(const QString &OutputDir, bool ShowForm, const QString &ArchFilename)
{
    auto *form = new TRezervForm(MainForm());
    // The form must outlive a close by the user, because its result is read after the run; it is
    // deleted by hand below.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (ShowForm)
        form->show();
    // Replaces the saved folder that the constructor loaded. The destructor writes the edit's
    // text, so OutputDir becomes the saved folder.
    form->EditDir->setText(OutputDir);
    form->FArchFilename = ArchFilename;
    QString result;
    try {
        // click() calls BtnBackupClick directly and returns when the run is over, so the result is
        // ready on the next line.
        form->BtnBackup->click();
        result = form->FBackupResult;
    } catch (...) {
        delete form;
        throw;
    }
    delete form;
    return result;
}

void ShowBackupWindow(QWidget *Owner)
{
    TRezervForm form(Owner ? Owner : MainForm());
    form.exec();
}

void InstallBackupWindow() { SetBackupDatabaseHandler(RunBackupWindow); }
