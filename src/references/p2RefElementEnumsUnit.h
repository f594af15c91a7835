#pragma once
// Enumerations (ENUMS): named value sets other parts of the program offer as choices. FVALUES
// holds the values in one line (separated by "," when the text has one, else ";"); FTYPE is
// the data type, the position in EnumTypeItems(). The list names the type by EnumTypeListName
// (a type outside 1..4 lists as "Строка"). A stored type the card's list cannot show selects
// the first item and raises an error alert "Ошибка при инициализации списка".
#include "RefCardValues.h"

class tp2RefElementEnums : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementEnums(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ENUMS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditEnumsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("TEnumsForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
};

// The items of the card's type list ("Строковый", "Булев", "Число", "Дата", "Целое число").
const QStringList &EnumTypeItems();
// The list's name of a stored type.
QString EnumTypeListName(int FType);
