#pragma once
// The bill window's reading of a save result: the text shown (empty: none), whether it is an
// error box, and whether the save counts as done.
#include "SaveNakladTypeUnit.h"

#include <QString>

struct TBillSaveMessage
{
    QString Text;
    bool Error = false;
    bool Done = false;
};

TBillSaveMessage BillSaveMessage(TSaveType Result);
