/*
 * Adds four reason check boxes to the shared mark-count frame and copies their states into the
 * filter object it is given. The boxes are created before the frame's closing step.
 */
#include "CheckCountMarksOutUnit.h"

#include <QCheckBox>

TCheckCountMarksOutForm::TCheckCountMarksOutForm(QWidget *parent)
    : TCheckCountMarksForm(parent, QStringLiteral("Проверка количества марок в расходных накладных"), true)
{
    // Each box starts checked, so before the user changes anything all four kinds of reason are
    // asked for.
    auto box = [this](const char *name, const char *caption) {
        auto *c = new QCheckBox(QString::fromUtf8(caption));
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
        AddFilter(QString(), c);
        return c;
    };
    CheckAddTransfers = box("CheckAddTransfers", "Добавить перебросы");
    CheckAddReturns = box("CheckAddReturns", "Добавить возвраты");
    CheckAddCashReceipts = box("CheckAddCashReceipts", "Добавить чеки ТЗ");
    CheckAddOtherReasons = box("CheckAddOtherReasons", "Добавить все остальные основания");
    // CheckCountOutColumns returns a reference to the whole array, so std::size still sees its 22
    // rows.
    FinishCountCreate(CheckCountOutColumns(), int(std::size(CheckCountOutColumns())));
}

void TCheckCountMarksOutForm::FillFilter(CheckCountMarksFilter &F) const
{
    F.Transfers = CheckAddTransfers->isChecked();
    F.Returns = CheckAddReturns->isChecked();
    F.CashReceipts = CheckAddCashReceipts->isChecked();
    F.OtherReasons = CheckAddOtherReasons->isChecked();
}
