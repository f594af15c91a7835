#include "EditInPayUnit.h"

#include "PayDocUnit.h"
#include "PaymentFormsCommon.h"

#include <QCoreApplication>
#include <QLineEdit>

TEditInPayForm::TEditInPayForm(QWidget *parent) : TEditPayForm(true, parent) {}

void TEditInPayForm::BtnInvoiceClick()
{
    FromControls();
    if (thPayForm) {
        thPayForm->Model.SummaFull = Model.Summa;
        thPayForm->ShowSummary();
        thPayForm->exec();
        return;
    }
    auto *f = new TPayDocForm(this);
    f->SetIsPayIn(true);
    f->Model.SummaFull = Model.Summa;
    f->SetOrg(Model.IdOrg);
    f->Model.ThisID = Model.ThisID;
    f->Model.ThisDOC = Model.ThisDoc;
    f->Model.ThisTypedoc = Model.ThisTypeDOc;
    f->Open(true);
    QCoreApplication::processEvents();
    f->exec();
    // A window left with changes stays (hidden) until this dialog goes; one without is freed.
    if (f != thPayForm && f->Model.ChangedCNT() == 0)
        delete f;
    else if (f == thPayForm && f->Model.ChangedCNT() == 0) {
        thPayForm = nullptr;
        delete f;
    }
}

void TEditInPayForm::BeforeSave()
{
    QPointer<TPayDocForm> kept = thPayForm;
    if (!kept) {
        Model.SaveBindings = nullptr;
        return;
    }
    Model.SaveBindings = [kept](qint64 id, fb::Transaction *tr) {
        if (!kept)
            return;
        kept->Model.ThisID = id;
        kept->Model.SaveChanges(false, tr);
    };
}

qint64 EditInPayment(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY)
{
    TEditInPayForm f;
    f.Model.Load(TYPE_DOC, ID_ORG, ID, ID_DOC, SUMMARY);
    f.ToControls();
    return f.RunLoop();
}
