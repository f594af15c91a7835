/*
 * Builds the issues window of the dates-and-reasons report: the constructor passes the caption,
 * runs the shared setup last, and a factory supplies the outgoing query thread.
 */
#include "CrossOutDatesAndDocReasonsUnit.h"

#include "CrossDocReasonDatesDBThread.h"

TCrossOutDatesAndDocReasonsForm::TCrossOutDatesAndDocReasonsForm(QWidget *parent) : TCrossDatesAndDocReasonsBase(parent, Caption())
{
    setObjectName(QStringLiteral("CrossOutDatesAndDocReasonsForm"));
    FormCreate();
}

TCrossDocReasonDatesDBThread *TCrossOutDatesAndDocReasonsForm::CreateReasonThread() const { return new TCrossOutDocReasonDatesDBThread(true, enUIB); }
