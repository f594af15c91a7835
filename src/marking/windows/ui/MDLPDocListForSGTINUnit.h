#pragma once
// The documents one SGTIN took part in, read from the service (with the archived ones when
// asked).
#include "MDLPServerListForm.h"

class TMDLPDOCListForSGTINForm : public TMDLPServerListForm
{
    Q_OBJECT
public:
    explicit TMDLPDOCListForSGTINForm(QWidget *parent = nullptr) : TMDLPServerListForm(TMDLPServerListKind::SGTIN, parent) {}
    // The listing with the window's SGTIN, archive box and organisation.
    void Open() { ActionOpenExecute(); }
};
