#include "EditInventoryParamsUnit.h"

#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A date field that may stay empty: its lowest date reads as 0 and shows blank.
DateEdit *emptyableDate(QWidget *parent, const char *name)
{
    auto *e = new DateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setSpecialValueText(QStringLiteral(" "));
    return e;
}

} // namespace

TEditInventoryParamsForm::TEditInventoryParamsForm(DateTime today, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditInventoryParamsForm"));
    setWindowTitle(QStringLiteral("Создать инвентарную ведомость:"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    const auto add = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label") + field->objectName());
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(field, row++, 1);
    };
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    add(QStringLiteral("- склад/торговая точка"), EditStorage);
    EditDateDoc = emptyableDate(this, "EditDateDoc");
    EditDateDoc->SetDate(today);
    add(QStringLiteral("- дата инвентарной ведомости"), EditDateDoc);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(250);
    add(QStringLiteral("- номер/название \r\n  инвентарной ведомости"), EditName);
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    add(QStringLiteral("- описание/комментарий\r\n  /доп.информация"), EditComments);
    EditSourceOfFinance = new TzvComboEdit(this);
    EditSourceOfFinance->setObjectName(QStringLiteral("EditSourceOfFinance"));
    add(QStringLiteral("- источник финансирования"), EditSourceOfFinance);
    CheckCreateEmpty = new QCheckBox(QStringLiteral("Создать пустую ведомость"), this);
    CheckCreateEmpty->setObjectName(QStringLiteral("CheckCreateEmpty"));
    grid->addWidget(CheckCreateEmpty, row++, 1);
    EditDateBalances = emptyableDate(this, "EditDateBalances");
    EditDateBalances->SetDate(0);
    add(QStringLiteral("-расчет остатков на дату"), EditDateBalances);
    layout->addLayout(grid);

    layout->addLayout(dialogparts::AddAcceptCancelRow(this, BtnOk, BtnCancel));
    connect(BtnOk, &QPushButton::clicked, this, &TEditInventoryParamsForm::Accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    FSource = BindComboEditToElement(EditSourceOfFinance, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsSourceFinance"));
}

InventoryParams TEditInventoryParamsForm::Params() const
{
    InventoryParams p;
    p.IDStorage = FStorage->IDInt();
    p.DateDoc = EditDateDoc->Date();
    p.Name = EditName->text();
    p.Comments = EditComments->toPlainText();
    p.IDSourceOfFinance = FSource->IDInt();
    p.CreateEmpty = CheckCreateEmpty->isChecked();
    p.DateBalances = EditDateBalances->Date();
    return p;
}

void TEditInventoryParamsForm::SetStorage(qint64 id) { FStorage->SetIDInt(id); }
void TEditInventoryParamsForm::SetSourceOfFinance(qint64 id) { FSource->SetIDInt(id); }

void TEditInventoryParamsForm::Accept()
{
    const QString refusal = TInventorySheet::CheckParams(Params());
    if (!refusal.isEmpty()) {
        CreateHintW(refusal);
        return;
    }
    accept();
}
