#pragma once
// "Марки в расходных документах (перебросы)": the marks of the transfers between our own storages, sent as moves between our places (431). The outgoing marks list with its own document condition,
// columns and sending commands.
#include "CheckMarksOutExternalUnit.h"

class TCheckMarksOutInternalForm : public TCheckMarksOutExternalForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutInternalForm(QWidget *parent = nullptr);
};
