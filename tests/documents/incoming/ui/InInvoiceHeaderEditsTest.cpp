// The date and text fields of the incoming invoice header: a saved invoice shows its stored
// values, typing into a field writes the document and marks it changed, the due date and the
// term in days follow each other, and New empties the supplier's fields.
#include "../InInvoiceFixture.h"

#include "InInvoiceUnit.h"
#include "KnownForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

using incoming_HeaderEdits = InInvoiceTest;

namespace {

// Replaces the text of an edit the way a person types it.
void Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        return;
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

} // namespace

TEST_F(incoming_HeaderEdits, ShowStoredValuesAndWriteTypedOnes)
{
    RegisterInInvoiceUnit();
    const qint64 inv = Invoice(7, Today());
    Exec("update in_invoices set number_doc_orgs = 'Н-15', date_doc_orgs = :d1, number_fact_orgs = 'СФ-3', "
         "date_fact_orgs = :d2, pay_deadline = :due, info_org = 'дог. 5', info_storage = 'склад А', "
         "info_reason = 'по заявке', info_preq = 'З-9' where id = :id",
         {Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)), Variant::fromDateTime(dt::EncodeDate(2024, 3, 2)),
          Variant::fromDateTime(dt::EncodeDate(2024, 3, 20)), inv});
    Row(inv, G1, 3, 10, 10);
    QPointer<QWidget> form = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    ASSERT_TRUE(form);
    auto *f = static_cast<TInInvoiceForm *>(form.data());
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    InInvoiceDocument &doc = f->Document();
    auto edit = [&](const char *name) {
        auto *e = form->findChild<QLineEdit *>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    };

    const std::pair<const char *, QString> shown[] = {
        {"EditNumberDocOrg", QStringLiteral("Н-15")}, {"EditDatePost", QStringLiteral("01.03.2024")},
        {"EditNumberFactOrg", QStringLiteral("СФ-3")}, {"EditDateFacturaPost", QStringLiteral("02.03.2024")},
        {"SROKEdit", QStringLiteral("20.03.2024")},    {"editSrokDays", QStringLiteral("10")},
        {"EditDateShipping", QStringLiteral("10.03.2024")}, {"EditOrgAdv", QStringLiteral("дог. 5")},
        {"EditStorageAdv", QStringLiteral("склад А")}, {"EditDocReasonAdv", QStringLiteral("по заявке")},
        {"EditInfoPreq", QStringLiteral("З-9")}};
    for (const auto &[name, text] : shown) {
        SCOPED_TRACE(name);
        QLineEdit *e = edit(name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text(), text);
        EXPECT_TRUE(e->isEnabled());
    }
    EXPECT_TRUE(form->findChild<QCheckBox *>(QStringLiteral("CheckShipping"))->isChecked());
    EXPECT_FALSE(doc.DocIsChanged());

    // Typing writes the document's column and marks the document changed.
    struct Typed
    {
        const char *edit;
        QString text;
        std::function<bool()> written;
    };
    const Typed typed[] = {
        {"EditNumberDocOrg", QStringLiteral("Н-16"), [&] { return doc.NumberDocOrgs == QStringLiteral("Н-16"); }},
        {"EditNumberFactOrg", QStringLiteral("СФ-4"), [&] { return doc.NumberFactOrgs == QStringLiteral("СФ-4"); }},
        {"EditInfoPreq", QStringLiteral("З-10"), [&] { return doc.InfoPreq == QStringLiteral("З-10"); }},
        {"EditOrgAdv", QStringLiteral("дог. 6"), [&] { return doc.InfoOrg == QStringLiteral("дог. 6"); }},
        {"EditStorageAdv", QStringLiteral("склад Б"), [&] { return doc.InfoStorage == QStringLiteral("склад Б"); }},
        {"EditDocReasonAdv", QStringLiteral("срочно"), [&] { return doc.InfoReason == QStringLiteral("срочно"); }},
        {"EditDatePost", QStringLiteral("05.03.2024"), [&] { return doc.DateDocOrgs == dt::EncodeDate(2024, 3, 5); }},
        {"EditDateFacturaPost", QStringLiteral("06.03.2024"),
         [&] { return doc.DateFactOrgs == dt::EncodeDate(2024, 3, 6); }},
    };
    for (const Typed &t : typed) {
        SCOPED_TRACE(t.edit);
        doc.SetDocIsChanged(false);
        Type(edit(t.edit), t.text);
        EXPECT_TRUE(t.written());
        EXPECT_TRUE(doc.DocIsChanged());
    }

    // A date still being typed changes nothing.
    doc.SetDocIsChanged(false);
    Type(edit("EditDatePost"), QStringLiteral("07.0"));
    EXPECT_EQ(doc.DateDocOrgs, dt::EncodeDate(2024, 3, 5));
    EXPECT_FALSE(doc.DocIsChanged());

    // The due date and the term in days follow each other from the document date.
    Type(edit("SROKEdit"), QStringLiteral("25.03.2024"));
    EXPECT_EQ(doc.PayDeadline, dt::EncodeDate(2024, 3, 25));
    EXPECT_EQ(edit("editSrokDays")->text(), QStringLiteral("15"));
    doc.SetDocIsChanged(false);
    Type(edit("editSrokDays"), QStringLiteral("30"));
    EXPECT_EQ(doc.PayDeadline, dt::EncodeDate(2024, 4, 9));
    EXPECT_EQ(edit("SROKEdit")->text(), QStringLiteral("09.04.2024"));
    EXPECT_TRUE(doc.DocIsChanged());
    Type(edit("editSrokDays"), QString());
    EXPECT_EQ(doc.PayDeadline, 0);
    EXPECT_EQ(edit("SROKEdit")->text(), QString());

    // Emptying the shipping date unticks the box.
    doc.SetDocIsChanged(false);
    Type(edit("EditDateShipping"), QString());
    EXPECT_EQ(doc.DateShipping, 0);
    EXPECT_FALSE(form->findChild<QCheckBox *>(QStringLiteral("CheckShipping"))->isChecked());
    EXPECT_TRUE(doc.DocIsChanged());

    // Closed without saving: the database keeps the stored values; New starts empty.
    doc.NoDialog = true;
    f->SetID(0);
    EXPECT_EQ(Exec("select number_doc_orgs from in_invoices where id = :id", {inv}).toString(), QStringLiteral("Н-15"));
    for (const char *name : {"EditNumberDocOrg", "EditDatePost", "SROKEdit", "editSrokDays", "EditInfoPreq", "EditOrgAdv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(edit(name)->text(), QString());
        EXPECT_FALSE(edit(name)->isEnabled());
    }
    form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(edit("EditNumberDocOrg")->text(), QString());
    EXPECT_EQ(edit("EditDateShipping")->text(), QStringLiteral("10.03.2024"));
    EXPECT_TRUE(edit("EditNumberDocOrg")->isEnabled());
    doc.NoDialog = true;
    EXPECT_TRUE(form->close());
    ClearKnownForms();
}
