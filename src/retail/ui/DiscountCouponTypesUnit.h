#pragma once
// "Типовые купоны на скидки": the filters on the page "Фильтры" (storage, activity, actuality,
// kept in the local settings), the types on "Данные" after "Открыть"; add, change and delete
// with a one-row refresh after a change.
#include "DiscountBookForms.h"
#include "DiscountCouponTypesBook.h"

class QStackedWidget;
class TzvComboEdit;

class TDiscountCouponTypesForm : public TDiscountBookListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDiscountCouponTypesForm(QWidget *parent = nullptr);
    ~TDiscountCouponTypesForm() override;

    QStackedWidget *Pages = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QComboBox *EditActive = nullptr, *EditActual = nullptr;

    void Open(qint64 ID) override;
    qint64 Insert();
    bool Edit(qint64 ID);
    bool Delete(qint64 ID);
    void ActionDeleteExecute();
    TCouponTypeFilter Filter() const;
};
