#pragma once
// "Подарки в рознице": the gift rules, all or "Только активные" (kept in the local settings
// with the sort), disabled rules painted in the "DISABLED" colours.
#include "DiscountBookForms.h"

class QCheckBox;

class TGoodsGiftsForm : public TDiscountBookListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGoodsGiftsForm(QWidget *parent = nullptr);
    ~TGoodsGiftsForm() override;

    QCheckBox *CheckOnlyEnabled = nullptr;

    void Open(qint64 ID) override;
    void Edit(qint64 ID);
    void ActionDeleteExecute();
};
