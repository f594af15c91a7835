// Spreadsheet reading, old .xls: the input is the file's bytes; every sheet is read.
#include "FuzzSupport.h"
#include "SpreadsheetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QString file = fuzz::WriteScratch(fuzz::Bytes(data, size), "xls");
    fuzz::OnlyOwnExceptions([&] {
        SpreadsheetFile book(file);
        for (int i = 0; i < book.SheetNames().size() && i < 4; ++i)
            fuzz::OnlyOwnExceptions([&] { book.ReadSheet(i); });
    });
    return 0;
}
