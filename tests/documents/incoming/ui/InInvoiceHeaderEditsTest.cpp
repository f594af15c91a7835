// The date and text fields of the incoming invoice header: a saved invoice shows its stored
// values, typing into a field writes the document and marks it changed, the due date and the
// term in days follow each other, and New empties the supplier's fields.
#include "../InInvoiceFixture.h"

#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "Formatting.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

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
    // Focus and a full selection come first, because the key event acts on the current selection:
    // whatever is typed next replaces the entire old text. The event is sent, not posted, so its
    // handlers have run when Type returns. Calling setText would not do instead, since QLineEdit
    // emits textEdited only for edits made by the user.
    edit->setFocus();
    edit->selectAll();
    // A key press without text inserts nothing, so emptying an edit goes through Delete, which
    // removes the selection.
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        return;
    }
    // The whole string travels in one key press, so the edit goes from the old text to the new in
    // one step, with no half-typed states in between.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
}

} // namespace

TEST_F(incoming_HeaderEdits, ShowStoredValuesAndWriteTypedOnes)
{
    RegisterInInvoiceUnit();
    // The expected texts rely on Today() being 10.03.2024 in this fixture; the document date is
    // the base for the term in days.
    const qint64 inv = Invoice(7, Today());
    // The columns are written by SQL, so the form can get these values only by loading them. Every
    // one is different, so two edits swapped by mistake would fail the check.
    Exec("update in_invoices set number_doc_orgs = 'Н-15', date_doc_orgs = :d1, number_fact_orgs = 'СФ-3', "
         "date_fact_orgs = :d2, pay_deadline = :due, info_org = 'дог. 5', info_storage = 'склад А', "
         "info_reason = 'по заявке', info_preq = 'З-9' where id = :id",
         {Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)), Variant::fromDateTime(dt::EncodeDate(2024, 3, 2)),
          Variant::fromDateTime(dt::EncodeDate(2024, 3, 20)), inv});
    Row(inv, G1, 3, 10, 10);
    QPointer<QWidget> form = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    ASSERT_TRUE(form);
    // The cast is not checked at run time; it holds because the form was created under this class
    // name.
    auto *f = static_cast<TInInvoiceForm *>(form.data());
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    // The reference is taken once and still used after SetID(0) and ActionNew, so the form has to
    // keep the same document object through both.
    InInvoiceDocument &doc = f->Document();
    // EXPECT_NE is used because the ASSERT macros return void and cannot stand in a lambda that
    // returns a pointer. A missing edit is therefore reported by name, but still handed back as
    // null.
    auto edit = [&](const char *name) {
        auto *e = form->findChild<QLineEdit *>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    };

    // editSrokDays has no column in the update: 20.03 less the document date 10.03 gives 10.
    // EditDateShipping is not in the update either, and shows the same day as the Today() passed
    // to Invoice.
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
    // Filling the edits from the database must not count as typing, or an invoice merely opened
    // would look changed.
    EXPECT_FALSE(doc.DocIsChanged());

    // Typing writes the document's column and marks the document changed.
    struct Typed
    {
        const char *edit;
        QString text;
        // Captures the document by reference and reads it when called, so it sees the value after
        // the typing.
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
        // Reset for each case, otherwise the change made by the previous one would satisfy the
        // check below.
        doc.SetDocIsChanged(false);
        Type(edit(t.edit), t.text);
        EXPECT_TRUE(t.written());
        EXPECT_TRUE(doc.DocIsChanged());
    }

    // A date still being typed changes nothing.
    doc.SetDocIsChanged(false);
    Type(edit("EditDatePost"), QStringLiteral("07.0"));
    // The 5th was written by the table above; "07.0" is no full date, so that value stays.
    EXPECT_EQ(doc.DateDocOrgs, dt::EncodeDate(2024, 3, 5));
    EXPECT_FALSE(doc.DocIsChanged());

    // The due date and the term in days follow each other from the document date.
    Type(edit("SROKEdit"), QStringLiteral("25.03.2024"));
    EXPECT_EQ(doc.PayDeadline, dt::EncodeDate(2024, 3, 25));
    // From 10.03 to 25.03 is 15 days.
    EXPECT_EQ(edit("editSrokDays")->text(), QStringLiteral("15"));
    // Cleared so that the mark checked below can come only from typing the days.
    doc.SetDocIsChanged(false);
    Type(edit("editSrokDays"), QStringLiteral("30"));
    // 10 March plus 30 days: March has 31, so day 40 becomes 9 April.
    EXPECT_EQ(doc.PayDeadline, dt::EncodeDate(2024, 4, 9));
    EXPECT_EQ(edit("SROKEdit")->text(), QStringLiteral("09.04.2024"));
    EXPECT_TRUE(doc.DocIsChanged());
    Type(edit("editSrokDays"), QString());
    // No term means no due date. An empty date is 0 in the document and an empty text in the edit.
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
    // The document holds unsaved edits here, which is why NoDialog is set before leaving it. ID 0
    // stands for no invoice: the edits checked below are both empty and disabled.
    f->SetID(0);
    // The form had typed Н-16 over this number, so finding Н-15 shows that nothing was written.
    EXPECT_EQ(Exec("select number_doc_orgs from in_invoices where id = :id", {inv}).toString(), QStringLiteral("Н-15"));
    for (const char *name : {"EditNumberDocOrg", "EditDatePost", "SROKEdit", "editSrokDays", "EditInfoPreq", "EditOrgAdv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(edit(name)->text(), QString());
        EXPECT_FALSE(edit(name)->isEnabled());
    }
    form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
    ASSERT_TRUE(f->IsOpened());
    EXPECT_EQ(edit("EditNumberDocOrg")->text(), QString());
    // The shipping date is not left empty in a new invoice: it starts at Today().
    EXPECT_EQ(edit("EditDateShipping")->text(), QStringLiteral("10.03.2024"));
    EXPECT_TRUE(edit("EditNumberDocOrg")->isEnabled());
    doc.NoDialog = true;
    EXPECT_TRUE(form->close());
    ClearKnownForms();
}

// The supplier's payment term fills an empty due date of a new invoice; a due date typed before
// the supplier is chosen is the one saved.
TEST_F(incoming_HeaderEdits, SupplierTermOnlyFillsAnEmptyDueDate)
{
    RegisterInInvoiceUnit();
    GetAppIniFile()->WriteString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastOsnov"), QString::number(R01));
    // Both periods are 14, so the expected due date is the same whichever of the two columns is
    // applied.
    const qint64 seasonal = Id("insert into orgs (name, pay_period_s, pay_period_w) values ('Поставщик 14', 14, 14) returning id");
    QPointer<QWidget> form = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    ASSERT_TRUE(form);
    auto *f = static_cast<TInInvoiceForm *>(form.data());
    f->SetIDStorage(S1);
    InInvoiceDocument &doc = f->Document();
    auto edit = [&](const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); };
    auto *supplier = qobject_cast<TzvRefElement *>(GetRefElementBase(form->findChild<TzvComboEdit *>(QStringLiteral("EditOrg")), true));
    ASSERT_NE(supplier, nullptr);
    struct Case
    {
        const char *what;
        QString typed; // the due date typed before the supplier is chosen
        DateTime due;
    };
    // The order matters: the last case stays open after the loop and is the invoice saved below.
    // Untyped, the due date becomes 10.03.2024 plus 14 days, 24.03.2024; typed first, 02.01.2025
    // must survive the choice of the supplier.
    const Case cases[] = {
        {"nothing typed", QString(), Today() + 14},
        {"typed first", QStringLiteral("02.01.2025"), dt::EncodeDate(2025, 1, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        doc.NoDialog = true;
        // Each case starts from a new document, so the due date filled in the first cannot pass
        // for one typed in the second.
        form->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        ASSERT_TRUE(f->IsOpened());
        if (!c.typed.isEmpty())
            Type(edit("SROKEdit"), c.typed);
        // The supplier is chosen through the field's own reference element and not by setting
        // IDOrg, so the check covers the way from the control to the document.
        supplier->SetID(QString::number(seasonal));
        EXPECT_EQ(doc.IDOrg, seasonal);
        EXPECT_EQ(doc.PayDeadline, c.due);
        EXPECT_EQ(edit("SROKEdit")->text(), DateToStr(c.due));
    }
    // The typed one is what the save stores.
    doc.NoDialog = true;
    doc.IDDocReason = R01;
    // Append opens a new row, the fields are set while it is being edited, and Post puts it into
    // the table; the save comes only after that.
    doc.TaThis.Append();
    doc.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G1);
    doc.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("2"));
    doc.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsString(QStringLiteral("10"));
    doc.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsString(QStringLiteral("12"));
    doc.TaThis.Post();
    // Triggering a disabled action does nothing, so this check tells a save that was not allowed
    // from one that failed.
    ASSERT_TRUE(form->findChild<QAction *>(QStringLiteral("ActionSave"))->isEnabled());
    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    // The supplier was inserted by this test and the first case was left unsaved, so only the
    // invoice just saved can match. If it is missing, the error messages collected so far are
    // printed.
    EXPECT_EQ(Value("select pay_deadline from in_invoices where id_orgs = :o", {seasonal}).toDateTime(), dt::EncodeDate(2025, 1, 2))
        << Alerts(mtError).join('\n').toStdString();
    EXPECT_TRUE(form->close());
    ClearKnownForms();
}
