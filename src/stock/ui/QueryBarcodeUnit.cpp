#include "QueryBarcodeUnit.h"

#include "ScannerReceiver.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(QDialog *)> &TQueryBarcodeForm::ExecDialog()
{
    static std::function<int(QDialog *)> exec = [](QDialog *d) { return d->exec(); };
    return exec;
}

TQueryBarcodeForm::TQueryBarcodeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryBarcodeForm"));
    setWindowTitle(QStringLiteral("Введите штрихкод:"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Штрихкод:"), this));
    EditBarcode = new QLineEdit(this);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    row->addWidget(EditBarcode, 1);
    layout->addLayout(row);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (EditBarcode->text().isEmpty()) {
            CreateHintW(QStringLiteral("Не указан штрихкод"));
            return;
        }
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Scaner = new ScannerReceiver(this);
    Scaner->setObjectName(QStringLiteral("Scaner"));
    connect(Scaner, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditBarcode->setText(code);
        code.clear();
    });
}

bool QueryBarcode(QString &Barcode, QWidget *parent)
{
    TQueryBarcodeForm d(parent);
    Barcode.clear();
    if (TQueryBarcodeForm::ExecDialog()(&d) != QDialog::Accepted)
        return false;
    Barcode = d.EditBarcode->text();
    return true;
}
