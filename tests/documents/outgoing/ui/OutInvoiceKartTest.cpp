// "Картотека" (Alt+F6) of the outgoing window: the kept lots window locked to the invoice's
// storage (and for a return to its organisation as the first supplier), handing lots back, not
// reloaded for the same storage, its list closed by the save; a picture for a person.
#include "OutInvoiceWindowFixture.h"
#include "StockService.h"

#include "CardsForm.h"
#include "CheckTreeView.h"
#include "DBThread.h"
#include "MemDataSet.h"
#include "TreeViewHelper.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QToolButton>

// Opens the lots window from the invoice window through ActionKart and checks which lots it lists
// and which of its filters are locked. SetUp adds a lot received from a supplier and a lot in a
// second storage, so a wrong filter shows as a wrong set of IDs. Tests trigger the action, Wait
// until loading ends, then compare Lots. The invoice window keeps one lots window between
// triggers, so each step starts from the state the step before it left.
class outgoing_Kart : public OutInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        OutInvoiceWindowTest::SetUp();
        S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
        P = Id("insert into orgs (name) values ('Поставщик П') returning id");
        const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                             "values (3, '2024-03-03', :s, :o, :r, 1) returning id",
                             {S1, P, R01});
        // LP shares storage S1 with L1 and L2 but its receipt names P, so filtering by first
        // supplier P must narrow {L1, L2, LP} to {LP}.
        LP = Lot(in, G2, 6, 20, 25, 20);
        FDM->Stock().SetGoodsBalances(in, true);
        const qint64 in2 = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                              "values (4, '2024-03-04', :s, :r, 1) returning id",
                              {S2, R01});
        // The counterexample: received into S2, so it must be absent from every exact set compared
        // below.
        LS2 = Lot(in2, G1, 3, 10, 12, 10);
        FDM->Stock().SetGoodsBalances(in2, true);
    }
    void TearDown() override
    {
        // Collected before deleting, and through QPointer: if deleting one window destroys another
        // in the list, its entry turns null and deleting null does nothing.
        QList<QPointer<QWidget>> cards;
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<TCardsForm *>(w))
                cards << w;
        for (const QPointer<QWidget> &w : cards)
            delete w.data();
        OutInvoiceWindowTest::TearDown();
    }
    static void Wait(TCardsForm *c)
    {
        WaitProcessingEvents([c] { return c->IsRunning(); });
    }
    static QSet<qint64> Lots(TCardsForm *c)
    {
        // A missing or closed dataset gives an empty set, so a comparison fails instead of
        // crashing. The walk leaves the cursor at the end; a caller that needs a current row must
        // Locate after this call, not before.
        QSet<qint64> ids;
        MemDataSet *m = c->MainDS();
        if (!m || !m->Active())
            return ids;
        for (m->First(); !m->Eof(); m->Next())
            ids << m->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    }
    qint64 S2 = 0, P = 0, LP = 0, LS2 = 0;
};

TEST_F(outgoing_Kart, LockedToTheStorageHandingLotsBack)
{
    TOutInvoiceForm *f = OpenNew(B1);
    QAction *kart = f->findChild<QAction *>(QStringLiteral("ActionKart"));
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(kart->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F6));
    EXPECT_EQ(kart->toolTip(), QStringLiteral("Вызвать картотеку товаров"));
    EXPECT_NE(f->findChild<QToolButton *>(QStringLiteral("BtnKart")), nullptr);
    ASSERT_TRUE(kart->isEnabled());
    kart->trigger();
    TCardsForm *c = f->ThCardsForm;
    ASSERT_NE(c, nullptr);
    Wait(c);
    EXPECT_EQ(c->GetIDStorage(), S1);
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(c->EditStorage), static_cast<QWidget *>(c->ListStorages),
                       static_cast<QWidget *>(c->ListParentOrgs)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(c->EditOrgFirst->isEnabled());
    EXPECT_EQ(Lots(c), (QSet<qint64>{L1, L2, LP}));
    EXPECT_TRUE(c->ActionViborNakl->isVisible());
    EXPECT_TRUE(c->NViborNaklDec->isVisible());

    // "Выбрать" on a lot with 2 answered: a row of 2 from that lot.
    ASSERT_TRUE(c->MainDS()->Locate(QStringLiteral("ID"), Variant(L2)));
    // Set before the trigger, because it answers the quantity question during it: 2 goes out
    // through v, and true accepts it.
    c->AskQuantity = [](TRational, TRational &v, const QString &) {
        v = RationalInit(2);
        return true;
    };
    c->ActionViborNakl->trigger();
    OutInvoiceDocument &d = f->Document();
    ASSERT_EQ(d.TaThis.RecordCount(), 1);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), L2);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 2);

    // The same storage again: nothing is reloaded (a lot received meanwhile is not listed).
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (5, '2024-03-05', :s, :r, 1) returning id",
                         {S1, R01});
    // Lies in S1 like the listed lots, so a reload would bring it in; its absence shows that the
    // old list was kept.
    const qint64 late = Lot(in, G1, 2, 10, 12, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    kart->trigger();
    Wait(c);
    EXPECT_FALSE(Lots(c).contains(late));
    EXPECT_EQ(f->ThCardsForm, c) << "one kept window";

    // The picture: a 20-row invoice with the locked lots window beside it.
    FMain->resize(1900, 900);
    // One row exists already, so 19 more make 20: even i adds LP (10 rows), odd i adds L1 (9
    // rows).
    for (int i = 0; i < 19; ++i)
        d.AddRow(i % 2 ? L1 : LP, RationalInit(1), Currency(), true);
    // A window wrapped in a parent is placed by moving the parent, since its own geometry is
    // relative to it. The widths 1100 and 780 fit side by side in 1900.
    if (f->parentWidget())
        f->parentWidget()->setGeometry(0, 0, 1100, 820);
    if (c->parentWidget())
        c->parentWidget()->setGeometry(1100, 0, 780, 820);
    else
        c->setGeometry(1100, 0, 780, 820);
    d.ShowSummary();
    f->ShowSummary();
    // Resizing and repainting can post further events, so several rounds run before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR", QDir::tempPath());
    EXPECT_TRUE(FMain->grab().save(dir + QStringLiteral("/z2-outgoing-kart.png")));

    // The save closes the list.
    ASSERT_TRUE(f->SaveInvoice()) << d.MSGResult.toStdString();
    EXPECT_FALSE(c->IsOpened());
}

TEST_F(outgoing_Kart, AReturnLocksTheFirstSupplierAndASaleUnlocksIt)
{
    // A return without a recipient: refused, no window.
    TOutInvoiceForm *f = new TOutInvoiceForm;
    // Built by hand, not with OpenNew, because this invoice must start without a recipient.
    f->show();
    f->SetIDStorage(S1);
    f->Document().NoDialog = true;
    f->Document().IDDocReason = R02;
    f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    QAction *kart = f->findChild<QAction *>(QStringLiteral("ActionKart"));
    kart->trigger();
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Не указан контрагент!")));
    // The recipient is checked before the lots window is created, so a refusal leaves the pointer
    // null.
    EXPECT_EQ(f->ThCardsForm, nullptr);

    // A return to P: only P's lots, the first supplier fixed.
    f->SetIDORG(P);
    kart->trigger();
    TCardsForm *c = f->ThCardsForm;
    ASSERT_NE(c, nullptr);
    Wait(c);
    EXPECT_EQ(c->GetIDOrgFirst(), P);
    EXPECT_FALSE(c->EditOrgFirst->isEnabled());
    EXPECT_FALSE(c->ListOrgsFirst->isEnabled());
    EXPECT_EQ(Lots(c), QSet<qint64>{LP});

    // A sale after it: the supplier free again, every lot of the storage.
    f->Document().IDDocReason = R01;
    // The reason is read at the trigger, so changing it takes effect only now. The recipient is
    // still P, yet the supplier filter drops to 0: the reason decides whether the recipient is
    // used as first supplier. The list is loaded anew although the storage is the same.
    kart->trigger();
    Wait(c);
    EXPECT_EQ(c->GetIDOrgFirst(), 0);
    EXPECT_TRUE(c->EditOrgFirst->isEnabled());
    EXPECT_EQ(Lots(c), (QSet<qint64>{L1, L2, LP}));
}

TEST_F(outgoing_Kart, WithoutTheRightOrADocumentDisabled)
{
    auto *f = new TOutInvoiceForm;
    f->show();
    EXPECT_FALSE(f->findChild<QAction *>(QStringLiteral("ActionKart"))->isEnabled());
    f->Document().NoDialog = true;
    f->close();
    Deny("OPER:OUT_INVOICES:EDIT:BODY:CARDS");
    // This window has an open document, unlike the first one, so only the denied right can explain
    // the disabled action.
    TOutInvoiceForm *g = OpenNew(B1);
    EXPECT_FALSE(g->findChild<QAction *>(QStringLiteral("ActionKart"))->isEnabled());
}
