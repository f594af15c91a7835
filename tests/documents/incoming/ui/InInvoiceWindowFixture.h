#pragma once
// The incoming invoice fixture with a shown main window whose MDI area takes the invoice
// windows; windows left open are closed without the question at the end.
#include "../InInvoiceFixture.h"

#include "FBUserProgram.h"
#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "zvControls.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

class InInvoiceWindowTest : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        FMain = new QMainWindow;
        FArea = new QMdiArea(FMain);
        FMain->setCentralWidget(FArea);
        FMain->resize(900, 600);
        FMain->show();
        SetMainForm(FMain);
    }
    void TearDown() override
    {
        for (QMdiSubWindow *s : FArea->subWindowList())
            if (auto *f = qobject_cast<TInInvoiceForm *>(s->widget()))
                f->Document().NoDialog = true;
        SetMainForm(nullptr);
        delete FMain;
        ClearKnownForms();
        DropPolicyCaches();
        InInvoiceTest::TearDown();
    }
    TInInvoiceForm *NewForm()
    {
        auto *f = new TInInvoiceForm;
        f->show();
        return f;
    }
    QMainWindow *FMain = nullptr;
    QMdiArea *FArea = nullptr;
};
