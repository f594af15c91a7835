#pragma once
// The book of document reasons (DOC_REASONS): the kinds of operation that incoming and
// outgoing documents, payments and receipts carry, with their flags, the colours of their
// incoming rows and their codes in the drug-marking service's withdrawal and destruction
// documents.
//
// Card rules: flags read Null as unchecked; "Код активен" is the negation of ISDISABLED; the
// document type is the list position (Null: "Стандартный документ"); colours are written as
// numbers, and a Null background reads white and a Null font black, so a new reason's rows
// are never black on black; CODE and ID write Null when empty; every marking code list starts
// with an empty item, a stored code outside its table shows that empty item, and the empty
// item writes Null. REGDT and ID_DB_USERS are kept by the database on every write.
#include "RefCardValues.h"

class tp2RefElementDocReasons : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementDocReasons(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("DOC_REASONS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditDocReasonsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("TP2DocReasonsRefForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
};

const TCardFields &DocReasonCardFields();
// "Стандартный документ", "Переброс", "Возврат", "Архив".
const QStringList &DocReasonInvoiceTypeNames();
