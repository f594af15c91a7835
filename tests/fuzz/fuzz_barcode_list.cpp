// Barcode lists of a data collector read into an inventory sheet: whatever the buffer holds,
// the reading ends with a list or with our own error (a quantity that is no fraction, an
// overflow), never anything else; every record has a positive denominator, no barcode keeps
// a 14-character form with a leading "0", and when every line is one unit the amounts add up
// to the number of non-blank lines. The first byte picks the separators and the mode.
#include "FuzzSupport.h"
#include "InventoryBarcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    BarcodeListFormat format;
    static const char *const separators[] = {";", ",", "\t", "|", "", " ; "};
    format.FieldsDelimiter = QString::fromLatin1(separators[mode % 6]);
    format.FieldsDelimiterTab = (mode & 0x08) != 0;
    format.CheckNoAmount = (mode & 0x10) != 0;
    const QString buffer = QString::fromUtf8(fuzz::Bytes(data + 1, size - 1));
    ReadBarcodeList list;
    if (!fuzz::OnlyOwnExceptions([&] { list = ReadBarcodeBuffer(buffer, format, QStringLiteral("fuzz.txt")); }))
        return 0;
    qint64 units = 0;
    for (const auto &[barcode, read] : list) {
        if (read.Amount.Denominator <= 0)
            fuzz::Fail("a read amount without a denominator:", barcode);
        if (barcode.size() == 14 && barcode.startsWith(QLatin1Char('0')))
            fuzz::Fail("a 14-character barcode kept its leading zero:", barcode);
        if (format.CheckNoAmount) {
            if (read.Amount.Denominator != 1)
                fuzz::Fail("a counted barcode has a fraction:", barcode);
            units += read.Amount.Numerator;
        }
    }
    if (format.CheckNoAmount) {
        qint64 lines = 0;
        for (const QString &line : buffer.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                ++lines;
        if (units != lines)
            fuzz::Fail("units and lines differ:", QStringLiteral("%1 / %2").arg(units).arg(lines));
    }
    return 0;
}
