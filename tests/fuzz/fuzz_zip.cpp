// Archives as outside files give them: the input is an archive of any type the reader knows
// (zip, tar, gzip, bzip2, 7z …, found by its content). Listing every item into memory and
// reading one item by mask either succeed or raise the program's own error; listing under a
// limit on the unpacked bytes stops at the limit with its own error.
#include "FuzzSupport.h"
#include "zvZIPUnit.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    QByteArray input = fuzz::Bytes(data, size);
    fuzz::OnlyOwnExceptions([&] {
        QBuffer in(&input);
        in.open(QIODevice::ReadOnly);
        TZipStreams items;
        UnzipStreamNames(QString(), &in, items);
    });
    fuzz::OnlyOwnExceptions([&] {
        QBuffer in(&input);
        in.open(QIODevice::ReadOnly);
        TZipStreams items;
        UnzipStreamNames(QString(), &in, items, nullptr, {}, atUnknown, 4096);
        qint64 held = 0;
        for (const auto &item : items)
            held += item->Data.size();
        if (held > 4096)
            __builtin_trap();
    });
    fuzz::OnlyOwnExceptions([&] {
        QByteArray item;
        UnzipStreamToStream(input, item, QStringLiteral("*.txt"));
    });
    return 0;
}
