#pragma once
// A supplier's import script: the script gets the import dataset ("Dataset"), the header list
// ("Header"), an empty string list ("Data"), the names "FileName", "VariantName" and
// "VariantFile", and the header key names as export* variables; it fills the dataset directly,
// the header directly, or puts tab-separated lines into Data (the first line names the columns).
// After the run each non-empty result variable (Var*) sets its header key, and Data's rows are
// appended to the import dataset with each column converted by the field's type.
//
// With CopyWait the copy of Data's rows runs under the wait window "Идет копирование данных"
// (no owner), its progress the copied row × 100 div the rows.
//
// A script that is not found or does not compile raises the script host's text; the import
// dataset is left as it was then. Every temporary object is freed in every case.
#include <QString>

class MemDataSet;
class StringList;

void RunInvoiceImportScript(MemDataSet &Dataset, StringList &Header, const QString &VariantFile,
                            const QString &VariantName, const QString &FileName, bool CopyWait = false);
