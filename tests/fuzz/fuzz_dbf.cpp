// DBF tables (dBase III/IV/5, FoxPro) into a dataset: any bytes either load or raise the
// program's own error; a table that loads keeps its rows' values within its fields.
#include "DbfTable.h"
#include "FuzzSupport.h"
#include "MemDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    MemDataSet ds;
    if (!fuzz::OnlyOwnExceptions([&] { DbfTable::ReadBytes(fuzz::Bytes(data, size), ds); }))
        return 0;
    // Every value reads back as text without leaving the row.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i)
            fuzz::OnlyOwnExceptions([&] { (void)ds.Fields(i)->AsString(); });
    return 0;
}
