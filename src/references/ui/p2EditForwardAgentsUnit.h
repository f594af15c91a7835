#pragma once
// The card "Экспедитор" of the forward agents book; its rules are the element's.
#include "RefCardForm.h"

class TEditForwardAgentsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditForwardAgentsForm(QWidget *parent = nullptr);
};
