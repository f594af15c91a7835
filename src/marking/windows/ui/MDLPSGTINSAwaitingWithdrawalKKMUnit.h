#pragma once
// Our marks sold through cash registers whose withdrawal the service has not finished yet.
#include "MDLPSuspendedForm.h"

class TMDLPSGTINSAwaitingWithdrawalKKMForm : public TMDLPSuspendedForm
{
    Q_OBJECT
public:
    explicit TMDLPSGTINSAwaitingWithdrawalKKMForm(QWidget *parent = nullptr) : TMDLPSuspendedForm(TMDLPSuspendedKind::KKM, parent) {}
};
