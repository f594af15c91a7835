#pragma once
// Glossaries of outside names: which reference book a glossary belongs to, the glossary's
// table, link column and element class, and the glossary window's statements.
//
// Promises:
// - Table and column names come only from the fixed table of the six types (ordinals outside
//   0..5 give gtGoods; GetGlossaryRefTableName gives COUNTRIES from 5 up), never from a caller.
// - A record ID given as text is parsed as a 64-bit number and bound; a text that is no number
//   selects nothing and has an empty name.
// - Deleting an outside name removes every row of that glossary with that name, whatever record
//   it belongs to, in one write transaction of its own (rolled back when the statement fails).
#include "Variant.h"

#include <QString>

class IDMFibInterface;
class IDMInterface;
class TzvRefElementClass;
namespace fb {
class Database;
}

enum TGlossaryTypes { gtGoods, gtProducer, gtCertif, gtCertifAnalize, gtOrg, gtCountry };

TGlossaryTypes IntToGlossaryType(int Value);
QString GetGlossaryRefTableName(TGlossaryTypes Type);
QString GetGlossaryTableName(TGlossaryTypes Type);
QString GetGlossaryIDFieldName(TGlossaryTypes Type);
// The element class of the type's book through the element-class registry (a null class until
// its library registered it: the goods element comes with the goods library).
TzvRefElementClass GetGlossaryElementClass(TGlossaryTypes Type);
// The class name GetGlossaryElementClass looks for.
QString GetGlossaryElementClassName(TGlossaryTypes Type);

// The registered data module's main and second connection, for the glossary and registration
// windows; "Нет соединения с базой данных" when none is registered.
IDMFibInterface *GlossaryMainDM();
IDMInterface *GlossarySecondDM();

// The glossary window's statements for one type.
class TGlossaryQuery
{
public:
    // The list statement with its macros: ID_NAME, TABLENAME (no defaults), name2 and name3
    // (an empty text column by default), and the parameter ID.
    static const QString ListSQL;

    explicit TGlossaryQuery(TGlossaryTypes Type) : FType(Type) {}
    TGlossaryTypes Type() const { return FType; }

    // The list statement for the type: the link column and the glossary table, and for goods
    // the outside producer and country (name2, name3), for producers the country (name2).
    QString ListText() const;
    // The value of the parameter ID: the parsed ID, Null when the text is empty or no number.
    static Variant IDParam(const QString &ID);
    // The name of the record in the type's reference table; empty when none or no number.
    QString RecordName(fb::Database *DB, const QString &ID) const;
    // "Глоссарий: " + ID + ": " + name.
    static QString Caption(const QString &ID, const QString &Name);
    // Deletes every row of the glossary with that outside name.
    void DeleteName(fb::Database *DB, const Variant &Name) const;

private:
    TGlossaryTypes FType;
};
