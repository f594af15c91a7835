// A day's outgoing invoices made one after another through "Новая" in the window, each under
// the reason the user then picks: with numbers counted per reason, every reason's invoices run
// 1, 2 … — no number from the counter of the reason before, no gap left by the number given up
// when the reason changed — and "Кому" of the invoice before does not come along.
#include "OutInvoiceWindowFixture.h"

#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QLineEdit>

#include <map>

using outgoing_Numbers = OutInvoiceWindowTest;

TEST_F(outgoing_Numbers, EachReasonOfTheDayCountsFromOneWithoutGaps)
{
    Setting("SkvozNakladNomerOsnov", QStringLiteral("0"));
    const qint64 writeOff =
        Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('05', 'Списание', 0, 1) returning id");
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    const qint64 supplier = Id("insert into orgs (name, is_in_orgs) values ('Поставщик 1', 1) returning id");
    struct Step
    {
        const char *Code;
        qint64 Reason, Recipient;
    };
    // Transfer, write-off, return and sale, twice over.
    const Step day[] = {{"03", R03, s2}, {"05", writeOff, 0}, {"02", R02, supplier}, {"01", R01, B1}};

    auto *f = new TOutInvoiceForm;
    f->show();
    f->SetIDStorage(S1);
    OutInvoiceDocument &d = f->Document();
    d.NoDialog = true;
    d.DisableP2p = true;
    d.IDDocReason = R03;
    QAction *actionNew = f->findChild<QAction *>(QStringLiteral("ActionNew"));
    QAction *actionSave = f->findChild<QAction *>(QStringLiteral("ActionSave"));
    auto *reason = f->findChild<TzvComboEdit *>(QStringLiteral("EditDocReason"));
    auto *org = f->findChild<TzvComboEdit *>(QStringLiteral("EditOrg"));
    auto *number = f->findChild<QLineEdit *>(QStringLiteral("EditNumberDoc"));
    ASSERT_TRUE(actionNew && actionSave && reason && org && number);

    std::map<qint64, int> made;
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
        for (const Step &s : day) {
            SCOPED_TRACE(std::string(s.Code) + " #" + std::to_string(round + 1));
            actionNew->trigger();
            ASSERT_TRUE(f->IsOpened());
            EXPECT_EQ(d.IDOrg, 0) << "the recipient of the invoice before";
            EXPECT_TRUE(org->text().isEmpty()) << org->text().toStdString();
            GetElement(reason, true)->SetIDInt(s.Reason);
            if (s.Recipient)
                GetElement(org, true)->SetIDInt(s.Recipient);
            const QString next = QString::number(++made[s.Reason]);
            EXPECT_EQ(number->text().toStdString(), next.toStdString()) << "shown once the reason is picked";
            d.AddRow(L1, RationalInit(1), Currency::fromDouble(12), false);
            actionSave->trigger();
            ASSERT_NE(f->GetID(), 0) << d.MSGResult.toStdString();
            expected << QString::fromLatin1(s.Code) + QLatin1Char(':') + next;
        }
    }
    QStringList stored;
    for (const Variant &r : uib::UIBQueryValuesRowsDB(
             QStringLiteral("select r.code || ':' || i.number_doc from out_invoices i join doc_reasons r on r.id = i.id_doc_reasons "
                            "where i.date_doc = '2024-03-10' order by i.id"),
             {}, db()))
        stored << r.toString();
    EXPECT_EQ(stored.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
}
