// Quantities typed or scanned as text: whatever ParseStringToRational makes of the input, a
// fraction with a positive denominator written by RationalToString (with and without decimals
// for powers of ten) reads back as the same value.
#include "FuzzSupport.h"
#include "Rational.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TRational q;
    if (!fuzz::OnlyOwnExceptions([&] { q = ParseStringToRational(text); }) || q.Denominator <= 0)
        return 0;
    for (const bool decimals : {true, false}) {
        TRational shown = q;
        const QString written = RationalToString(shown, decimals);
        TRational back;
        if (!fuzz::OnlyOwnExceptions([&] { back = ParseStringToRational(written); }))
            fuzz::Fail("a written quantity does not read:", written + u' ' + fuzz::LastError());
        // Equal values: cross products, in 128 bits so that nothing overflows.
        if (back.Denominator <= 0 || __int128(back.Numerator) * q.Denominator != __int128(q.Numerator) * back.Denominator)
            fuzz::Fail("a written quantity reads as another value:",
                       QStringLiteral("%1/%2 -> %3 -> %4/%5").arg(q.Numerator).arg(q.Denominator).arg(written).arg(back.Numerator).arg(back.Denominator));
    }
    return 0;
}
