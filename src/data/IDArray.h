#pragma once
// Tagged ID sets that travel with a query, and the SQL filter fragments made from them. A set
// of up to 100 IDs is written into the SQL text as a literal list; a larger one is stored in
// the global temporary table TEMP_IDS under its tag, in the query's own transaction, and the
// SQL reads it back through a sub-select.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

class QObject;

using TInt64DynArray = QList<qint64>;
using TStringDynArray = QStringList;

// Sets of more than this many IDs go through TEMP_IDS.
constexpr int IDsInSQLLimit = 100;

struct TIDRecord
{
    qint64 ID = 0;       // owner key of the set (0: none)
    QString Name;        // the tag in TEMP_IDS
    TInt64DynArray Arr;  // the IDs
    TStringDynArray StrArr; // codes instead of IDs
};

class TIDArray
{
public:
    TIDArray() = default;

    // Nothing is added when both arrays are empty.
    void Add(qint64 pID, const QString &pName, const TInt64DynArray &pArr, const TStringDynArray &pStrArr = {});
    // A copy of every record of the other array, in order.
    void Add(const TIDArray *pIDArr);
    void Add(std::nullptr_t) { Add(static_cast<const TIDArray *>(nullptr)); }
    // The checked IDs of a filter tree's helper (the whole tree, enabled or not) under the
    // tree's name with ID 0; nothing when none is checked (TreeViewHelper.cpp).
    void Add(QObject *TreeView);
    void Clear() { FIDArr.clear(); }
    int Count() const { return int(FIDArr.size()); }
    TIDRecord GetItem(int Index) const;
    // Writes every set of more than 100 IDs into TEMP_IDS on the transaction (see SaveArray).
    void Save(QObject *Transaction) const;

private:
    QList<TIDRecord> FIDArr;
};

// Inserts one TEMP_IDS row (ID, Tag) per ID above 0 on the transaction (an fb::Transaction),
// starting it when inactive; nothing is committed. The tag is bound as a parameter.
void SaveArray(const TInt64DynArray &IDs, const QString &Tag, QObject *Transaction);

// "F in (1,2)", "F is null", "(F in (…) or F is null)" or the TEMP_IDS sub-select for more than
// 100 IDs with a tag; a non-empty result ends with CR LF.
QString GenIDsInSQL(const QString &FieldName, const TInt64DynArray &IDs, const QString &Tag);
// Expression with its first "%s" replaced by the in-part and its second by ExpressionNull when
// the set holds 0 ("%%" is a percent sign; everything else stays as written).
QString GenIDsInSQLFormat(const QString &Expression, const QString &ExpressionNull, const TInt64DynArray &IDs,
                          const QString &Tag);
// "(C like '01%' or C is null)" + CR LF; empty without codes.
QString GenCodesLikeSQL(const QString &FieldName, const TStringDynArray &Codes);
