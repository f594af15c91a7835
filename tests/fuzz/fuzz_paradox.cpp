// Paradox tables (".db" of exchange packets): the input is the table file. It reads or raises
// the program's own error, in bounded time (pxlib is given only tables whose header and block
// chain describe the file), and a table that reads has as many values in every row as fields.
#include "FuzzSupport.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QString file = fuzz::WriteScratch(fuzz::Bytes(data, size), "db");
    MemDataSet table;
    if (!fuzz::OnlyOwnExceptions([&] { ParadoxTable::ReadFile(file, table); }))
        return 0;
    if (!table.Active() || table.FieldCount() == 0)
        fuzz::Fail("a table that reads has no fields");
    for (table.First(); !table.Eof(); table.Next())
        for (int i = 0; i < table.FieldCount(); ++i)
            (void)table.Fields(i)->AsString();
    return 0;
}
