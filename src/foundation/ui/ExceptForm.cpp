#include "ExceptForm.h"

#include "Formatting.h"
#include "GlobalExceptionDetailsForm.h"
#include "zvControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TExceptForm::TExceptForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExceptForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Ошибка в программе!"));
    auto *lay = new QVBoxLayout(this);
    MemoMessage = new QTextEdit(this);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    MemoMessage->setReadOnly(true);
    MemoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont bold = MemoMessage->font();
    bold.setBold(true);
    MemoMessage->setFont(bold);
    lay->addWidget(MemoMessage);
    auto *row = new QHBoxLayout;
    BtnContinue = new QPushButton(QStringLiteral("Продолжить"), this);
    BtnContinue->setObjectName(QStringLiteral("BtnContinue"));
    BtnContinue->setDefault(true);
    BtnDetails = new QPushButton(QStringLiteral("Подробности"), this);
    BtnDetails->setObjectName(QStringLiteral("BtnDetails"));
    BtnExit = new QPushButton(QStringLiteral("Выход из программы"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setToolTip(QStringLiteral("Выход из программы"));
    row->addWidget(BtnContinue);
    row->addWidget(BtnDetails);
    row->addWidget(BtnExit);
    lay->addLayout(row);
    connect(BtnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnDetails, &QPushButton::clicked, this, &TExceptForm::showDetails);
    connect(BtnExit, &QPushButton::clicked, this, &TExceptForm::exitProgram);
    resize(460, 220);
}

void TExceptForm::SetException(const TExceptionInfo &info, QObject *sender)
{
    ExcMessage = info.Message;
    ExcClassName = info.ClassName;
    MemoMessage->setPlainText(info.Message);
    MemoMessage->setAlignment(Qt::AlignCenter);
    ExcClass = sender;
    if (sender) {
        ExcSenderClass = QString::fromLatin1(sender->metaObject()->className());
        ExcSenderName = sender->objectName();
        if (auto *w = qobject_cast<QWidget *>(sender); w && w->window() != w) {
            ExcSenderIsChild = true;
            ExcFormName = w->window()->objectName();
            ExcFormCaption = w->window()->windowTitle();
        }
    }
    comment = ExceptionComment(info.ClassName, info.Message);
    if (comment.isEmpty())
        FCallStack = info.Stack.join(QStringLiteral("\r\n"));
}

void TExceptForm::SetScriptError(const TScriptErrorRec &rec)
{
    FScriptError = rec;
    BtnExit->setEnabled(false);
    FbstrDescription = rec.Message;
    FbstrSource = rec.UnitName;
    comment = ScriptErrorComment(rec);
    setWindowTitle(QStringLiteral("Ошибка в скрипте!"));
    MemoMessage->setPlainText(QStringLiteral("При выполнении скрипта произошла следующая ошибка:\r\n\r\n") + FbstrDescription);
    MemoMessage->setAlignment(Qt::AlignCenter);
}

void TExceptForm::FillDetails(TGlobalExceptionDetailsForm &d) const
{
    if (FScriptError) {
        d.LabTypExcept->setText(QStringLiteral("Ошибка в скрипте"));
        d.LabClass->setText(FbstrSource);
    } else {
        d.LabTypExcept->setText(ExcClassName);
    }
    if (!ExcSenderClass.isEmpty()) {
        QString cls = ExcSenderClass;
        cls += QStringLiteral("-объект: ") + ExcSenderName;
        d.LabClass->setText(cls);
        if (ExcSenderIsChild) {
            d.LabParent->setText(QStringLiteral("(") + ExcFormName + QStringLiteral(")"));
            d.LabNameForm->setText(ExcFormCaption);
        }
    }
    d.MemoComment->clear();
    d.MemoComment->setPlainText(FormatDateTime(QStringLiteral("c"), dt::Now()) + QStringLiteral("\n") + FCallStack
                                + QStringLiteral("\n"));
}

void TExceptForm::showDetails()
{
    TGlobalExceptionDetailsForm details(this);
    FillDetails(details);
    details.exec();
}

void TExceptForm::exitProgram()
{
    // The document windows of an MDI main window go first, one at a time.
    if (auto *mw = qobject_cast<QMainWindow *>(MainForm()))
        if (auto *area = qobject_cast<QMdiArea *>(mw->centralWidget())) {
            while (!area->subWindowList().isEmpty()) {
                delete area->subWindowList().first();
                QCoreApplication::processEvents();
            }
        }
    accept();
    QCoreApplication::quit();
}
