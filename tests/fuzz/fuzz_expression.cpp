// Report expressions, as a layout file brings them: the input is the expression (UTF-8). It is
// compiled and evaluated with a constant and a row whose fields all have a value, aggregates
// fed with a few rows and printed; every result is a value or an error text, nothing but the
// program's own Exception leaves the evaluator, and no nesting overflows the stack.
#include "FuzzSupport.h"
#include "QREvaluator.h"
#include "Variant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TQREvEnvironment env;
    env.SetConstant(QStringLiteral("НДС"), QStringLiteral("20"));
    int row = 1;
    env.FieldValue = [&row](const QString &field) -> std::optional<Variant> {
        if (field.isEmpty() || field.size() > 3)
            return std::nullopt;
        return Variant(row * 10);
    };
    fuzz::OnlyOwnExceptions([&] {
        TQRExpression e(text);
        for (row = 1; row <= 3; ++row)
            e.Accumulate(env);
        const TQREvResult r = e.Value(env);
        (void)ResultToText(r);
        if (r.IsError() && r.strResult.isEmpty())
            fuzz::Fail("an error without a text");
    });
    return 0;
}
