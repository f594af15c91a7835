#pragma once
// The element of supplier price lists: headers (PRICES_HEADERS) as master, their rows
// (PRICES_ROWS) as detail, and the supplier's quantity of the current row.
//
// Header values written: the file-name pattern with every "*" as "%", empty texts and the empty
// ID of a new header as Null. Row values written: empty texts as Null; EX_RATE, MIN_AMOUNT,
// PLACE_CAP and SHELF_LIFE as Null when zero; NDS as the text of the VAT choice; the two flags
// 0/1; the dosage-form position into FORMPOS. A row without a current header is refused with
// "Сохранить не получится, поскольку нет ссылки на шапку прайс-листа", one without goods name
// with "Не указан товар". A row's content never changes once written (the database refuses).
#include "Rational.h"
#include "zvRefElementUnit.h"

#include <QStringList>

// The header values the header dialog shows and edits.
struct TPricesHeaderValues
{
    QString ID;
    qint64 ID_ORGS = 0;
    bool CAN_USE = false;
    double DISCOUNT = 0;
    QString CODE, COMMENTS, import_filename, import_filepattern, export_out_preq_filename, export_out_preq_reportname,
        export_out_preq_email;
};

// The row values of the row dialog.
struct TPriceRowValues
{
    QString NAME_ORIGINAL, NAME_PRODUCER_ORIGINAL, NAME_COUNTRY_ORIGINAL;
    int FormPos = 0;
    QString CODE_GOODS, CODE_PRODUCER, CODE_COUNTRY, CODE;
    double PRICE = 0, PRICE_RTL = 0, PRICE_FIRST = 0;
    QString NDS; // the text of the VAT choice
    QString UNITS;
    double EX_RATE = 0;
    int MIN_AMOUNT = 0;
    DateTime SHELF_LIFE = 0;
    int PLACE_CAP = 0;
    bool ISLIVENEED = false, ISMARKING = false;
    double PRICE_REGISTRY = 0;
    QString BARCODE, SERIA;
};

// The edit forms of this element implement one of these (the windows library).
class IPricesHeaderForm
{
public:
    virtual ~IPricesHeaderForm() = default;
    virtual void ShowHeader(const TPricesHeaderValues &Values) = 0;
    virtual TPricesHeaderValues ReadHeader() = 0;
};
class IPriceRowForm
{
public:
    virtual ~IPriceRowForm() = default;
    virtual void ShowRow(const TPriceRowValues &Values) = 0;
    virtual TPriceRowValues ReadRow() = 0;
};

class TElementPrices : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TElementPrices(QObject *AOwner = nullptr);

    QString TableName() const override { return QStringLiteral("PRICES_HEADERS"); }
    QString TableNameDetail() const override { return QStringLiteral("PRICES_ROWS"); }
    QString SQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditPricesHeadersForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditPriceForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("TPricesHeadersForm"); }
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    // The element's values and the dialogs' values.
    TPricesHeaderValues HeaderValues() const;
    void SetHeaderValues(const TPricesHeaderValues &Values);
    TPriceRowValues RowValues() const;
    void SetRowValues(const TPriceRowValues &Values);

    // The supplier's quantity of the current row (IDDetail); a row without one reads 0/1.
    TRational Balance();
    void SetBalance(const TRational &Value);
};

// The registration filters of the row list, in the order of the list: caption and the
// condition for the macro filter_registered (empty: the macro's default).
struct TPriceRowsFilter
{
    QString Caption;
    QString Condition;
};
const std::vector<TPriceRowsFilter> &PriceRowsRegistrationFilters();
