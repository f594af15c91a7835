/*
 * Asks whether to generate or reconcile the incoming invoice and hands back two choices through
 * reference parameters. The function fills the boxes from the caller's values, runs the dialog or
 * its replacement, and reads the boxes again. The close box is only enabled or disabled to follow
 * the save box; its check mark is left alone.
 */
#include "ConfirmCheckPerebrosUnit.h"

#include "DocFormTools.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::function<bool(TConfirmCheckPerebrosForm &)> ConfirmCheckPerebrosRunner;

TConfirmCheckPerebrosForm::TConfirmCheckPerebrosForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmCheckPerebrosForm"));
    setWindowTitle(QStringLiteral("Генерация прихода"));
    auto *layout = new QVBoxLayout(this);
    LabCap = new QLabel(QStringLiteral("Сформировать приходную накладную?"), this);
    LabCap->setObjectName(QStringLiteral("LabCap"));
    layout->addWidget(LabCap);
    CheckSaveInvoice = new QCheckBox(QStringLiteral("Автоматически сохранить накладную"), this);
    CheckSaveInvoice->setObjectName(QStringLiteral("CheckSaveInvoice"));
    layout->addWidget(CheckSaveInvoice);
    CheckCloseInvoice = new QCheckBox(QStringLiteral("Закрыть накладную после генерации и сохранения"), this);
    CheckCloseInvoice->setObjectName(QStringLiteral("CheckCloseInvoice"));
    layout->addWidget(CheckCloseInvoice);
    layout->addWidget(docform::AddAcceptButtons(this, QStringLiteral("Отмена")));
    // clicked is not emitted by setChecked, so code that sets the box must call CheckEnabled
    // itself, as ConfirmCheckPerebros does.
    connect(CheckSaveInvoice, &QCheckBox::clicked, this, [this] { CheckEnabled(); });
    CheckEnabled();
}

void TConfirmCheckPerebrosForm::CheckEnabled() { CheckCloseInvoice->setEnabled(CheckSaveInvoice->isChecked()); }

bool ConfirmCheckPerebros(bool IsNew, bool &Save, bool &Close)
{
    TConfirmCheckPerebrosForm f;
    f.CheckSaveInvoice->setChecked(Save);
    f.CheckCloseInvoice->setChecked(Close);
    if (!IsNew)
        f.LabCap->setText(QStringLiteral("Согласовать соответствующую приходную накладную?"));
    f.CheckEnabled();
    const bool ok = ConfirmCheckPerebrosRunner ? ConfirmCheckPerebrosRunner(f) : f.exec() == QDialog::Accepted;
    // Read back after a cancel too, so the caller must look at the result first. A disabled close
    // box keeps its check: Close can be true while Save is false.
    Save = f.CheckSaveInvoice->isChecked();
    Close = f.CheckCloseInvoice->isChecked();
    return ok;
}
