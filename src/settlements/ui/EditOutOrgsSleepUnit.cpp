#include "EditOutOrgsSleepUnit.h"

#include "ContractFreezes.h"
#include "DateEdit.h"
#include "DialogParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TEditOutOrgsSleepForm::TEditOutOrgsSleepForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Заморозка договора:"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditDAte = new DateEdit(this);
    EditDAte->setObjectName(QStringLiteral("EditDAte"));
    EditDays = new QSpinBox(this);
    EditDays->setObjectName(QStringLiteral("EditDays"));
    EditDays->setRange(0, 100000);
    EditMaxDate = new DateEdit(this);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    form->addRow(QStringLiteral("дата заморозки"), EditDAte);
    form->addRow(QStringLiteral("период заморозки (дней)"), EditDays);
    form->addRow(QStringLiteral("... до даты (включительно)"), EditMaxDate);
    layout->addLayout(form);
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, Button1, Button2, "Button1", "Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    const DateTime today = dt::DateOf(dt::Date());
    EditDAte->SetDate(today);
    EditMaxDate->SetDate(today);
    EditDays->setValue(1);
    connect(EditDays, &QSpinBox::valueChanged, this, [this] { EditDaysChange(); });
    connect(EditMaxDate, &QDateEdit::dateChanged, this, [this] { EditMaxDateChange(); });
    connect(EditDAte, &QDateEdit::dateChanged, this, [this] { EditDaysChange(); });
    setFixedSize(sizeHint());
}

DateTime TEditOutOrgsSleepForm::Date() const { return EditDAte->Date(); }

int TEditOutOrgsSleepForm::Days() const { return EditDays->value(); }

void TEditOutOrgsSleepForm::SetDays(int Days) { EditDays->setValue(Days); }

void TEditOutOrgsSleepForm::SetMaxDays(int MaxDays) { EditDays->setMaximum(MaxDays < 0 ? 100000 : std::max(MaxDays, 0)); }

void TEditOutOrgsSleepForm::EditDaysChange()
{
    if (FSyncing || EditDAte->Date() == 0 || EditDays->value() <= 0)
        return;
    const DateTime end = TContractFreezes::EndOf(EditDAte->Date(), EditDays->value());
    if (end != EditMaxDate->Date()) {
        FSyncing = true;
        EditMaxDate->SetDate(end);
        FSyncing = false;
    }
}

void TEditOutOrgsSleepForm::EditMaxDateChange()
{
    if (FSyncing || EditDAte->Date() == 0 || EditMaxDate->Date() == 0)
        return;
    const int days = TContractFreezes::DaysOf(EditDAte->Date(), EditMaxDate->Date());
    FSyncing = true;
    if (days != EditDays->value())
        EditDays->setValue(days);
    if (days > 0)
        EditMaxDate->SetDate(TContractFreezes::EndOf(EditDAte->Date(), EditDays->value()));
    FSyncing = false;
}
