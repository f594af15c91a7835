// Delimited text into a dataset: the first byte picks the delimiter, the header switch and the
// quoting rule; the rest is the file (a byte-order mark selects UTF-8 or UTF-16, else CP1251).
#include "DataSetLoading.h"
#include "FuzzSupport.h"

#include <cstdlib>
#include <vector>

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
    std::vector<int> lines;
    fuzz::OnlyOwnExceptions([&] {
        const bool open = ReadTXT(&ds, file, QString::fromLatin1(delimiters[mode & 3]), (mode & 4) == 0, QString(), ConversionTypes::ctNone,
                                  (mode & 8) != 0, 1, (mode & 16) != 0, (mode >> 5) & 3, QString(), QString(), &lines);
        // One source line per record read, counted from 1 and never going back.
        if (open && int(lines.size()) != ds.RecordCount())
            std::abort();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] < 1 || (i > 0 && lines[i] < lines[i - 1]))
                std::abort();
    });
    return 0;
}
