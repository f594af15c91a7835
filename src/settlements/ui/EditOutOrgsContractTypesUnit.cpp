#include "EditOutOrgsContractTypesUnit.h"

#include "ContractPickers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The name and ID rows both cards begin with.
QFormLayout *TypesCardHead(TRefCardForm *f, QVBoxLayout *&main, const QString &title)
{
    f->setWindowTitle(title);
    main = new QVBoxLayout(f);
    auto *form = new QFormLayout;
    main->addLayout(form);
    auto *name = new QLineEdit(f);
    name->setObjectName(QStringLiteral("EditName"));
    form->addRow(QStringLiteral("Наименование"), name);
    auto *id = new QLineEdit(f);
    id->setObjectName(QStringLiteral("EditID"));
    id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), id));
    form->addRow(QStringLiteral("Код"), id);
    return form;
}

} // namespace

TEditOutOrgsContractTypesForm::TEditOutOrgsContractTypesForm(QWidget *parent) : TCardTimesForm(parent)
{
    QVBoxLayout *main = nullptr;
    QFormLayout *f = TypesCardHead(this, main, QStringLiteral("Типовой договор"));
    AddRef(f, "EditGroup", QStringLiteral("- группа"), RefElementClass<Tp2RefElementOutOrgsContractTypeGroups>());
    AddEdit(f, "EditDaysEnd", QStringLiteral("- срок действия в днях"), true);
    AddEdit(f, "EditSummary", QStringLiteral("- сумма договора"));
    AddEdit(f, "EditVisitorsCount", QStringLiteral("- макс. количество визитов"), true);
    AddEdit(f, "EditMaxSleepDays", QStringLiteral("- макс. количество дней заморозки"), true);
    f->addRow(new QLabel(QStringLiteral("- почасовая активность"), this));
    AddTimes(f, QStringLiteral("с"), QStringLiteral("по"));
    AddCheck(main, "EditIsCommon", QStringLiteral("Договора общего типа"));
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddButtons(main);
    BtnOk->setObjectName(QStringLiteral("BitBtn1"));
    BtnCancel->setObjectName(QStringLiteral("BitBtn2"));
}

TEditOutOrgsContractTypeGroupsForm::TEditOutOrgsContractTypeGroupsForm(QWidget *parent) : TRefCardForm(parent)
{
    QVBoxLayout *main = nullptr;
    TypesCardHead(this, main, QStringLiteral("Группа типовых договоров"));
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddButtons(main);
}
