#pragma once
// The card "Множество" of the enumerations book; its rules are the element's.
#include "RefCardForm.h"

class TEditEnumsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditEnumsForm(QWidget *parent = nullptr);
};
