#pragma once
// The card "Редактор внешних кодов": our organisation (none: the code is common to all), the
// counterparty, the code and "Используется по-умолчанию". "Принять" warns and stays open
// without a counterparty or a code (OrgCodesCardWarning).
#include "RefCardForm.h"

class TEditOrgCodesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOrgCodesForm(QWidget *parent = nullptr);

protected:
    bool AcceptCard() override;
};
