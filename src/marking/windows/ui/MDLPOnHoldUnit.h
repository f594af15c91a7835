#pragma once
// The marks of our organisation whose circulation the service has suspended.
#include "MDLPSuspendedForm.h"

class TMDLPOnHoldForm : public TMDLPSuspendedForm
{
    Q_OBJECT
public:
    explicit TMDLPOnHoldForm(QWidget *parent = nullptr) : TMDLPSuspendedForm(TMDLPSuspendedKind::OnHold, parent) {}
};
