#pragma once
// One row of the producer price register (REGISTRY_PRICES) as a reference element, edited in
// "Редактор строки реестра", and the rules of the register's list that need no widgets.
//
// The edit dialog works on a plain state of its fields:
// - into the dialog: the price, the package count rounded to an integer, the registration date,
//   the primary-package flag and every text column; each text edit's maximum length is the
//   column's character length in the database;
// - back, refused in this order: no current row ("Сохранить не получится, поскольку нет ссылки
//   на строку реестра" — a new row is entered as an edited copy of the current one), an empty
//   trade name ("Не указан товар"), a zero price ("Цена нулевая"); empty texts and an empty
//   package count become Null.
//
// The list's filters are named conditions of its select, each a macro "(@@name%1=1@)" on the
// main WHERE clause with its value bound, never spliced: an exact and a similar ("Похожее")
// condition per field, only one of a pair set at a time; a blank text sets neither.
#include "Currency.h"
#include "DateTime.h"
#include "zvRefElementUnit.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TDM;
class TRefListQuery;

// The text columns the dialog edits, in the dialog's order (upper-case names).
const QStringList &ProducerReestrTextColumns();

struct TProducerReestrEditState
{
    Currency Price;
    QString PlaceCap;             // integer text; empty for none (and for 0)
    DateTime RegDate = 0;         // 0: none
    bool IsPrimaryPack = false;
    QMap<QString, QString> Texts; // by upper-case column name
};

// The edit form's side, implemented by the dialog.
class IProducerReestrEditForm
{
public:
    virtual ~IProducerReestrEditForm() = default;
    virtual TProducerReestrEditState EditState() const = 0;
    virtual void SetEditState(const TProducerReestrEditState &State) = 0;
    // The maximum lengths of the text edits, by upper-case column name.
    virtual void SetTextLengths(const QMap<QString, int> &Lengths) = 0;
};

TProducerReestrEditState ProducerReestrStateFromValues(const TzvRefElement &Element);
// Raises the three refusals of the opening paragraph.
void ProducerReestrStateToValues(const TProducerReestrEditState &State, TzvRefElement &Element);
// Character lengths of every text column of REGISTRY_PRICES (upper-case names).
QMap<QString, int> ProducerReestrColumnLengths(TDM *dm);

class tp2RefElementProducerReestr : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementProducerReestr(QObject *AOwner = nullptr) : TzvRefElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("registry_prices"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditReestrCensForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefProducerReestrForm"); }
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void SetID(const QString &Value) override { TzvRefElement::SetID(Value); }
};

// ---- the list's filters

struct TProducerReestrFilter
{
    QString Barcode, MNN, Producer, RegNumber;
    bool BarcodeLike = false, MNNLike = false, ProducerLike = false, RegNumberLike = false;
    bool OnlyLastBarcodes = false;
};

void ApplyProducerReestrFilters(TRefListQuery &Query, const TProducerReestrFilter &Filter);

// Five lines joined by CR LF: the search text, barcode, MNN, producer, registration number.
QString ProducerReestrFilterString(const QString &SearchText, const TProducerReestrFilter &Filter);
// The lines back (missing lines empty); the "Похожее" switches are not part of the text.
QStringList ProducerReestrFilterLines(const QString &Value);
