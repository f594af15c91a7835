/*
 * Moves a price register row between a reference element and the plain state of its edit form, and
 * turns the list's filter settings into query macros and parameters. Opening the form runs
 * OnGetValues, which passes the column lengths and then the state; saving runs OnSetValues, which
 * checks the state before writing it into the element. Both directions walk the same column list,
 * so a column added there is both loaded and saved. The filter functions are separate from the
 * element and share only the table and its alias "a".
 */
#include "p2RefElementProducerReestrUnit.h"

#include "DM.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "RefListQuery.h"

#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");

Variant ReestrNullIfEmpty(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

QString ReestrText(const TzvRefElement &e, const QString &name)
{
    const Variant v = e.GetValue(name);
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// One filter field: the exact condition and the similar one, each with its value parameter.
struct FilterPair
{
    // The name serves twice: as the macro name and, with "_value" appended, as the name of the
    // bound parameter.
    const char *Exact;
    const char *Like;
    const char *Column; // as written in the condition
};
const FilterPair BarcodePair{"barcode_filter", "barcode1_filter", "a.barcode"};
// The column is upper-cased here and the text in ApplyPair, so the comparison ignores case.
const FilterPair MNNPair{"mnn_filter", "mnn1_filter", "upper(a.mnn)"};
const FilterPair RegNumberPair{"reg_number_filter", "reg_number1_filter", "upper(a.reg_number)"};
const FilterPair ProducerPair{"producer_filter", "producer1_filter", "upper(a.name_producer)"};

void ApplyPair(TRefListQuery &q, const FilterPair &p, const QString &text, bool like)
{
    const QString exact = QString::fromLatin1(p.Exact), similar = QString::fromLatin1(p.Like);
    const QString value = text.toUpper().trimmed();
    // Both macros are emptied, so a condition left by an earlier call does not outlive a cleared
    // filter.
    if (value.isEmpty()) {
        q.SetWhereMacro(exact, QString());
        q.SetWhereMacro(similar, QString());
        return;
    }
    const QString name = like ? similar : exact;
    q.SetWhereMacro(like ? exact : similar, QString());
    // With "abc " and like set, the MNN pair gives mnn1_filter = "(upper(a.mnn) like
    // :mnn1_filter_value)" and binds "%ABC%"; without like it gives mnn_filter with "=" and binds
    // "ABC".
    q.SetWhereMacro(name, QStringLiteral("(%1 %2 :%3_value)")
                              .arg(QString::fromLatin1(p.Column), like ? QStringLiteral("like") : QStringLiteral("="), name));
    q.SetParam(name + QStringLiteral("_value"), Variant(like ? QLatin1Char('%') + value + QLatin1Char('%') : value));
}

} // namespace

const QStringList &ProducerReestrTextColumns()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QStringList c{
        "NAME", "FORM", "NAME_PRODUCER", "NAME_PRODUCER_COUNTRY", "NAME_OWNER", "NAME_OWNER_COUNTRY", "NAME_PACKER",
        "NAME_PACKER_COUNTRY", "NAME_ISSUING_CONTROL", "NAME_ISSUING_CONTROL_COUNTRY", "CODE", "MNN", "BARCODE",
        "REG_NUMBER", "ORDER_NUMBER", "ATX", "NAME_SOURCE"};
    return c;
}

TProducerReestrEditState ProducerReestrStateFromValues(const TzvRefElement &e)
{
    TProducerReestrEditState s;
    const Variant price = e.GetValue(QStringLiteral("PRICE"));
    s.Price = price.isNullOrEmpty() ? Currency() : price.toCurrency();
    const Variant cap = e.GetValue(QStringLiteral("PLACE_CAP"));
    // Rounds halves away from zero: 2.5 shows as "3", while 0.4 becomes 0 and so shows as an empty
    // text.
    const qint64 n = cap.isNullOrEmpty() ? 0 : qint64(std::llround(cap.toDouble()));
    s.PlaceCap = n == 0 ? QString() : QString::number(n);
    const Variant reg = e.GetValue(QStringLiteral("REG_DATE"));
    s.RegDate = reg.isNullOrEmpty() ? 0 : reg.toDateTime();
    const Variant prim = e.GetValue(QStringLiteral("ISPRIMARY_PACK"));
    s.IsPrimaryPack = !prim.isNullOrEmpty() && prim.toInt64() != 0;
    for (const QString &c : ProducerReestrTextColumns())
        s.Texts.insert(c, ReestrText(e, c));
    return s;
}

void ProducerReestrStateToValues(const TProducerReestrEditState &s, TzvRefElement &e)
{
    // All the checks come before the first SetValue, so a refused save leaves the element as it
    // was.
    if (e.ID().isEmpty())
        throw Exception(QStringLiteral("Сохранить не получится, поскольку нет ссылки на строку реестра"));
    if (s.Texts.value(QStringLiteral("NAME")).isEmpty())
        throw Exception(QStringLiteral("Не указан товар"));
    if (s.Price.isZero())
        throw Exception(QStringLiteral("Цена нулевая"));
    e.SetValue(QStringLiteral("PRICE"), Variant(s.Price));
    const QString cap = s.PlaceCap.trimmed();
    // A typed "0" is stored as 0, not Null, yet it reads back as an empty text.
    e.SetValue(QStringLiteral("PLACE_CAP"), cap.isEmpty() ? Variant::null() : Variant(qint64(cap.toLongLong())));
    // A column missing from Texts reads as empty and is saved as Null, so the form has to return
    // every column, not just the changed ones.
    for (const QString &c : ProducerReestrTextColumns())
        e.SetValue(c, ReestrNullIfEmpty(s.Texts.value(c)));
    e.SetValue(QStringLiteral("ISPRIMARY_PACK"), Variant(qint64(s.IsPrimaryPack ? 1 : 0)));
    e.SetValue(QStringLiteral("REG_DATE"), s.RegDate == 0 ? Variant::null() : Variant::fromDateTime(s.RegDate));
}

QMap<QString, int> ProducerReestrColumnLengths(TDM *dm)
{
    fib::TableFieldARR fields;
    fib::GetTableFields(dm->GetFibDB(), QStringLiteral("REGISTRY_PRICES"), fields);
    QMap<QString, int> lengths;
    // Columns without a positive character length are left out, so the map has no entry for them
    // rather than a limit of 0.
    for (const fib::TableFieldREC &f : fields)
        if (f.CharacterLength > 0)
            lengths.insert(f.FieldName.toUpper(), f.CharacterLength);
    return lengths;
}

QString tp2RefElementProducerReestr::SQLText() const
{
    // max_reg_date is the latest date among all rows with the same barcode, so a row can be
    // compared with its newest sibling.
    return QStringLiteral("select a.* ,(select max(reg_date) from registry_prices where barcode = a.barcode) as "
                          "max_reg_date from ") +
           TableName() + QStringLiteral(" a");
}

void tp2RefElementProducerReestr::OnGetValues(QObject *Form)
{
    auto *f = dynamic_cast<IProducerReestrEditForm *>(Form);
    // A form without this interface, or a null one, is silently ignored.
    if (!f)
        return;
    // Without a data module only the length limits are skipped; the values are still shown.
    if (TDM *dm = DM())
        f->SetTextLengths(ProducerReestrColumnLengths(dm));
    f->SetEditState(ProducerReestrStateFromValues(*this));
}

void tp2RefElementProducerReestr::OnSetValues(QObject *Form)
{
    // Exceptions from the checks pass through to whoever is saving the element.
    if (auto *f = dynamic_cast<IProducerReestrEditForm *>(Form))
        ProducerReestrStateToValues(f->EditState(), *this);
}

void ApplyProducerReestrFilters(TRefListQuery &q, const TProducerReestrFilter &f)
{
    ApplyPair(q, BarcodePair, f.Barcode, f.BarcodeLike);
    ApplyPair(q, MNNPair, f.MNN, f.MNNLike);
    ApplyPair(q, RegNumberPair, f.RegNumber, f.RegNumberLike);
    ApplyPair(q, ProducerPair, f.Producer, f.ProducerLike);
    // Set on every call, so switching the option off clears the condition. Rows of one barcode
    // that share its latest date all stay in the list.
    q.SetWhereMacro(QStringLiteral("last_barcodes_filter"),
                    f.OnlyLastBarcodes ? QStringLiteral("(a.reg_date = (select max(reg_date) from registry_prices where "
                                                        "barcode = a.barcode))")
                                       : QString());
}

QString ProducerReestrFilterString(const QString &SearchText, const TProducerReestrFilter &f)
{
    // Empty parts still take up a line, which keeps each value at a fixed position for
    // ProducerReestrFilterLines.
    return QStringList{SearchText, f.Barcode, f.MNN, f.Producer, f.RegNumber}.join(CrLf);
}

QStringList ProducerReestrFilterLines(const QString &Value)
{
    const QStringList given = Value.split(CrLf);
    QStringList lines;
    // value(i) yields an empty string past the end, so "x" CR LF "123" gives "x", "123" and three
    // empty lines; lines after the fifth are dropped.
    for (int i = 0; i < 5; ++i)
        lines << given.value(i);
    return lines;
}
