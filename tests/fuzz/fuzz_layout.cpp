// Report layouts: the input is a layout file, packed (zlib) or plain Windows-1251 text. It is
// applied to an empty report; the text written from that report, applied to another empty
// report, must write the same text again.
#include "Codepage.h"
#include "FuzzSupport.h"
#include "LayoutFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QByteArray bytes = fuzz::Bytes(data, size);
    QString text;
    if (bytes.startsWith('\x78')) {
        if (!fuzz::OnlyOwnExceptions([&] { text = UnpackLayoutBytes(bytes); }))
            return 0;
    } else
        text = Codepage::fromAnsi(bytes);
    LayoutFiles noFiles;
    noFiles.Load = [](const QString &) { return std::optional<QByteArray>(); };
    TQuickRep first;
    if (!fuzz::OnlyOwnExceptions([&] { ApplyLayoutText(first, text, noFiles); }))
        return 0;
    QString saved;
    fuzz::OnlyOwnExceptions([&] { saved = LayoutToText(first); });
    TQuickRep second;
    if (!fuzz::OnlyOwnExceptions([&] { ApplyLayoutText(second, saved, noFiles); }))
        fuzz::Fail("a layout the program wrote is refused");
    if (LayoutToText(second) != saved)
        fuzz::Fail("a layout written again differs");
    if (UnpackLayoutBytes(PackLayoutText(saved)) != saved)
        fuzz::Fail("packing changes the layout text");
    return 0;
}
