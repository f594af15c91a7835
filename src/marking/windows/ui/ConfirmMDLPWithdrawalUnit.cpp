#include "ConfirmMDLPWithdrawalUnit.h"

#include "MDLPCodeTexts.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
QFrame *rule(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    return f;
}
} // namespace

TConfirmMDLPWithdrawalForm::TConfirmMDLPWithdrawalForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Подтвердите списание в МДЛП"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Вы хотите послать списание 552 по выбранным маркам в МДЛП?\r\nБудьте осторожны, операцию "
                                       "нельзя отменить, \r\n  и операция списания не будет отражена в документах базы данных!"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    auto *row = new QHBoxLayout;
    EditWithdrawalType = new QComboBox(this);
    EditWithdrawalType->setObjectName(QStringLiteral("EditWithdrawalType"));
    EditWithdrawalType->setEditable(false);
    row->addWidget(EditWithdrawalType, 1);
    row->addWidget(new QLabel(QStringLiteral("- тип списания"), this));
    layout->addLayout(row);
    layout->addWidget(rule(this));
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, Button1, Button2, "Button1", "Button2"));
    for (const TMDLPCodeName &r : MDLPWithdrawalTypeNames) {
        EditWithdrawalType->addItem(QString::number(r.Code) + QStringLiteral(": ") + QString::fromUtf8(r.Name));
        if (r.Code == 23)
            EditWithdrawalType->setCurrentIndex(EditWithdrawalType->count() - 1);
    }
    connect(Button1, &QPushButton::clicked, this, &TConfirmMDLPWithdrawalForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TConfirmMDLPWithdrawalForm::GetCurrWithdrawalType() const
{
    const QString text = EditWithdrawalType->currentIndex() < 0 ? QString() : EditWithdrawalType->currentText();
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.left(colon).trimmed();
}

void TConfirmMDLPWithdrawalForm::Button1Click()
{
    if (EditWithdrawalType->currentIndex() < 0) {
        CreateHintW(QStringLiteral("Необходимо выбрать тип списания"));
        return;
    }
    accept();
}

TMDLPQueryWithdrawalReasonForm::TMDLPQueryWithdrawalReasonForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор варианта:"));
    auto *layout = new QVBoxLayout(this);
    LabCap = new QLabel(QStringLiteral("Укажите причину вывода(ввода) из оборота"), this);
    LabCap->setObjectName(QStringLiteral("LabCap"));
    LabCap->setAlignment(Qt::AlignCenter);
    LabCap->setWordWrap(true);
    layout->addWidget(LabCap);
    layout->addWidget(rule(this));
    EditWithdrawalType = new QComboBox(this);
    EditWithdrawalType->setObjectName(QStringLiteral("EditWithdrawalType"));
    EditWithdrawalType->setEditable(false);
    layout->addWidget(EditWithdrawalType);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    for (const TMDLPCodeName &r : MDLPWithdrawalReasonNames)
        EditWithdrawalType->addItem(QString::fromUtf8(r.Name), QString::number(r.Code));
    EditWithdrawalType->setCurrentIndex(0);
    EditWithdrawalType->setFocus();
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
}

bool QueryWithdrawalReason(QString &Code, const QString &Caption)
{
    Code.clear();
    auto dlg = std::make_unique<TMDLPQueryWithdrawalReasonForm>();
    if (!Caption.isEmpty())
        dlg->LabCap->setText(Caption);
    if (dlg->exec() != QDialog::Accepted)
        return false;
    Code = dlg->EditWithdrawalType->currentData().toString();
    return true;
}
