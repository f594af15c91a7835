#pragma once
// The edit form "Производитель" of the producers book; the card rules are the element's
// (p2RefElementProducersUnit.h). The name helpers change the case of the name and carry Latin
// letters over to Cyrillic.
#include "RefCardForm.h"

class QLineEdit;

class TEditProducersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditProducersForm(QWidget *parent = nullptr);
    QLineEdit *EditName = nullptr;
    QPushButton *BtnToUpper = nullptr;
    QPushButton *BtnToLower = nullptr;
    QPushButton *SpeedButton11 = nullptr;

private:
    void BtnToUpperClick(QObject *Sender);
};
