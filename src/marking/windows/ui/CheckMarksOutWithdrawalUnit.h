#pragma once
// "Марки в расходных документах (списания)": the marks of the write-offs, with the withdrawal type of their reason, sent as 552. The outgoing marks list with its own document condition,
// columns and sending commands.
#include "CheckMarksOutExternalUnit.h"

class TCheckMarksOutWithdrawalForm : public TCheckMarksOutExternalForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutWithdrawalForm(QWidget *parent = nullptr);
};
