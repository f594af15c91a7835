// Loading a spreadsheet into a dataset as the price-list loader does (ReadXLS): the input is
// the whole file, .xlsx when it begins as a zip, else .xls. It loads or raises the program's own
// error; a sheet that loads has distinct field names.
#include "FuzzSupport.h"
#include "SpreadsheetLoading.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString file = fuzz::WriteScratch(bytes, bytes.startsWith("PK") ? "xlsx" : "xls");
    MemDataSet ds;
    if (!fuzz::OnlyOwnExceptions([&] { ReadXLS(&ds, file, false, true, 0, false, QString(), QString(), false); }))
        return 0;
    QSet<QString> names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names.insert(ds.Fields(i)->FieldName().toUpper());
    if (names.size() != ds.FieldCount())
        fuzz::Fail("two fields of a loaded sheet have the same name");
    return 0;
}
