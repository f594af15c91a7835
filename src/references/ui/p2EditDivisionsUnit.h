#pragma once
// The card "Отдел/Зал" of the divisions book: the own storage the division belongs to is
// picked from the organisations list opened on the own storages; the storage label takes the
// database's own word for a storage (ORGS_IS_STORAGE_NAME).
#include "RefCardForm.h"

class QLabel;

class TEditDivisionsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditDivisionsForm(QWidget *parent = nullptr);
    QLabel *LabStorage = nullptr;
};
