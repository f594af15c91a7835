/*
 * Collects a percent, a number of decimals and a price choice, and carries the last two over to
 * the next use. The constructor builds the controls and fills them from the local settings; the
 * destructor writes them back, so they are saved however the dialog was closed. The percent is not
 * stored and begins at zero.
 */
#include "GetZakupNacForm.h"

#include "AppIniFile.h"
#include "DocFormTools.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString kZakupSection = QStringLiteral("TGetZakupNacForm");
}

TGetZakupNacForm::TGetZakupNacForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetZakupNacForm"));
    setWindowTitle(QStringLiteral("Расчет закуп. цены или цены производителя"));
    auto *form = new QFormLayout(this);
    EditPercent = new QDoubleSpinBox(this);
    EditPercent->setObjectName(QStringLiteral("EditPercent"));
    EditPercent->setRange(-100, 100000);
    EditPercent->setDecimals(4);
    form->addRow(QStringLiteral("- % изменения"), EditPercent);
    EditRound = new QSpinBox(this);
    EditRound->setObjectName(QStringLiteral("EditRound"));
    EditRound->setRange(0, 5);
    form->addRow(QStringLiteral("-округление (знаков)"), EditRound);
    EditCenaType = new QComboBox(this);
    EditCenaType->setObjectName(QStringLiteral("EditCenaType"));
    EditCenaType->addItems({QStringLiteral("Цену закупки"), QStringLiteral("Цену производителя")});
    form->addRow(QStringLiteral("-рассчитать от продажной цены"), EditCenaType);
    form->addRow(docform::AddAcceptButtons(this, QStringLiteral("Отмена")));
    // Read only after the range is set: the spin box clamps to 0..5, so a stored 9 shows as 5.
    EditRound->setValue(GetAppIniFile()->ReadInteger(kZakupSection, QStringLiteral("EditRound"), 2));
    EditCenaType->setCurrentIndex(GetAppIniFile()->ReadInteger(kZakupSection, QStringLiteral("EditCenaType"), 0));
}

TGetZakupNacForm::~TGetZakupNacForm()
{
    // The controls are still alive here: the base destructor deletes child widgets after this
    // body.
    GetAppIniFile()->WriteInteger(kZakupSection, QStringLiteral("EditRound"), EditRound->value());
    GetAppIniFile()->WriteInteger(kZakupSection, QStringLiteral("EditCenaType"), EditCenaType->currentIndex());
}
