/*
 * Shows a small modal-style form that collects a goods group and a percentage. It stores nothing
 * itself: the buttons just accept or reject, and the caller reads GroupID and EditPercent
 * afterwards. GroupID and SetGroupID both go through the element bound to EditGoodsGroup at the
 * end of the constructor.
 */
#include "EditPercUnit.h"

#include "ComboeditClassHelper.h"
#include "PaymentFormsCommon.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "zvComboEdit.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TEditPercForm::TEditPercForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditPercForm"));
    setWindowTitle(QStringLiteral("Укажите %"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Товарная группа"), this), 0, 0, 1, 2);
    EditGoodsGroup = new TzvComboEdit(this);
    EditGoodsGroup->setObjectName(QStringLiteral("EditGoodsGroup"));
    grid->addWidget(EditGoodsGroup, 1, 0, 1, 2);
    EditPercent = new QDoubleSpinBox(this);
    EditPercent->setObjectName(QStringLiteral("EditPercent"));
    EditPercent->setRange(-1000, 1000);
    // Four decimals are kept, so a value of 12.34567 is rounded to 12.3457. Negative percentages
    // are allowed by the range.
    EditPercent->setDecimals(4);
    grid->addWidget(EditPercent, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("- %"), this), 2, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // The default button lets Enter accept the dialog.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 2);
    BindComboEditToElement(EditGoodsGroup, RefElementClass<Tp2RefElementGoodsGroups>());
}

qint64 TEditPercForm::GroupID() const { return ComboID(EditGoodsGroup); }

void TEditPercForm::SetGroupID(qint64 ID) { SetComboID(EditGoodsGroup, ID); }
