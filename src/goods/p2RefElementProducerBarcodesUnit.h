#pragma once
// The producers' barcodes book (PRODUCERS_BARCODES): each row binds a barcode to a goods item and
// a producer, with an optional VAT rate (NDS: Null when the edit is empty, 0 stays 0) and the
// switch that keeps the barcode out of the automatic registration of goods (AUTOREGDISABLED 1/0).
//
// The list filters by a goods item and a producer: a chosen record by its ID, typed text by the
// upper-cased name containing it (the text may hold "%"); both bound as parameters of the macros
// name_filter / name1_filter and producer_filter / producer1_filter of the main WHERE clause. The
// filter string is three CR LF lines: the search text, then "{ID}=" + ID or the typed text for the
// goods item and for the producer.
#include "RefCardValues.h"
#include "RefListQuery.h"

class tp2RefElementProducerBarcodes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementProducerBarcodes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("producers_barcodes"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditProducerBarcodesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefProducerBarcodesForm"); }
    const TCardFields &CardFields() const override;
    // The card plus EditNDS (text); NDS written back from it.
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
};

// The VAT edit's text for a column value and the column value for a text (empty: Null).
QString ProducerBarcodeNDSText(const Variant &Value);
Variant ProducerBarcodeNDSValue(const QString &Text);

// A goods item or producer of the list filter: chosen (ID) or typed.
struct TProducerBarcodesRef
{
    qint64 ID = 0;
    QString Text;
};
struct TProducerBarcodesFilter
{
    TProducerBarcodesRef Goods, Producer;
};

void ApplyProducerBarcodesFilters(TRefListQuery &Query, const TProducerBarcodesFilter &Filter);
QString ProducerBarcodesFilterString(const QString &SearchText, const TProducerBarcodesFilter &Filter);
TProducerBarcodesFilter ProducerBarcodesFilterFromString(const QString &Value, QString *SearchText = nullptr);
