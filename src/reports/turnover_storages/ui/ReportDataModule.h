#pragma once
// The data module's answers the report windows need, kept apart from the report frame's
// headers (their selection enumeration clashes with the data module's).
#include "DateTime.h"

#include <QPair>
#include <QString>
#include <vector>

class DataSet;
class MemDataSet;

// The VAT rates of the "nds" enumeration, in its order (empty without a data module).
std::vector<int> ReportNDSRates();
// The date moved forward to the earliest date the user may see documents of.
DateTime ReportCorrectMinDateSeeDoc(DateTime Date);
// Copies the rows of Source into Destination with the default field mapping.
void ReportCopyDataSet(MemDataSet *Destination, DataSet *Source);
// The goods-group categories (ID, name) in ID order (empty without a data module).
std::vector<QPair<qint64, QString>> ReportGoodsGroupCategories();
