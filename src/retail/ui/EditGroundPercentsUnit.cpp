/*
 * Lays out the three numeric fields of one discount threshold with an accept/cancel row; loading,
 * reading and checking the values is left to the caller, through the public widgets.
 */
#include "EditGroundPercentsUnit.h"

#include "DialogParts.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

TEditGroundPercentsForm::TEditGroundPercentsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditGroundPercentsForm"));
    auto *form = new QFormLayout(this);
    auto spin = [this](const char *name, int decimals) {
        auto *e = new QDoubleSpinBox(this);
        e->setObjectName(QLatin1String(name));
        e->setDecimals(decimals);
        // The default range of QDoubleSpinBox is 0 to 99.99, which would clamp larger purchase
        // sums and rule out negative percents.
        e->setRange(-1e12, 1e12);
        return e;
    };
    EditMaxGround = spin("EditMaxGround", 2);
    EditPercent = spin("EditPercent", 4);
    EditMGPercent = spin("EditMGPercent", 4);
    form->addRow(QStringLiteral("- сумма покупок"), EditMaxGround);
    form->addRow(QStringLiteral("- процент изменения (+/-)"), EditPercent);
    form->addRow(QStringLiteral("- процент изменения наценки(+/-)"), EditMGPercent);
    form->addRow(dialogparts::AddAcceptCancelRow(this));
    // The buttons are looked up by object name, so this must follow AddAcceptCancelRow(), and
    // renaming them there would leave these pointers null.
    BtnOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    BtnCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
}
