#pragma once
// The request header dialog "Заявка": number, date (may be emptied), supplier and storage (both
// bound to the organisations book), the comment for the supplier and "Заявка готова к
// отправке". The caption follows the number and the date ("Заявка %s от %s"); choosing a
// supplier switched off in the outside price-list service warns and the choice stands. The
// values' rules are the element's (p2RefElementPReqUnit.h): "Принять" without a supplier is
// refused there and the dialog stays.
#include "RefCardForm.h"
#include "p2RefElementPReqUnit.h"

class DateEdit;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class TEditPReqForm : public TRefCardForm, public IPReqHeaderForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditPReqForm(QWidget *parent = nullptr);

    void ShowHeader(const TPReqHeaderDialog &Values) override;
    TPReqHeaderDialog ReadHeader() override;
    void FormatCaption();
    // The supplier chosen in edit_ID_ORGS.
    void edit_ID_ORGSSetID();

    QLineEdit *edit_NUMBER_DOC = nullptr;
    DateEdit *edit_DATE_DOC = nullptr;
    TzvComboEdit *edit_ID_ORGS = nullptr;
    TzvComboEdit *Edit_ID_STORAGE = nullptr;
    QPlainTextEdit *edit_INFO = nullptr;
    QCheckBox *check_CAN_USE = nullptr;
};
