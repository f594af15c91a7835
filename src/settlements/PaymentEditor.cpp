/*
 * Holds the fields of one incoming or outgoing payment and stores them together with its document
 * bindings. Load fills the fields from a stored payment or presets a new one, CheckValues names
 * the first missing value, and Save writes the row and its bindings in one transaction. IsPayIn
 * selects the tables and the binding rules throughout. Save does not call CheckValues itself, so
 * the caller must do so first.
 */
#include "PaymentEditor.h"

#include "DM.h"
#include "RefLookups.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "SummaryJoinUnit.h"
#include "Variant.h"

#include <memory>

TPaymentEditor::TPaymentEditor(bool IsPayIn_, QObject *parent) : QObject(parent), IsPayIn(IsPayIn_) {}

// Codes are asked for from 0 up to the first one without a name, so the position in Kinds equals
// the type code. A gap in the codes would end the list early; 100 is the upper bound.
void TPaymentEditor::LoadKinds()
{
    Kinds.clear();
    for (int i = 0; i < 100; ++i) {
        const Variant v = DM()->QueryValue(QStringLiteral("select get_payment_type_doc_name(:ID) from db_vars"), {Variant(qint32(i))});
        if (v.isNullOrEmpty() || v.toString().isEmpty())
            break;
        Kinds << v.toString();
    }
}

// A non-zero ID reads the stored payment and ignores the other arguments; they serve only to
// preset a new one.
void TPaymentEditor::Load(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY)
{
    ThisID = ID;
    if (ID != 0) {
        const QString table = IsPayIn ? QStringLiteral("in_payments") : QStringLiteral("out_payments");
        // The columns are read by position below, so the select list and the row indexes must
        // change together.
        const fb::VarArr row = DM()->QueryValues(
            QStringLiteral("select type_doc, summary, id_orgs, date_doc, number_doc, id_storage, comments, is_without_joins from ")
                + table + QStringLiteral(" where id = :id"),
            {ID});
        // Without a full row the fields keep the values they had, although ThisID is already set.
        if (row.size() < 8)
            return;
        TypeDoc = row[0].isNullOrEmpty() ? 0 : row[0].toInt();
        Summa = row[1].isNullOrEmpty() ? Currency() : row[1].toCurrency();
        IdOrg = row[2].isNullOrEmpty() ? 0 : row[2].toInt64();
        DateDoc = row[3].isNullOrEmpty() ? 0 : row[3].toDouble();
        OkEnabled = DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true);
        NumberDoc = row[4].isNullOrEmpty() ? QString() : row[4].toString();
        IdStorage = row[5].isNullOrEmpty() ? 0 : row[5].toInt64();
        Comment = row[6].isNullOrEmpty() ? QString() : row[6].toString();
        WithoutJoins = !row[7].isNullOrEmpty() && row[7].toInt() != 0;
        return;
    }
    if (ID_ORG != 0) {
        IdOrg = ID_ORG;
        // A counterparty given by the opener is fixed; with ID_ORG 0 the field's state is left
        // alone.
        OrgEnabled = false;
    }
    // An outgoing payment keeps of the documents only a supplier contract, and the preset sum
    // (the balances pay a credit balance off with it).
    if (!IsPayIn && TYPE_DOC != jdContract) {
        if (!SUMMARY.isZero())
            Summa = SUMMARY;
        return;
    }
    if (TYPE_DOC != 0)
        ThisTypeDOc = TYPE_DOC;
    if (ID_DOC != 0)
        ThisDoc = ID_DOC;
    if (!SUMMARY.isZero())
        Summa = SUMMARY;
}

// Repeats the date check made in Load, because DateDoc may have been changed since.
bool TPaymentEditor::CheckOk() { return DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true); }

QString TPaymentEditor::CheckValues() const
{
    if (Summa.isZero())
        return QStringLiteral("Необходимо указать сумму");
    if (IdOrg == 0)
        return QStringLiteral("Необходимо указать клиента");
    if (DateDoc == 0)
        return QStringLiteral("Необходимо указать дату");
    return QString();
}

// Failures come back in two ways. An error writing the payment is rethrown, while an error in the
// bindings returns 0 with its text in bindingError. Both roll back, so a payment is not stored
// without the bindings that belong to it.
qint64 TPaymentEditor::Save(QString &bindingError)
{
    bindingError.clear();
    const QString side = IsPayIn ? QStringLiteral("in") : QStringLiteral("out");
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(nullptr, true, false));
    tr->StartTransaction();
    qint64 id = 0;
    try {
        // A Null id matches no row and so inserts; the returned id is needed below, since the
        // bindings of a new payment refer to it.
        id = fb::QueryValue(tr.get(),
                            QStringLiteral("update or insert into ") + side
                                + QStringLiteral("_payments (id,type_doc,date_doc,number_doc,summary,id_storage,id_orgs,comments,is_without_joins)"
                                                 " values (:id,:type_doc,:date_doc,:number_doc,:summary,:id_storage,:id_orgs,:comments,:is_without_joins)"
                                                 " matching(id) returning (ID)"),
                            {ThisID ? Variant(ThisID) : Variant::null(), Variant(qint32(TypeDoc)), Variant::fromDateTime(DateDoc),
                             NumberDoc.isEmpty() ? Variant::null() : Variant(NumberDoc), Summa,
                             IdStorage ? Variant(IdStorage) : Variant::null(), IdOrg,
                             Comment.isEmpty() ? Variant::null() : Variant(Comment), Variant(qint32(WithoutJoins ? 1 : 0))})
                 .toInt64();
    } catch (...) {
        if (tr->Active())
            tr->Rollback();
        throw;
    }
    try {
        // Switching a payment to "without joins" also removes the bindings it had before.
        if (WithoutJoins)
            fb::QueryValue(tr.get(), QStringLiteral("delete from ") + side + QStringLiteral("_payment_joins where id_") + side
                                         + QStringLiteral("_payments=:ID"),
                           {id});
        else if (IsPayIn) {
            // The order sets the priority: bindings made by hand through the callback come first,
            // then NotAuto, which leaves the bindings as they are, then the one preset document,
            // and last SummaryJoin for the payment as a whole.
            if (SaveBindings)
                SaveBindings(id, tr.get());
            else if (NotAuto) {
            } else if (ThisTypeDOc != 0 && ThisDoc != 0)
                SummaryJoinDoc(true, id, ThisTypeDOc, ThisDoc, Summa, tr.get());
            else
                SummaryJoin(true, id, tr.get());
        } else if (ThisTypeDOc == jdContract && ThisDoc != 0) {
            // An outgoing payment made for a supplier contract pays that contract.
            SummaryJoinDoc(false, id, jdContract, ThisDoc, Summa, tr.get());
        }
    } catch (const Exception &e) {
        // This also undoes the payment row written above, which is why 0 is returned instead of
        // its id.
        if (tr->Active())
            tr->Rollback();
        bindingError = e.message();
        return 0;
    } catch (const std::exception &e) {
        if (tr->Active())
            tr->Rollback();
        bindingError = QString::fromUtf8(e.what());
        return 0;
    }
    tr->Commit();
    return id;
}

// Only fills the field; the number reaches the database with the next Save.
void TPaymentEditor::AddNumber()
{
    NumberDoc = DM()->Numbering().GetNewDocNumber(nullptr, IsPayIn ? dtInPayment : dtOutPayment, 0, dt::Date(), 0);
}
