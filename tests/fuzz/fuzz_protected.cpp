// The protected conversions of text into numbers, Booleans, dates and times (Russian settings).
// Bad text gives the default; the program's own error (a fixed-position field out of range) is
// allowed, anything else is a finding.
#include "FuzzSupport.h"
#include "MoneyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    fuzz::OnlyOwnExceptions([&] { StrToFloatProtected(text, -1); });
    fuzz::OnlyOwnExceptions([&] { StrToIntProtected(text); });
    fuzz::OnlyOwnExceptions([&] { StrToInt64Protected(text); });
    fuzz::OnlyOwnExceptions([&] { StrToBoolProtected(text); });
    fuzz::OnlyOwnExceptions([&] { StrToDateProtected(text, -1); });
    fuzz::OnlyOwnExceptions([&] { StrToTimeProtected(text, -1); });
    fuzz::OnlyOwnExceptions([&] { StrToDateTimeProtected(text, -1); });
    return 0;
}
