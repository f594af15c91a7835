/*
 * Asks for one source of finance in a modal dialog and returns its ID. The combo edit is bound to
 * an organisation element, and that element, not the visible text, carries the ID in and out.
 */
#include "GetFinanceUnit.h"

#include "ComboeditClassHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGetFinanceForm::TGetFinanceForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetFinanceForm"));
    setWindowTitle(QStringLiteral("Выбор источника финансирования"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Укажите источник финансирования:"), this));
    EditFinance = new TzvComboEdit(this);
    EditFinance->setObjectName(QStringLiteral("EditFinance"));
    EditFinance->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    l->addWidget(EditFinance);
    FElement = BindComboEditToElement(EditFinance, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSourceFinance"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // Enter accepts the dialog through this button.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

qint64 GetFinanceSource(qint64 ID)
{
    TGetFinanceForm dlg;
    // An ID of 0 means no preset, and the field is left as the binding created it.
    if (ID != 0 && dlg.Element())
        dlg.Element()->SetIDInt(ID);
    // Cancelling and a missing element both give 0, so a caller has to read 0 as nothing chosen
    // and must not store it as an ID.
    if (dlg.exec() != QDialog::Accepted || !dlg.Element())
        return 0;
    return dlg.Element()->IDInt();
}
