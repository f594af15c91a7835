#pragma once
// The edit form "Орган сертификации" of the certifying bodies; the card rules are the
// element's (p2RefElementSertifUnit.h).
#include "RefCardForm.h"

class TEditSertifForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditSertifForm(QWidget *parent = nullptr);
};
