/*
 * Builds shared widgets for small dialogs: a button that closes its dialog with a given result
 * code and, using it, a name prompt whose line edit the caller reads afterwards.
 */
#include "DesignerDialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton *ResultButton(QDialog *dialog, const char *name, const QString &caption, int result)
{
    auto *b = new QPushButton(caption, dialog);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default; with that off, Enter stays with the button set as
    // default.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return b;
}

QLineEdit *BuildNameDialog(QDialog *dialog, const QString &caption, const QString &label, const QString &cancelText)
{
    dialog->setWindowTitle(caption);
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(new QLabel(label, dialog));
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("EditName"));
    edit->setMinimumWidth(320);
    v->addWidget(edit);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // Result 1 equals QDialog::Accepted, while 2 differs from the 0 that Escape gives.
    QPushButton *ok = ResultButton(dialog, "BitBtnOk", QStringLiteral("Принять"), 1);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(ResultButton(dialog, "BitBtnCancel", cancelText, 2));
    v->addLayout(row);
    return edit;
}
