/*
 * Moves letters of rejected series between BAD_S_LETTERS and their card, and names the organ types
 * 1..4 both in C++ and in SQL from one array. The plain columns travel by the CardFields table;
 * ORGAN_TYPE is carried separately, because the card's list counts from 0 and the column from 1.
 * DeleteWithSeries and AllowLetter first put the element on the given letter with SetID and write
 * afterwards.
 */
#include "p2RefElementLabLettersUnit.h"

#include "FbClient.h"
#include "WorkScope.h"

namespace {

// The position is the stored value less one, so reordering the names would rename existing
// letters. A fifth name also needs the bounds in the two helpers below, the list count in
// organField and the checks in OnGetValues and OnSetValues.
const char *const kOrganTypes[] = {"Департамент КК РФ", "Представительство производителя", "Региональная лаборатория", "ФС надзора"};
const QString kOrganControl = QStringLiteral("EditOrganType");

const TCardField &organField()
{
    static const TCardField f{QStringLiteral("ORGAN_TYPE"), kOrganControl, TCardKind::ListValue, 4, nullptr, false};
    return f;
}

} // namespace

QString GetLabLetterOrganTypeName(int OrganType)
{
    return OrganType >= 1 && OrganType <= 4 ? QString::fromUtf8(kOrganTypes[OrganType - 1]) : QString();
}

QString GetLabLetterOrganTypeSQL(const QString &FieldExpr)
{
    QString s = QStringLiteral("case ") + FieldExpr;
    for (int n = 1; n <= 4; ++n) {
        QString name = GetLabLetterOrganTypeName(n);
        // Doubling the apostrophes keeps a name that contains one inside its SQL literal.
        name.replace(QLatin1Char('\''), QStringLiteral("''"));
        s += QStringLiteral(" when ") + QString::number(n) + QStringLiteral(" then '") + name + QLatin1Char('\'');
    }
    return s + QStringLiteral(" else null end");
}

QString tp2RefElementLabLetters::SQLText() const
{
    return QStringLiteral("select a.*,(") + GetLabLetterOrganTypeSQL(QStringLiteral("a.organ_type")) + QStringLiteral(") as organ_type_name") +
           QStringLiteral(" from ") + TableName() + QStringLiteral(" a ") + QStringLiteral(" where 1=1");
}

const TCardFields &tp2RefElementLabLetters::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("DATE_DOC"), QStringLiteral("EditDateDOc"), TCardKind::Date, 0, nullptr, false},
        TCardField{QStringLiteral("DATE_REG"), QStringLiteral("EditDateReg"), TCardKind::Date, 0, nullptr, false},
        TCardField{QStringLiteral("DESCR"), QStringLiteral("EditDescr"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("CODE"), QStringLiteral("EditCODE"), TCardKind::Text, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}

void tp2RefElementLabLetters::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    const int organ = IsNull(QStringLiteral("ORGAN_TYPE")) ? 0 : AsInteger(QStringLiteral("ORGAN_TYPE"));
    // Type 3 selects item 2; Null, 0 or a value above 4 gives -1, no item.
    card.Values[kOrganControl] = Variant(organ >= 1 && organ <= 4 ? organ - 1 : -1);
    f->ShowCard(card);
}

void tp2RefElementLabLetters::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    TCardFields read = CardFields();
    // The organ list is only read here: StoreRefCard below gets CardFields without it, so
    // ORGAN_TYPE is written once, by the shifted value at the end.
    read.push_back(organField());
    const TCardValues values = f->ReadCard(read);
    StoreRefCard(CardFields(), values, *this);
    const Variant index = values.value(kOrganControl);
    const int i = index.isNullOrEmpty() ? -1 : index.toInt();
    // Item 2 is stored as 3; no choice is stored as 0, not as Null.
    SetValue(QStringLiteral("ORGAN_TYPE"), Variant(i >= 0 && i <= 3 ? i + 1 : 0));
}

void tp2RefElementLabLetters::DeleteWithSeries(const QString &LetterID)
{
    SetID(LetterID);
    // Commit is reached only after both deletes, so an exception in either leaves the scope
    // uncommitted.
    fb::WorkScope scope(WriteTransaction());
    DeleteAllDetail();
    Delete();
    scope.Commit();
}

bool tp2RefElementLabLetters::AllowLetter(const QString &LetterID)
{
    SetID(LetterID);
    // Null and 0 both mean not yet allowed; another value returns before anything is written.
    if (!IsNull(QStringLiteral("CAN_USE")) && AsInteger(QStringLiteral("CAN_USE")) != 0)
        return false;
    SetValue(QStringLiteral("CAN_USE"), Variant(1));
    Update();
    return true;
}

const TCardFields &Tp2RefElementGoodsMiss::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}
