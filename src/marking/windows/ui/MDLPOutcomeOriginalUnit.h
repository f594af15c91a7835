#pragma once
// The исходящие документы прямо из МДЛП (без записи в базу).
#include "MDLPServerListForm.h"

class TMDLPOutcomeOriginalForm : public TMDLPServerListForm
{
    Q_OBJECT
public:
    explicit TMDLPOutcomeOriginalForm(QWidget *parent = nullptr) : TMDLPServerListForm(TMDLPServerListKind::Outcome, parent) {}
};

void ShowMDLPOutcomeOriginalForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID);
