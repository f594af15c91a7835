#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Основания для основных операций": the
// document reason the cash desk puts on a receipt, per kind of receipt (key part A) and way of
// payment (key part B), each with the flag that lets it win over a fixed-discount rule's reason.
// All 28 reasons are loaded and saved before the 27 flags.
#include "ParamsFrameBase.h"

class QGridLayout;

// The reasons stand in two columns where the page is wide enough for both, else in one.
class TParamsFrameDocsInvoicesCashReasons : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashReasons(QWidget *Owner);
    int Columns() const { return FColumns; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    struct TRow
    {
        QWidget *Label, *Edit, *Flag;
    };
    QGridLayout *FGridReasons = nullptr;
    QList<QWidget *> FHeaders;
    QList<TRow> FRows;
    int FColumns = 0;
    int FTwoColumnsWidth = 0;
    void arrange(int Columns);
};
