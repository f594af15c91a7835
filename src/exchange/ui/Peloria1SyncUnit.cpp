/*
 * Runs the synchronisation through a dialog whose sync button also holds the run state: its
 * caption is the stop text during a run and the idle text otherwise. Starting, stopping,
 * CheckNotStop() and both ways of closing decide by that caption, so changing it anywhere changes
 * the state. The dialog is either opened modally for the user or driven by RunPeloriaSync(), which
 * presses the button itself and reads the error text afterwards.
 */
#include "Peloria1SyncUnit.h"

#include "AppIniFile.h"
#include "zvFormSaver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// These texts are compared as well as shown. They are UTF-8, so both sides of a comparison must go
// through fromUtf8.
const char *const SyncIdleCaption = "Синхронизировать";
const char *const SyncStopCaption = "СТОП!";

std::function<void(TZentarSyncForm &)> TZentarSyncForm::OnRunFinished;

QString TZentarSyncForm::LogText() const { return EditLog->toPlainText(); }

TZentarSyncForm::TZentarSyncForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TZentarSyncForm"));
    setWindowTitle(QStringLiteral("Синхронизация с Peloria"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(400, 400);
    EditLog = new QTextEdit(this);
    EditLog->setObjectName(QStringLiteral("EditLog"));
    EditLog->setReadOnly(true);
    EditLog->clear();
    BtnDo = new QPushButton(QString::fromUtf8(SyncIdleCaption), this);
    BtnDo->setObjectName(QStringLiteral("BtnDo"));
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    ProgressBar->hide();
    LabProgress = new QLabel(this);
    LabProgress->setObjectName(QStringLiteral("LabProgress"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    // Every five seconds a disabled sync button is enabled again together with the close button.
    // If the sync button is enabled, neither is touched.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (!BtnDo->isEnabled()) {
            BtnDo->setEnabled(true);
            BtnClose->setEnabled(true);
        }
    });
    Timer1->start();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnDo);
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(EditLog, 1);
    layout->addWidget(ProgressBar);
    layout->addWidget(LabProgress);
    connect(BtnDo, &QPushButton::clicked, this, &TZentarSyncForm::doClick);
    // Goes through close() and so through closeEvent(), which holds the window open during a run.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    auto *saver = new TzvFormSaver(this);
    Q_UNUSED(saver);
    resize(480, 420);
}

bool TZentarSyncForm::CheckNotStop()
{
    // A press of the stop button is delivered inside this call and changes the caption, so the
    // caption must be read afterwards.
    QCoreApplication::processEvents();
    return BtnDo->text() == QString::fromUtf8(SyncStopCaption);
}

QString TZentarSyncForm::GetSRVName()
{
    // Only the last suffix is cut: "trade.v2.exe" gives "trade.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TZentarSyncForm::doClick()
{
    if (BtnDo->text() == QString::fromUtf8(SyncStopCaption)) {
        // Pressed during a run: the run sees it at its next CheckNotStop and stops.
        BtnDo->setText(QString::fromUtf8(SyncIdleCaption));
        return;
    }
    run();
}

void TZentarSyncForm::run()
{
    // The form can be run repeatedly, and an error of an earlier run must not be reported for this
    // one.
    FErrorMSG.clear();
    // Has to precede the first CheckNotStop(), which would otherwise answer that the run was
    // stopped.
    BtnDo->setText(QString::fromUtf8(SyncStopCaption));
    // The transfer with the sibling program is empty in this program: nothing is sent or taken.
    EditLog->append(QStringLiteral("База данных: ") + AliasName);
    CheckNotStop();
    // Needed however the run ended: with another caption the window would refuse to close. After a
    // stop press the caption is idle already, and setting it again changes nothing.
    BtnDo->setText(QString::fromUtf8(SyncIdleCaption));
    if (OnRunFinished)
        OnRunFinished(*this);
}

void TZentarSyncForm::closeEvent(QCloseEvent *e)
{
    if (BtnDo->text() != QString::fromUtf8(SyncIdleCaption)) {
        e->ignore();
        // The press only asks for a stop; the window stays open and has to be closed again once
        // the run is over.
        BtnDo->click();
        return;
    }
    QDialog::closeEvent(e);
}

void TZentarSyncForm::reject()
{
    // Escape reaches a dialog as reject() and not as a close event, so the same guard is needed
    // here.
    if (BtnDo->text() != QString::fromUtf8(SyncIdleCaption)) {
        BtnDo->click();
        return;
    }
    QDialog::reject();
}

void ShowPeloriaSyncDialog(const QString &AliasName)
{
    TZentarSyncForm f;
    f.AliasName = AliasName;
    f.exec();
}

QString RunPeloriaSync(const QString &AliasName, bool DoToPeloria, bool DoFromPeloria)
{
    QString error;
    {
        // The inner block destroys the dialog before the events below are processed; the error
        // text is copied out first.
        TZentarSyncForm f;
        f.show();
        f.repaint();
        f.AliasName = AliasName;
        f.FDoToPeloria = DoToPeloria;
        f.FDoFromPeloria = DoFromPeloria;
        // click() calls the slot directly and returns after the run, so the alias and directions
        // must be set before it and the error can be read right after.
        f.BtnDo->click();
        error = f.ErrorMSG();
    }
    QCoreApplication::processEvents();
    return error;
}

namespace {
QString aliasOr(const QString &alias) { return alias.isEmpty() ? GetAppIniFile()->FullIntegrationPeloriaAlias() : alias; }
} // namespace

void ShowPeloriaSync(const QString &pAliasName) { ShowPeloriaSyncDialog(aliasOr(pAliasName)); }

QString DoPeloriaSync(const QString &pAliasName, bool DoToPeloria, bool DoFromPeloria)
{
    return RunPeloriaSync(aliasOr(pAliasName), DoToPeloria, DoFromPeloria);
}
