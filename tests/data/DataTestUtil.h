#pragma once
// The small datasets the data tests share.
#include "MemDataSet.h"

// ID (integer), NAME (string 20), PRICE (float): (1, 'a "b"', 1.5), (2, 'x;y', 0), (3, '', 2).
inline void MakeDemo(MemDataSet &ds)
{
    ds.Close();
    ds.GetFieldDefs().Clear();
    ds.GetFieldDefs().Add("ID", ftInteger);
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.GetFieldDefs().Add("PRICE", ftFloat);
    ds.CreateDataSet();
    struct Row { int id; const char *name; double price; };
    for (const Row &r : {Row{1, "a \"b\"", 1.5}, Row{2, "x;y", 0}, Row{3, "", 2}}) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(r.id);
        ds.FieldByName("NAME")->SetAsString(QString::fromUtf8(r.name));
        ds.FieldByName("PRICE")->SetAsFloat(r.price);
        ds.Post();
    }
    ds.First();
}
