#pragma once
// The edit form "Основание для документов" of the document reasons book, pages "Основные" and
// "МДЛП"; the card rules are the element's (p2RefElementDocReasonsUnit.h).
#include "RefCardForm.h"

class QTabWidget;

class TEditDocReasonsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditDocReasonsForm(QWidget *parent = nullptr);
    QTabWidget *PageControl = nullptr;

private:
    void FormCreate();
};
