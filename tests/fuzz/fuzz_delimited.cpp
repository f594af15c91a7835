// Delimited text into a dataset: the first byte picks the delimiter, the header switch and the
// quoting rule; the rest is the file (a byte-order mark selects UTF-8 or UTF-16, else CP1251).
#include "DataSetLoading.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    if (size == 0)
        return 0;
    static const char *const delimiters[] = {"\t", ";", ",", "|"};
    const uint8_t mode = data[0];
    const QString file = fuzz::WriteScratch(fuzz::Bytes(data + 1, size - 1), "txt");
    MemDataSet ds;
    fuzz::OnlyOwnExceptions([&] {
        ReadTXT(&ds, file, QString::fromLatin1(delimiters[mode & 3]), (mode & 4) == 0, QString(), ctNone, (mode & 8) != 0,
                1, (mode & 16) != 0, (mode >> 5) & 3);
    });
    return 0;
}
