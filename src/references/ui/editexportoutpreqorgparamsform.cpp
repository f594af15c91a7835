/*
 * Lets the user edit four text fields of one organisation element. The constructor copies the
 * element's values into line edits, the browse buttons change only those edits, and Save() carries
 * the texts back to the element and updates it. Until "OK" is pressed the element is not changed,
 * so cancelling needs no undo.
 */
#include "editexportoutpreqorgparamsform.h"

#include "p2RefElementOrgsUnit.h"
#include "zvVariants.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These field names are used twice, for reading in the constructor and for writing in Save(), so
// both sides stay on the same field.
const QString kEmail = QStringLiteral("EXPORT_OUT_PREQ_EMAIL");
const QString kFileName = QStringLiteral("EXPORT_OUT_PREQ_FILENAME");
const QString kReportName = QStringLiteral("EXPORT_OUT_PREQ_REPORTNAME");
const QString kDir = QStringLiteral("EXPORT_OUT_PREQ_DIR");

QLineEdit *newEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

// The element is used without a null check and is kept as a plain pointer that the dialog does not
// delete. It must therefore exist and outlive the dialog.
Teditexportoutpreqorgparamsform::Teditexportoutpreqorgparamsform(tp2RefElementOrgs *Element, QWidget *parent)
    : QDialog(parent), FElement(Element)
{
    setWindowTitle(QStringLiteral("Параметры экспорта заявки данному поставщику"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    EditEmail = newEdit(this, "EditEmail", Element->AsString(kEmail));
    f->addRow(QStringLiteral("Электронная почта для отправки заявок:"), EditEmail);
    auto *fileRow = new QHBoxLayout;
    EditFileName = newEdit(this, "EditFileName", Element->AsString(kFileName));
    BtnBrowse = new QPushButton(QStringLiteral("..."), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter could
    // open the file chooser instead of pressing "OK".
    BtnBrowse->setAutoDefault(false);
    fileRow->addWidget(EditFileName, 1);
    fileRow->addWidget(BtnBrowse);
    f->addRow(QStringLiteral("Скрипт экспорта:"), fileRow);
    EditReportName = newEdit(this, "EditReportName", Element->AsString(kReportName));
    f->addRow(QStringLiteral("Вариант печатной формы для экспорта:"), EditReportName);
    auto *dirRow = new QHBoxLayout;
    EditDir = newEdit(this, "EditDir", Element->AsString(kDir));
    BtnBrowseDir = new QPushButton(QStringLiteral("..."), this);
    BtnBrowseDir->setObjectName(QStringLiteral("BtnBrowseDir"));
    BtnBrowseDir->setAutoDefault(false);
    dirRow->addWidget(EditDir, 1);
    dirRow->addWidget(BtnBrowseDir);
    f->addRow(QStringLiteral("Папка для файлов заявок:"), dirRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    main->addLayout(buttons);
    connect(BtnBrowse, &QPushButton::clicked, this, [this] {
        // The chooser starts from the path now in the field. It returns an empty string when
        // cancelled, and the typed path is then kept.
        const QString file = QFileDialog::getOpenFileName(this, QString(), EditFileName->text());
        if (!file.isEmpty())
            EditFileName->setText(file);
    });
    connect(BtnBrowseDir, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), EditDir->text());
        if (!dir.isEmpty())
            EditDir->setText(dir);
    });
    // accept() comes after Save(), so the dialog reports success only once the update call has
    // returned.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Teditexportoutpreqorgparamsform::Save()
{
    FElement->SetValue(kEmail, AsVarNull_String(EditEmail->text()));
    FElement->SetValue(kFileName, AsVarNull_String(EditFileName->text()));
    FElement->SetValue(kReportName, AsVarNull_String(EditReportName->text()));
    FElement->SetValue(kDir, AsVarNull_String(EditDir->text()));
    // The update comes last so that it covers all four values. Called earlier, it would miss the
    // fields set after it.
    FElement->Update();
}
