// "Выбрать" of the card index with two outgoing invoices open: one quantity dialog per open
// invoice, each naming its invoice (number, date, buyer); "Отмена" in one leaves that invoice
// as it was, in its window and in the database, while the other takes the lot.
#include "OutInvoiceWindowFixture.h"

#include "CardsForm.h"
#include "DBThread.h"
#include "GetQuantityForm.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "OutInvoiceSaver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>

class outgoing_KartChoose : public OutInvoiceWindowTest
{
protected:
    void TearDown() override
    {
        QList<QPointer<QWidget>> cards;
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<TCardsForm *>(w))
                cards << w;
        for (const QPointer<QWidget> &w : cards)
            delete w.data();
        OutInvoiceWindowTest::TearDown();
    }
    // A saved invoice of S1 to the buyer with one unit of L1, opened in a window of its own.
    TOutInvoiceForm *OpenSaved(qint64 buyer)
    {
        auto *f = new TOutInvoiceForm;
        f->show();
        OutInvoiceDocument &d = f->Document();
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = buyer;
        EXPECT_TRUE(d.NewOpen());
        d.AddRow(L1, RationalInit(1), Currency(), true);
        OutInvoiceSaver saver(d);
        EXPECT_TRUE(saver.SaveInvoice()) << d.MSGResult.toStdString();
        f->Open(d.ActiveID(), 0);
        EXPECT_TRUE(f->IsOpened());
        return f;
    }
    static QString rowsOf(TOutInvoiceForm *f)
    {
        QStringList r;
        DataSet &t = f->Document().TaThis;
        t.CheckBrowseMode();
        for (t.First(); !t.Eof(); t.Next())
            r << QStringLiteral("%1:%2")
                     .arg(t.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt())
                     .arg(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt());
        return r.join(QLatin1Char(' '));
    }
    QString storedRowsOf(qint64 invoice)
    {
        return Value("select list(id_in_invoices_rows || ':' || quantity, ' ') from (select id_in_invoices_rows, quantity "
                     "from out_invoices_rows where id_out_invoices = :i order by id)",
                     {invoice})
            .toString();
    }
};

TEST_F(outgoing_KartChoose, EachQuantityDialogNamesItsInvoiceAndCancelLeavesItAlone)
{
    const qint64 b3 = Id("insert into orgs (name) values ('Аптека «Здоровье»') returning id");
    TOutInvoiceForm *first = OpenSaved(B1);
    TOutInvoiceForm *second = OpenSaved(b3);
    const qint64 inv1 = first->GetID(), inv2 = second->GetID();
    ASSERT_NE(inv1, 0);
    ASSERT_NE(inv2, 0);
    const QString title1 = QStringLiteral("Выбор количества — Расходная накладная № %1 от 10.03.2024, Покупатель 1")
                               .arg(first->Document().NumberDoc);
    const QString title2 = QStringLiteral("Выбор количества — Расходная накладная № %1 от 10.03.2024, Аптека «Здоровье»")
                               .arg(second->Document().NumberDoc);

    // The card index of the first window, "Выбрать" on lot L2.
    first->findChild<QAction *>(QStringLiteral("ActionKart"))->trigger();
    TCardsForm *cards = first->ThCardsForm;
    ASSERT_NE(cards, nullptr);
    WaitProcessingEvents([cards] { return cards->IsRunning(); });
    ASSERT_TRUE(cards->MainDS()->Locate(QStringLiteral("ID"), Variant(L2)));
    QStringList titles;
    // The first dialog is cancelled, the second answered with 2.
    OnModal<TGetQuantityForm>([&](TGetQuantityForm *q) {
        titles << q->windowTitle();
        OnModal<TGetQuantityForm>([&titles, shown = q->windowTitle()](TGetQuantityForm *q2) {
            titles << q2->windowTitle();
            EXPECT_NE(q2->windowTitle(), shown) << "the second dialog is a dialog of its own";
            q2->EditQuantity->setText(QStringLiteral("2"));
            q2->BtnOK->click();
        });
        q->BtnCancel->click();
    });
    cards->ActionViborNakl->trigger();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()), (QSet<QString>{title1, title2}));
    TOutInvoiceForm *cancelled = titles[0] == title1 ? first : second;
    TOutInvoiceForm *taken = cancelled == first ? second : first;
    const qint64 cancelledId = cancelled == first ? inv1 : inv2, takenId = cancelled == first ? inv2 : inv1;

    // "Отмена": that invoice's window and its stored rows are as they were.
    EXPECT_EQ(rowsOf(cancelled), QStringLiteral("%1:1").arg(L1));
    EXPECT_FALSE(cancelled->Document().DocIsChanged());
    EXPECT_EQ(storedRowsOf(cancelledId), QStringLiteral("%1:1").arg(L1));
    // The other took two units of L2, saved with its window's save.
    EXPECT_EQ(rowsOf(taken), QStringLiteral("%1:1 %2:2").arg(L1).arg(L2));
    taken->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    EXPECT_EQ(storedRowsOf(takenId), QStringLiteral("%1:1 %2:2").arg(L1).arg(L2));
    EXPECT_EQ(storedRowsOf(cancelledId), QStringLiteral("%1:1").arg(L1));
}
