#pragma once
// "Формирование ответа по накладной в ЭДО": confirm or refuse, a comment, and the INN/KPP of the
// supplier and of the buyer (our data), each pair with a picker of organisations.
#include "SupplierAnswers.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class TEDOAnswerDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEDOAnswerDialogForm(QWidget *parent = nullptr);
    QRadioButton *RadioConfirm = nullptr, *RadioRefuse = nullptr;
    QLineEdit *EditComment = nullptr;
    QLineEdit *EditInnOrg = nullptr, *EditKppOrg = nullptr, *EditInnConsignee = nullptr, *EditKppConsignee = nullptr;

    // Fills the pair from a picked organisation (the INN "inn/kpp" split when the KPP is empty).
    void SetOrgValues(qint64 IDOrg, bool supplier);
    // "Принять": both INNs are needed.
    void Accept();

    void SetValues(const TEDOAnswerValues &v);
    TEDOAnswerValues Values() const;
};

bool AskEDOAnswerDialog(QWidget *parent, TEDOAnswerValues &values);
