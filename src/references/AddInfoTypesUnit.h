#pragma once
// Additional document fields: the definitions a kind of document offers (table stem + "_names"
// with typeid, isenabled, format, colours and the reason codes they are offered for) and the
// stored text of a value. The window side (toolbars of editors) is AdvInfoToolBar in ui/.
#include "Variant.h"

#include <QString>
#include <vector>

namespace fb { class Database; }

enum TAdvInfoTypeID : int { aitString = 0, aitBool = 1, aitDouble = 2, aitDate = 3 };

struct TAdvInfoTypes
{
    qint64 ID = 0;
    TAdvInfoTypeID TypeID = aitString;   // a stored code outside 0..3 reads as aitString
    QString Name;
    QString DisplayFormat;
    bool IsEnabled = false;
    int color1 = 0, color1bg = 0, color2 = 0, color2bg = 0;   // NULL reads as 0
};
using ArrAdvInfoTypes = std::vector<TAdvInfoTypes>;

// The name lists show for a type code; "Неизвестный тип" for any other code.
QString AdvInfoTypeName(int typeID);

// Every row of the definitions table in the database's order (only those with isenabled 1
// when OnlyEnabled) into Arr, which is emptied first. TableName must be a plain identifier
// (it is checked before it reaches the SQL text). db: the data module's main connection when null.
void GetAdvInfoTypes(const QString &TableName, bool OnlyEnabled, ArrAdvInfoTypes &Arr, fb::Database *db = nullptr);

// The database that holds a definitions table: db, or the data module's main connection when
// null. Raises for a table name that is no plain identifier.
fb::Database *AdvInfoDefinitionsDatabase(const QString &TableName, fb::Database *db);

// The stored text of a value: Null "", a Boolean "1"/"0", a date of 0 "", anything else its
// text in the workstation's format.
QString AdvInfoValueToStr(const Variant &Value);

// Whether a definition's reason list ("," or ";" separated codes, blank for every reason)
// admits the reason with that code. With no reason (ReasonID 0) every field is offered.
bool AdvInfoReasonAdmits(const QString &DocReasons, qint64 ReasonID, const QString &ReasonCode);

// ---- the administrator's definitions window

// The four document kinds in the kind selector's order: the caption, the table stem (the
// definitions table is stem + "_names", the values table stem + "_values", pointing at a
// definition through "id_" + stem + "_names") and the document column of the values table.
struct TAdvInfoKind
{
    const char *Caption;
    const char *Stem;
    const char *DocColumn;
};
const std::vector<TAdvInfoKind> &AdvInfoKinds();
// The kind at that index; the first kind for an index out of range.
const TAdvInfoKind &AdvInfoKind(int Index);

// One definition as the edit dialog shows it.
struct TAdvInfoDefinition
{
    qint64 ID = 0;
    QString Name;
    int TypeID = aitString;   // the type list's index
    bool IsEnabled = true;
    QString Format;
    int Color1 = 0, Color1Bg = 0, Color2 = 0, Color2Bg = 0;
    QString DocReasons;
};

// Writes a new definition of the kind; its ID. The name as typed, the format Null when empty,
// each colour Null when 0 (black), the reason list trimmed and Null when empty.
qint64 InsertAdvInfoDefinition(int Kind, const TAdvInfoDefinition &Def, fb::Database *db = nullptr);
// Writes the definition Def.ID with the same conversions.
void UpdateAdvInfoDefinition(int Kind, const TAdvInfoDefinition &Def, fb::Database *db = nullptr);
// Deletes the definition unless documents hold values of it: then the warning alert
// "Невозможно удалить этот параметр: на него есть ссылки в документах" and false.
bool DeleteAdvInfoDefinition(int Kind, qint64 ID, fb::Database *db = nullptr);
