/*
 * Asks for a report name in a modal dialog and hooks that question into the report manager.
 * AskXLSReportName builds the form for each question and turns its result into a string;
 * InstallXLSReportUi registers the function and the back end.
 */
#include "GetXLSRepoNameDialogUnit.h"

#include "RepoManager.h"
#include "XLSDMUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGetXLSRepoNameDialogForm::TGetXLSRepoNameDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetXLSRepoNameDialogForm"));
    setWindowTitle(QStringLiteral("Выбор имени отчета"));
    Label1 = new QLabel(QStringLiteral("Укажите имя отчета:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    // an empty name is no answer: the dialog stays
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        // Blanks alone count as empty, so three spaces keep the dialog open.
        if (!Edit1->text().trimmed().isEmpty())
            done(1);
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

QString AskXLSReportName()
{
    TGetXLSRepoNameDialogForm f;
    // Esc or the window's close button ends with 0, which also counts as cancelled. An accepted
    // name is not empty after trimming, so an empty string can stand for "cancelled".
    return f.exec() == 1 ? f.Edit1->text().trimmed() : QString();
}

void InstallXLSReportUi()
{
    SetXLSReportNameAsker(&AskXLSReportName);
    RegisterXLSDMBackend();
}
