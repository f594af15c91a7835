#pragma once
// "Сводная ведомость реализации товаров по диапазонам сумм документов": the range window over the
// total sale sums of the outgoing invoices, with the number of documents and their average sum.
#include "RealizDiapazonUnit.h"

class TRealizDiapazonSumForm : public TRealizDiapazonForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRealizDiapazonSumForm(QWidget *parent = nullptr) : TRealizDiapazonForm(parent, TDiapazonKind::Summary) {}

protected:
    QString Subject() const override { return QStringLiteral("диапазонам сумм документов"); }
};
