/*
 * Builds the curator card. The date row has no caption, so its tooltip is what tells the user its
 * meaning; the check box is placed below the rows, in the outer layout.
 */
#include "p2EditCuratorsUnit.h"

#include "DateEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditCuratorsForm::TEditCuratorsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Куратор"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("ФИО:"));
    AddEdit(f, "EditID", QString(), true);
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Активен"));
    AddDate(f, "EditDateDisabled", QString())->setToolTip(QStringLiteral("Дата активации/дезактивации"));
    AddButtons(main);
}
