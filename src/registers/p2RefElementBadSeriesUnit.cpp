/*
 * Moves a rejected-series record between its reference element and the edit dialog, and supplies
 * the SQL and settings around it. On opening, OnGetValues turns the element's values into a plain
 * state and gives it to the form; on saving, OnSetValues takes the state back, and
 * BadSeriesStateToValues checks it and writes it to the element. In the state an ID of 0 stands
 * for "nothing chosen" and corresponds to Null in the record. The letter columns are built in one
 * function shared with the search statement.
 */
#include "p2RefElementBadSeriesUnit.h"

#include "CustomIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "p2RefElementLabLettersUnit.h"

namespace {

qint64 IdOf(const TzvRefElement &e, const char *name)
{
    const Variant v = e.GetValue(QString::fromLatin1(name));
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

QString TextOf(const TzvRefElement &e, const char *name)
{
    const Variant v = e.GetValue(QString::fromLatin1(name));
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// Just a zero-length text becomes Null; a text of blanks is stored as it is.
Variant ElementNullIfEmpty(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant IdOrNull(qint64 id) { return id != 0 ? Variant(id) : Variant::null(); }

const char *const EditedColumns[] = {"CODE", "NAME", "FORM", "NAME_PRODUCERS", "NAME_PACKER", "NAME_POST",
                                     "NAME_COUNTRIES", "SERIA"};

} // namespace

TBadSeriesEditState BadSeriesStateFromValues(const TzvRefElement &e)
{
    TBadSeriesEditState s;
    s.Code = TextOf(e, "CODE");
    s.IDGoods = IdOf(e, "ID_GOODS");
    // Unlike the producer and country texts, the goods text is loaded even with an ID present,
    // because saving writes it back to NAME in both cases.
    s.GoodsText = TextOf(e, "NAME");
    s.Form = TextOf(e, "FORM");
    s.IDProducer = IdOf(e, "ID_PRODUCERS");
    s.ProducerText = s.IDProducer ? QString() : TextOf(e, "NAME_PRODUCERS");
    s.Packer = TextOf(e, "NAME_PACKER");
    s.Post = TextOf(e, "NAME_POST");
    s.IDCountry = IdOf(e, "ID_COUNTRIES");
    s.CountryText = s.IDCountry ? QString() : TextOf(e, "NAME_COUNTRIES");
    s.Action = TextOf(e, "PAR_ACTION");
    s.IDLetter = IdOf(e, "ID_BAD_S_LETTERS");
    s.IDLetterRepeal = IdOf(e, "ID_BAD_S_LETTERS_REPEAL");
    s.Seria = TextOf(e, "SERIA");
    // Kept as a Variant so that Null survives. BadSeriesStateToValues does not write it back, so a
    // save leaves the element's DATEINPUT as it was.
    s.DateInput = e.GetValue(QStringLiteral("DATEINPUT"));
    s.Param = TextOf(e, "PARAM");
    return s;
}

void BadSeriesStateToValues(const TBadSeriesEditState &s, TzvRefElement &e)
{
    // Both checks come before the first SetValue, so a refused state leaves the element unchanged.
    // A chosen goods passes even with an empty text.
    if (s.IDGoods == 0 && s.GoodsText.isEmpty())
        throw Exception(QStringLiteral("Не указан товар"));
    // Trimming serves this test alone; SERIA below receives the text with its blanks.
    if (s.Seria.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указана серия"));
    e.SetValue(QStringLiteral("CODE"), ElementNullIfEmpty(s.Code));
    if (s.IDGoods != 0) {
        e.SetValue(QStringLiteral("ID_GOODS"), Variant(s.IDGoods));
        e.SetValue(QStringLiteral("NAME"), Variant(s.GoodsText));
        // Clears a release form left from an earlier typed goods.
        e.SetValue(QStringLiteral("FORM"), Variant::null());
    } else {
        e.SetValue(QStringLiteral("ID_GOODS"), Variant::null());
        e.SetValue(QStringLiteral("NAME"), Variant(s.GoodsText));
        e.SetValue(QStringLiteral("FORM"), Variant(s.Form));
    }
    e.SetValue(QStringLiteral("ID_PRODUCERS"), IdOrNull(s.IDProducer));
    // With a chosen producer the text is set to Null, so an older typed name does not stay beside
    // the ID. The country below works the same way.
    e.SetValue(QStringLiteral("NAME_PRODUCERS"), s.IDProducer ? Variant::null() : ElementNullIfEmpty(s.ProducerText));
    e.SetValue(QStringLiteral("ID_COUNTRIES"), IdOrNull(s.IDCountry));
    e.SetValue(QStringLiteral("NAME_COUNTRIES"), s.IDCountry ? Variant::null() : ElementNullIfEmpty(s.CountryText));
    e.SetValue(QStringLiteral("NAME_PACKER"), ElementNullIfEmpty(s.Packer));
    e.SetValue(QStringLiteral("NAME_POST"), ElementNullIfEmpty(s.Post));
    e.SetValue(QStringLiteral("PAR_ACTION"), ElementNullIfEmpty(s.Action));
    e.SetValue(QStringLiteral("ID_BAD_S_LETTERS"), IdOrNull(s.IDLetter));
    e.SetValue(QStringLiteral("ID_BAD_S_LETTERS_REPEAL"), IdOrNull(s.IDLetterRepeal));
    e.SetValue(QStringLiteral("SERIA"), Variant(s.Seria));
    e.SetValue(QStringLiteral("PARAM"), ElementNullIfEmpty(s.Param));
}

QStringList ReadBadSeriesActions(CustomIniFile *Ini)
{
    const QString text = Ini->ReadString(QStringLiteral("enums"), QStringLiteral("par_action"), QString());
    QStringList items;
    // Blanks around items and empty items are dropped: "a; b,,c" gives a, b and c. A missing
    // setting gives an empty list.
    for (QString part : text.split(QRegularExpression(QStringLiteral("[;,]")))) {
        part = part.trimmed();
        if (!part.isEmpty())
            items << part;
    }
    return items;
}

// Items must not contain ";" or ",", since reading splits at both: an item "a,b" would come back
// as two.
void WriteBadSeriesActions(CustomIniFile *Ini, const QStringList &Items)
{
    Ini->WriteString(QStringLiteral("enums"), QStringLiteral("par_action"), Items.join(QLatin1Char(';')));
}

QMap<QString, int> BadSeriesColumnWidths(TDM *dm)
{
    fib::TableFieldARR fields;
    fib::GetTableFields(dm->GetFibDB(), QStringLiteral("BAD_SERIES"), fields);
    QMap<QString, int> widths;
    for (const char *c : EditedColumns) {
        const fib::TableFieldREC f = fib::FindTableField(fields, QString::fromLatin1(c));
        // The length in characters is preferred when the database gives one; with 0 there,
        // FieldLength is used instead.
        widths.insert(QString::fromLatin1(c), f.CharacterLength > 0 ? f.CharacterLength : f.FieldLength);
    }
    return widths;
}

// The result has no comma at either end, so the caller adds its own after "a.*". L and R must be
// aliases of BAD_S_LETTERS in the caller's from clause; with L = "b" the text starts "b.name as
// letter_name,b.date_doc as letter_date_doc,".
QString BadSeriesLetterColumns(const QString &L, const QString &R)
{
    return L + QStringLiteral(".name as letter_name,") + L + QStringLiteral(".date_doc as letter_date_doc,") + L +
           QStringLiteral(".descr as letter_descr,") + L + QStringLiteral(".organ_type as letter_organ_type,") +
           GetLabLetterOrganTypeSQL(L + QStringLiteral(".organ_type")) + QStringLiteral(" as letter_organ_type_name,") + R +
           QStringLiteral(".name as letter_repeal_name,") + R + QStringLiteral(".date_doc as letter_repeal_date_doc,") +
           GetLabLetterOrganTypeSQL(R + QStringLiteral(".organ_type")) + QStringLiteral(" as letter_repeal_organ_type_name");
}

QString Tp2RefElementBadSeries::SQLText() const
{
    // The repeal letter is optional and therefore left-joined, while the letter itself is an inner
    // join, so a series without one is not returned.
    return QStringLiteral("select a.*,") + BadSeriesLetterColumns(QStringLiteral("b"), QStringLiteral("c")) +
           QStringLiteral(" from bad_series a join BAD_S_LETTERS b on a.id_BAD_S_LETTERS=b.id"
                          " left join BAD_S_LETTERS c on a.id_BAD_S_LETTERS_repeal = c.id "
                          " where 1=1");
}

void Tp2RefElementBadSeries::OnGetValues(QObject *Form)
{
    // The form arrives as a plain QObject, so the cast finds out whether it implements the
    // interface; one that does not is passed over without an error.
    if (auto *f = dynamic_cast<IBadSeriesEditForm *>(Form))
        f->SetEditState(BadSeriesStateFromValues(*this));
}

void Tp2RefElementBadSeries::OnSetValues(QObject *Form)
{
    // An exception for a missing goods or series passes through to the caller, with the element
    // still unchanged.
    if (auto *f = dynamic_cast<IBadSeriesEditForm *>(Form))
        BadSeriesStateToValues(f->EditState(), *this);
}
