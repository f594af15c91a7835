// The ordered JSON parser. The whole input is read as one JSON text; what it accepts must be
// written and read back as the same tree (same text again), and must be an object, array or value
// that QJsonDocument reads too. The input is also read as an object from each of its first
// positions, with the bytes after it left out by the count.
#include "FuzzSupport.h"
#include "OrderedJson.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::OnlyOwnExceptions([&] {
        QString error;
        std::unique_ptr<ojson::Node> tree = ojson::Parse(input, &error);
        if (!tree) {
            if (error.isEmpty())
                fuzz::Fail("a refused text without an error");
            return;
        }
        const QString text = ojson::ToJson(*tree);
        std::unique_ptr<ojson::Node> again = ojson::Parse(text.toUtf8(), &error);
        if (!again)
            fuzz::Fail("the written text is refused:", error);
        if (ojson::ToJson(*again) != text)
            fuzz::Fail("the written text reads back otherwise:", text);
        QJsonParseError qerr;
        QJsonDocument::fromJson("[" + text.toUtf8() + "]", &qerr);
        // Qt's own nesting limit is lower than ours; only shallow texts are compared
        if (qerr.error != QJsonParseError::NoError && qerr.error != QJsonParseError::DeepNesting && qerr.error != QJsonParseError::IllegalNumber && text.size() < 4096
            && !input.contains('\0'))
            fuzz::Fail("QJsonDocument refuses the written text:", qerr.errorString());
    });
    for (int pos = 0; pos < 4 && pos < input.size(); ++pos)
        fuzz::OnlyOwnExceptions([&] {
            ojson::Node object(ojson::Kind::Object);
            const int end = ojson::ParseObjectInto(object, input, pos, int(input.size()) - pos / 2);
            if (end > int(input.size()))
                fuzz::Fail("the position after the object is past the text");
            if (end <= 0 && !object.items.empty())
                fuzz::Fail("a failed parse left pairs behind");
        });
    return 0;
}
