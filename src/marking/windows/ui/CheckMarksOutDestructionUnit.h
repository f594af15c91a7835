#pragma once
// "Марки в расходных документах для уничтожения": every row of the documents handing goods over for destruction, with or without a mark, sent as 541. The outgoing marks list with its own document condition,
// columns and sending commands.
#include "CheckMarksOutExternalUnit.h"

class TCheckMarksOutDestructionForm : public TCheckMarksOutExternalForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutDestructionForm(QWidget *parent = nullptr);
};
