#include "EditOrgsSpecSJUnit.h"

#include "ContractPickers.h"
#include "Formatting.h"
#include "zvComboEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditOrgsSpecSJForm::TEditOrgsSpecSJForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактирование состава спецификации по услугам"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    EditServiceJob = AddRef(f, "EditServiceJob", QStringLiteral("услуга"), RefElementClass<tp2RefElementServiceJobs>());
    EditPrice = AddEdit(f, "EditPrice", QStringLiteral("цена"));
    EditQuantity = AddEdit(f, "EditQuantity", QStringLiteral("количество\nединиц"), true);
    EditQuantityMinutes = AddEdit(f, "EditQuantityMinutes", QString(), true);
    EditQuantityMinutes->setVisible(false);
    EditQuantityMinutes->setEnabled(false);
    AddButtons(main);
    BtnOk->setObjectName(QStringLiteral("ButtonOk"));
    BtnCancel->setObjectName(QStringLiteral("ButtonCancel"));
}

qint64 TEditOrgsSpecSJForm::GetID_SERVICE_JOBS() const { return BoundID(EditServiceJob); }
void TEditOrgsSpecSJForm::SetID_SERVICE_JOBS(qint64 Value) { SetBoundID(EditServiceJob, Value); }

Currency TEditOrgsSpecSJForm::Price() const
{
    return Tp2RefElementOutOrgsContractTypes::SpecPriceValue(EditPrice->text()).toCurrency();
}

void TEditOrgsSpecSJForm::SetPrice(Currency Value) { EditPrice->setText(FormatCurr(QStringLiteral("0.00"), Value)); }

int TEditOrgsSpecSJForm::Quantity() const { return EditQuantity->text().trimmed().toInt(); }

void TEditOrgsSpecSJForm::SetQuantity(int Value) { EditQuantity->setText(Value != 0 ? QString::number(Value) : QString()); }
