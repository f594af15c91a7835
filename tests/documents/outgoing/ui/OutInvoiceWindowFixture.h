#pragma once
// The outgoing window tests' main window: an MDI area the invoice windows open in, shown before
// each test; afterwards every open invoice window is closed without questions, and the known
// forms and rights caches are emptied.
#include "../OutInvoiceFixture.h"
#include "KnownForms.h"
#include "OutInvoiceUnit.h"
#include "zvControls.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

class OutInvoiceWindowTest : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        FMain = new QMainWindow;
        FArea = new QMdiArea(FMain);
        FMain->setCentralWidget(FArea);
        FMain->resize(MainSize);
        FMain->show();
        SetMainForm(FMain);
    }
    void TearDown() override
    {
        for (QMdiSubWindow *s : FArea->subWindowList())
            if (auto *f = qobject_cast<TOutInvoiceForm *>(s->widget()))
                f->Document().NoDialog = true;
        SetMainForm(nullptr);
        delete FMain;
        ClearKnownForms();
        DropPolicyCaches();
        OutInvoiceTest::TearDown();
    }
    // A window on a new invoice of S1 under reason "01" (to the recipient when given), without
    // questions.
    TOutInvoiceForm *OpenNew(qint64 org = 0)
    {
        auto *f = new TOutInvoiceForm;
        f->show();
        f->SetIDStorage(S1);
        f->Document().NoDialog = true;
        f->Document().IDDocReason = R01;
        if (org)
            f->SetIDORG(org);
        f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        EXPECT_TRUE(f->IsOpened());
        return f;
    }
    // The current user in a group that is refused the right.
    void Deny(const char *key)
    {
        Exec("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)");
        Exec("insert into db_policies (name, id_db_users_groups, enabled) values (:n, 12, 0)", {QString::fromLatin1(key)});
        UserProgram()->SetUserGroup(12);
        UserProgram()->SetUserLevel(5);
        DropPolicyCaches();
    }
    QSize MainSize{900, 600};
    QMainWindow *FMain = nullptr;
    QMdiArea *FArea = nullptr;
};
