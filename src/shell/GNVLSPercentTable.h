#pragma once
// The table of vital-drug price bands as the settings page edits it: one row per band, indexed
// by its highest price, read from and written to the database section [gnvlspercent], one key
// per row: "<MAXPRICE>=<PERCENT>;<PERCENTOPT>[;<MAXDISCOUNT>]".
//
// Reading: the key and both percents are read with "." or "," as the decimal separator (0 when
// unreadable), the price rounded to four decimals; a value without ";" is PERCENT alone; at most
// 100 characters are taken after a separator; MAXDISCOUNT is set only from a non-empty text (0
// when it is no number) and otherwise stays empty.
// Writing: numbers with "." as the decimal separator, whatever the process settings say; an
// empty MAXDISCOUNT writes no third part, so the band keeps "no limit" (a trailing ";" would read
// as a maximum discount of 0); rows are written in index order, so two rows of one price end as
// one key holding the later row's values; every key left from before is deleted, so the section
// holds exactly the rows of the table.
#include <QString>

class CustomIniFile;
class DataSet;
class MemDataSet;

namespace gnvls {
inline const QString kSection = QStringLiteral("gnvlspercent");
// Defines the four fields (MAXPRICE currency, PERCENT and PERCENTOPT floating, MAXDISCOUNT
// integer) with their column titles, opens the table indexed by MAXPRICE.
void DefineTable(MemDataSet &Table);
void Load(CustomIniFile &Ini, DataSet &Table);
void Save(CustomIniFile &Ini, DataSet &Table);
// One row's value text.
QString ValueText(DataSet &Table);
} // namespace gnvls
