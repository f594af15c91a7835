#pragma once
// "Марки в расходных документах, отличных от кассового чека": the marks of the withdrawals outside the cash register, sent as 512. The outgoing marks list with its own document condition,
// columns and sending commands.
#include "CheckMarksOutExternalUnit.h"

class TCheckMarksOutWithdrawalWOKKTForm : public TCheckMarksOutExternalForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutWithdrawalWOKKTForm(QWidget *parent = nullptr);
};
