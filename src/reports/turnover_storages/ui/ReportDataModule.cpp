#include "ReportDataModule.h"

#include "DM.h"
#include "DataSetLoading.h"

std::vector<int> ReportNDSRates() { return DM() ? DM()->GetEnumNDSArr() : std::vector<int>{}; }

DateTime ReportCorrectMinDateSeeDoc(DateTime Date) { return DM() ? DM()->CorrectMinDateSeeDoc(Date) : Date; }

void ReportCopyDataSet(MemDataSet *Destination, DataSet *Source) { ReadDataSet(Destination, Source); }
