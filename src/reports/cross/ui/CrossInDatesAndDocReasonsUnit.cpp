/*
 * Names the receipts window before FormCreate() runs, and gives the base a newly created receipts
 * thread each time it asks for one.
 */
#include "CrossInDatesAndDocReasonsUnit.h"

#include "CrossDocReasonDatesDBThread.h"

TCrossInDatesAndDocReasonsForm::TCrossInDatesAndDocReasonsForm(QWidget *parent) : TCrossDatesAndDocReasonsBase(parent, Caption())
{
    setObjectName(QStringLiteral("CrossInDatesAndDocReasonsForm"));
    FormCreate();
}

TCrossDocReasonDatesDBThread *TCrossInDatesAndDocReasonsForm::CreateReasonThread() const { return new TCrossInDocReasonDatesDBThread(true, enUIB); }
