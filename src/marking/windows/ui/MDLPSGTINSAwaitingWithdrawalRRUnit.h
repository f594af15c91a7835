#pragma once
// Our marks reported by withdrawal registrars whose withdrawal the service has not finished yet.
#include "MDLPSuspendedForm.h"

class TMDLPSGTINSAwaitingWithdrawalRRForm : public TMDLPSuspendedForm
{
    Q_OBJECT
public:
    explicit TMDLPSGTINSAwaitingWithdrawalRRForm(QWidget *parent = nullptr) : TMDLPSuspendedForm(TMDLPSuspendedKind::RR, parent) {}
};
