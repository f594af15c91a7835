#pragma once
// The two small dialogs of the specifications: "Готовая продукция" (TEditSpecForm: the
// finished goods item and its price with two decimals) and "Состав спецификации по товару"
// (TEditSpecRowsForm: a component goods item and its quantity as the text of a fraction).
#include "Currency.h"

#include <QDialog>

class QLineEdit;
class TzvComboEdit;
class TzvRefElement;
class ValidateEdit;

class TEditSpecBaseForm : public QDialog
{
    Q_OBJECT
public:
    qint64 IDGoods() const;
    void SetIDGoods(qint64 Value);

    TzvComboEdit *EditName = nullptr;

protected:
    TEditSpecBaseForm(QWidget *parent, const QString &Caption);
    // The row after the goods field, then the buttons.
    void AddRowAndButtons(const QString &Caption, QWidget *Edit);

private:
    TzvRefElement *FGoods = nullptr;
};

class TEditSpecForm : public TEditSpecBaseForm
{
    Q_OBJECT
public:
    explicit TEditSpecForm(QWidget *parent = nullptr);
    Currency Price() const;
    void SetPrice(Currency Value);

    ValidateEdit *EditPrice = nullptr;
};

class TEditSpecRowsForm : public TEditSpecBaseForm
{
    Q_OBJECT
public:
    explicit TEditSpecRowsForm(QWidget *parent = nullptr);

    QLineEdit *EditQuantity = nullptr;
};
