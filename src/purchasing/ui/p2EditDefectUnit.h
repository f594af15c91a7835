#pragma once
// The edit form "Дефектура" of the shortage reference; the card rules are the element's
// (p2RefElementDefectUnit.h).
#include "RefCardForm.h"

class TEditDefectForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditDefectForm(QWidget *parent = nullptr);
};
