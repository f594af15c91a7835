#pragma once
// The code tables of the drug-marking service that documents and books show by name: the
// withdrawal types (6 to 23), the out-of-circulation reasons (1 to 10), the destruction
// decisions (1 to 3) and the destruction reasons (1 to 7), in the service's order.
//
// The four *Text functions: the name of Code (compared as text, as given), preceded by the
// code and ": " when WithCode; a code outside the table gives Code + ": ?" either way.
#include <QString>

struct TMDLPCodeName
{
    int Code;
    const char *Name; // UTF-8
};

struct TMDLPCodeTable
{
    const TMDLPCodeName *Rows;
    int Count;
    const TMDLPCodeName *begin() const { return Rows; }
    const TMDLPCodeName *end() const { return Rows + Count; }
};

extern const TMDLPCodeTable MDLPWithdrawalTypeNames;     // 18 rows
extern const TMDLPCodeTable MDLPWithdrawalReasonNames;   // 10 rows
extern const TMDLPCodeTable MDLPDestructionTypeNames;    // 3 rows
extern const TMDLPCodeTable MDLPDestructionReasonNames;  // 7 rows

QString MDLPCodeText(const TMDLPCodeTable &Table, const QString &Code, bool WithCode);
QString MDLPWithdrawalTypeText(const QString &Code, bool WithCode);
QString MDLPWithdrawalReasonText(const QString &Code, bool WithCode);
QString MDLPDestructionTypeText(const QString &Code, bool WithCode);
QString MDLPDestructionReasonText(const QString &Code, bool WithCode);
