/*
 * Asks for a percentage, a rounding variant and a scope. Ask() is the whole round trip: it builds
 * the dialog on the stack, runs it and copies out the values. The constructor restores the two
 * combo boxes from the settings and the destructor saves them, while the percentage starts afresh
 * each time.
 */
#include "SelectPricePercentUnit.h"

#include "AppIniFile.h"
#include "Rounding.h"
#include "StringList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace {
const QString kPercentSection = QStringLiteral("TSelectPricePercentForm");
}

TSelectPricePercentForm::TSelectPricePercentForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectPricePercentForm"));
    setWindowTitle(QStringLiteral("Изменение цен:"));
    auto *form = new QFormLayout(this);
    EditPercent = new QDoubleSpinBox(this);
    EditPercent->setObjectName(QStringLiteral("EditPercent"));
    EditPercent->setDecimals(2);
    // A negative value is a discount, and it cannot go beyond 100 percent.
    EditPercent->setRange(-100, 10000);
    form->addRow(QStringLiteral("надбавка, скидка (%)"), EditPercent);
    EditRounding = new QComboBox(this);
    EditRounding->setObjectName(QStringLiteral("EditRounding"));
    StringList variants;
    GetRoundingMoneyVariants(variants);
    for (int i = 0; i < variants.Count(); ++i)
        EditRounding->addItem(variants[i]);
    form->addRow(QStringLiteral("Округлять:"), EditRounding);
    EditScope = new QComboBox(this);
    EditScope->setObjectName(QStringLiteral("EditScope"));
    EditScope->addItems({QStringLiteral("Все строки"), QStringLiteral("Выделенные строки"), QStringLiteral("Текущая строка")});
    form->addRow(QStringLiteral("Область применения:"), EditScope);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    for (QComboBox *c : {EditRounding, EditScope}) {
        // The object names serve as setting keys, so renaming a combo box loses its saved choice.
        // An index outside the list falls back to 0: a stored 5 with three scopes selects the
        // first.
        const int i = GetAppIniFile()->ReadInteger(kPercentSection, c->objectName(), 0);
        c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
    }
}

// Runs after a cancel too, so the last selected variants are kept even if the dialog was not
// accepted.
TSelectPricePercentForm::~TSelectPricePercentForm()
{
    for (QComboBox *c : {EditRounding, EditScope})
        GetAppIniFile()->WriteInteger(kPercentSection, c->objectName(), c->currentIndex());
}

// The output arguments are written only on acceptance. Rounding and Scope are positions in the
// lists, for example 2 for the current line, so callers depend on the order of the items.
bool TSelectPricePercentForm::Ask(QWidget *parent, double &Percent, int &Rounding, int &Scope)
{
    TSelectPricePercentForm d(parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    Percent = d.EditPercent->value();
    Rounding = d.EditRounding->currentIndex();
    Scope = d.EditScope->currentIndex();
    return true;
}
