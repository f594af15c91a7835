#include "ConfirmInventarChangeOstatUnit.h"

#include "DateEdit.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TConfirmInventarChangeOstatForm::TConfirmInventarChangeOstatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmInventarChangeOstatForm"));
    setWindowTitle(QStringLiteral("Запрос параметров:"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Вы хотите:"), this);
    auto *g = new QVBoxLayout(group);
    RadioClear = new QRadioButton(QStringLiteral("Обнулить \"остаток реально\""), group);
    RadioClear->setObjectName(QStringLiteral("RadioClear"));
    RadioClear->setChecked(true);
    RadioRestore = new QRadioButton(QStringLiteral("Привести \"остаток реально\" в соответствие с текущим остатком"), group);
    RadioRestore->setObjectName(QStringLiteral("RadioRestore"));
    g->addWidget(RadioClear);
    g->addWidget(RadioRestore);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Провести эту операцию только для позиций, пришедших ПОСЛЕ даты (включительно):"), this));
    EditAfter = new DateEdit(this);
    EditAfter->setObjectName(QStringLiteral("EditAfter"));
    EditAfter->SetDate(0);
    layout->addWidget(EditAfter);
    layout->addWidget(new QLabel(QStringLiteral("Пришедших ДО даты (включительно):"), this));
    EditBefore = new DateEdit(this);
    EditBefore->setObjectName(QStringLiteral("EditBefore"));
    EditBefore->SetDate(0);
    layout->addWidget(EditBefore);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TConfirmInventarChangeOstatForm::Restore() const { return RadioRestore->isChecked(); }
DateTime TConfirmInventarChangeOstatForm::After() const { return EditAfter->Date(); }
DateTime TConfirmInventarChangeOstatForm::Before() const { return EditBefore->Date(); }
