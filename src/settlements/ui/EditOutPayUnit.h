#pragma once
// "Выплата средств": the outgoing payment dialog. It binds nothing by hand; "without joins"
// removes the payment's bindings and a supplier contract it is meant for is paid with the sum.
#include "EditPayForm.h"

class TEditOutPayForm : public TEditPayForm
{
    Q_OBJECT
public:
    explicit TEditOutPayForm(QWidget *parent = nullptr);
};

// As EditInPayment for an outgoing payment: only a supplier contract (kind 2) is kept of the
// document presets.
qint64 EditOutPayment(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY);
