#pragma once
// The card "Единица измерений" of the units book; its rules are the element's.
#include "RefCardForm.h"

class TP2EditUnitsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TP2EditUnitsForm(QWidget *parent = nullptr);
};
