#pragma once
// TTaxSummaryForm: the stay-on-top window of a TSummary's totals per VAT rate, with its print
// button; ShowSummary fills it from the current totals.
#include "DataSource.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <QWidget>

class QToolButton;
class TzvDBGrid;

class TTaxSummaryForm : public QWidget
{
    Q_OBJECT
public:
    explicit TTaxSummaryForm(TSummary *owner);
    MemDataSet CDS;
    TzvDBGrid *zvDBGrid1 = nullptr;
    QToolButton *SpButtonPrint = nullptr;
    // The report manager of the print group "Итоговые суммы" over CDS, with "VARCaption".
    void Print();

private:
    DataSource FSource{nullptr, &CDS};
};

// True: fills and shows the summary's window (made when missing); False: frees it.
void ShowSummary(TSummary *summary, bool Value);
TTaxSummaryForm *SummaryForm(TSummary *summary);
// Makes the one-second timer of a summary that frees itself after its window closed
// (FreeOnClose); tests replace it to drive the ticks.
extern std::function<QTimer *()> SummaryFreeTimerFactory;
