/*
 * Shows a text file in a read-only memo and gives TSQLTrace a callback that opens a new window for
 * each file name it passes.
 */
#include "SQLLogViewForm.h"

#include "Codepage.h"
#include "DM.h"
#include "SQLTrace.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TSQLLogViewForm::TSQLLogViewForm(QWidget *owner) : TForm(owner, Qt::Window)
{
    setObjectName(QStringLiteral("SQLLogViewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
}

void TSQLLogViewForm::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    setWindowTitle(fileName);
    QFile f(fileName);
    // A file that cannot be opened leaves the memo empty, with no message.
    Memo->setPlainText(f.open(QIODevice::ReadOnly) ? Codepage::fromAnsi(f.readAll()) : QString());
}

void RegisterSQLLogViewForm()
{
    TSQLTrace::SetSQLLogViewer([](const QString &fileName) {
        // Nobody keeps this pointer: WA_DeleteOnClose frees the form when it is closed.
        auto *form = new TSQLLogViewForm();
        form->SetFileName(fileName);
        form->show();
    });
}
