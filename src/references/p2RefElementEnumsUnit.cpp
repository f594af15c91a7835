#include "p2RefElementEnumsUnit.h"

#include "zvShowHintUnit.h"

namespace {
// The list's names of the types 1..4; any other type is a string.
const char *const kListNames[] = {"Строка", "Булева", "Число", "Дата", "Целое число"};
} // namespace

const QStringList &EnumTypeItems()
{
    static const QStringList items{QStringLiteral("Строковый"), QStringLiteral("Булев"), QStringLiteral("Число"), QStringLiteral("Дата"),
                                   QStringLiteral("Целое число")};
    return items;
}

QString EnumTypeListName(int FType) { return QString::fromUtf8(kListNames[FType >= 1 && FType <= 4 ? FType : 0]); }

QString tp2RefElementEnums::SQLText() const
{
    QString s = QStringLiteral("select a.*,case ftype");
    for (int t = 1; t <= 4; ++t)
        s += QStringLiteral(" when %1 then '%2'").arg(t).arg(EnumTypeListName(t));
    return s + QStringLiteral(" else '") + EnumTypeListName(0) + QStringLiteral("' end as name_ftype from ") + TableName() + QStringLiteral(" a ");
}

const TCardFields &tp2RefElementEnums::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("FVALUES"), QStringLiteral("EditEnums"), TCardKind::Text, 0, nullptr, true},
        TCardField{QStringLiteral("FTYPE"), QStringLiteral("EditFTypes"), TCardKind::ListValue, int(EnumTypeItems().size()), nullptr, false},
    };
    return fields;
}

void tp2RefElementEnums::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    const TRefCard card = MakeRefCard(CardFields(), *this);
    f->ShowCard(card);
    const QString error = card.Errors.value(QStringLiteral("EditFTypes"));
    if (!error.isEmpty())
        CreateHintE(error, QStringLiteral("Ошибка при инициализации списка"));
}
