#include "EditOutPayUnit.h"

TEditOutPayForm::TEditOutPayForm(QWidget *parent) : TEditPayForm(false, parent) {}

qint64 EditOutPayment(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY)
{
    TEditOutPayForm f;
    f.Model.Load(TYPE_DOC, ID_ORG, ID, ID_DOC, SUMMARY);
    f.ToControls();
    return f.RunLoop();
}
