#pragma once
// The service card "Услуга" (the values are the services element's, ContractPickers.h).
#include "RefCardForm.h"

class TEditServiceJobsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditServiceJobsForm(QWidget *parent = nullptr);
};
