#pragma once
// The header dialog "Атрибуты прайс-листа": the supplier (a field bound to the organisations
// book), the list's code, discount, comment, import and request-export settings and the ready
// flag. "Принять" without a supplier warns "Необходимо выбрать поставщика прайс-листов из
// списка контрагентов" and the dialog stays. The values' rules are the element's
// (ElementPricesUnit.h).
#include "ElementPricesUnit.h"
#include "RefCardForm.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TzvComboEdit;

class TEditPricesHeadersForm : public TRefCardForm, public IPricesHeaderForm
{
    Q_OBJECT
public:
    explicit TEditPricesHeadersForm(QWidget *parent = nullptr);

    void ShowHeader(const TPricesHeaderValues &Values) override;
    TPricesHeaderValues ReadHeader() override;

    TzvComboEdit *EditOrg = nullptr;
    QLineEdit *EditID = nullptr;
    QDoubleSpinBox *EditDiscount = nullptr;
    QLineEdit *EditCode = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QLineEdit *EditImportFilename = nullptr;
    // The choice of a stored import variant (GetVarListUnit.h).
    QPushButton *BtnIni = nullptr;
    QLineEdit *EditImportFilePattern = nullptr;
    QLineEdit *EditExport_Out_Preq_email = nullptr;
    QLineEdit *EditExport_out_preq_filename = nullptr;
    QLineEdit *EditExport_OUT_PREQ_REPORTNAME = nullptr;
    QCheckBox *EditCanUse = nullptr;

protected:
    bool AcceptCard() override;
};
