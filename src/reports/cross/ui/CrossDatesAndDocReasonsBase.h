#pragma once
// The window of the dates-and-reasons cross report, shared by the issues and receipts twins:
// rows are hours, days, months, quarters or years, columns the document reasons (the checked
// ones, else all), a total per row, a totals grid under the splitter and, on request, a row for
// every interval of the period. The run, the totals and printing are the cross report base's.
#include "CrossReportFormUnit.h"

class QCheckBox;
class QComboBox;
class TCrossDocReasonDatesDBThread;

class TCrossDatesAndDocReasonsBase : public TCrossReportForm
{
    Q_OBJECT
public:
    // The completion handler (main thread): the frame's.
    void DBThreadTerminate(TDBThread *Thread) { OpenTerminate(Thread); }
    void DBThreadPostRecord(TDBThread *Thread, DataSet *Row) override;
    // The report's print variables, in their order.
    void SetPrintVariables() override;
    void NGraphClick();

    QToolButton *SpButtonGraph = nullptr;
    QComboBox *EditDetail = nullptr;
    QCheckBox *CheckAllValues = nullptr;

    // The chart of the last NGraphClick (the chart window takes it over once it exists).
    TCrossChart LastChart;

protected:
    explicit TCrossDatesAndDocReasonsBase(QWidget *parent, const QString &Caption);
    virtual TCrossDirection Direction() const = 0;
    virtual TCrossDocReasonDatesDBThread *CreateReasonThread() const = 0;
    TDBThread *CreateThread() override;
    void BuildCrossQuery(TDBThread *Thread) override;
};
