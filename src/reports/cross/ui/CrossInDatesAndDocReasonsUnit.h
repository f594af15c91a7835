/*
 * Settles the two points the shared base leaves open, the incoming direction and the kind of
 * reason thread; the controls, query building and chart are inherited.
 */
#pragma once
// The dates-and-reasons cross report over the receipt documents.
#include "CrossDatesAndDocReasonsBase.h"

class TCrossInDatesAndDocReasonsForm : public TCrossDatesAndDocReasonsBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossInDatesAndDocReasonsForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: временные интервалы/основания в приходных документах"); }

protected:
    TCrossDirection Direction() const override { return TCrossDirection::In; }
    TCrossDocReasonDatesDBThread *CreateReasonThread() const override;
};
