#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Скидки по типам операций": the discount
// matrix of the cash desk. Each row is a kind of discount (key part A) with, for the personal
// kinds, sub-rows per way of payment (key part B: "BN", "BN1", "Sert"); its cells are the
// percent, the vital-drug percent (which defaults to the percent), the time window, the
// register department (local) and a service barcode. Controls and keys come from one table of
// rows, so each cell is loaded from and saved to the one key its row and column give.
//
// The order row keeps only its departments and barcodes: its percents and times would be read
// by nobody, so they are not shown.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashDiscounts1 : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashDiscounts1(QWidget *Owner);

    // The control names of the matrix, in the order of the rows (percent, vital-drug percent,
    // times, department, barcode of each row and sub-row).
    static QStringList MatrixControlNames();
};
