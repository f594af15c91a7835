/*
 * Ties the shared dates-and-reasons window to outgoing documents by answering two virtuals, the
 * direction and the query thread.
 */
#pragma once
// The dates-and-reasons cross report over the issue documents.
#include "CrossDatesAndDocReasonsBase.h"

class TCrossOutDatesAndDocReasonsForm : public TCrossDatesAndDocReasonsBase
{
    Q_OBJECT
public:
    // Invokable, so the window can be created through its meta-object.
    Q_INVOKABLE explicit TCrossOutDatesAndDocReasonsForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: временные интервалы/основания в расходных документах"); }

protected:
    TCrossDirection Direction() const override { return TCrossDirection::Out; }
    TCrossDocReasonDatesDBThread *CreateReasonThread() const override;
};
