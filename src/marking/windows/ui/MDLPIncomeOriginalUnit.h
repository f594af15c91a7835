#pragma once
// The входящие документы прямо из МДЛП (без записи в базу).
#include "MDLPServerListForm.h"

class TMDLPIncomeOriginalForm : public TMDLPServerListForm
{
    Q_OBJECT
public:
    explicit TMDLPIncomeOriginalForm(QWidget *parent = nullptr) : TMDLPServerListForm(TMDLPServerListKind::Income, parent) {}
};

void ShowMDLPIncomeOriginalForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID);
