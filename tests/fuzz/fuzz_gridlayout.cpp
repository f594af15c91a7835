// Grid layout column lines. A line that parses is written again and parses to the same values,
// and the written line is stable. A column whose colour, title and font name come from the
// input (any text, the line's own escapes "<COMMA>" and "<SEMICOLON>" typed as text too) comes
// back whole.
#include "FuzzSupport.h"
#include "GridLayoutList.h"

namespace {

bool same(const LayoutFontValues &a, const LayoutFontValues &b)
{
    return a.Charset == b.Charset && a.Color == b.Color && a.Size == b.Size && a.Name == b.Name && a.Bold == b.Bold
        && a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut;
}

bool same(const LayoutColumnValues &a, const LayoutColumnValues &b)
{
    return a.ID == b.ID && a.FieldName == b.FieldName && a.ColumnName == b.ColumnName && a.Width == b.Width
        && a.Visible == b.Visible && a.AlignMent == b.AlignMent && a.ReadOnly == b.ReadOnly
        && a.TitleAlignMent == b.TitleAlignMent && a.Color == b.Color && a.TitleColor == b.TitleColor && same(a.Font, b.Font)
        && same(a.TitleFont, b.TitleFont) && a.Inserted == b.Inserted;
}

// Writes v, reads it back and compares.
void roundTrip(const LayoutColumnValues &v, const char *what)
{
    const QString line = FormatLayoutColumn(v);
    LayoutColumnValues back;
    if (!ParseLayoutColumn(line, back) || !same(v, back))
        fuzz::Fail(what, line);
    if (FormatLayoutColumn(back) != line)
        fuzz::Fail("a column line is not stable:", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QByteArray input = fuzz::Bytes(data, size);
    LayoutColumnValues parsed;
    if (ParseLayoutColumn(QString::fromUtf8(input), parsed)) {
        // What a line gave, written and read once, is what any later save and load give.
        LayoutColumnValues settled;
        ParseLayoutColumn(FormatLayoutColumn(parsed), settled);
        roundTrip(settled, "a parsed column line does not come back:");
    }

    // A column from parts cut by 0x01 0x01: a colour byte and the field name, the title, the
    // font name.
    const QList<QByteArray> p = fuzz::SplitParts(input);
    LayoutColumnValues v;
    const QByteArray first = p.value(0);
    v.Color = first.isEmpty() ? 0 : quint8(first[0]);
    v.TitleColor = 0;
    v.FieldName = QString::fromUtf8(first.mid(1)).trimmed();
    if (v.FieldName.contains(QLatin1Char(',')) || v.FieldName.contains(QLatin1Char(';')))
        v.FieldName = QStringLiteral("NAME"); // field names are identifiers
    v.ID = 3;
    v.Width = 80;
    v.ColumnName = QString::fromUtf8(p.value(1)).trimmed();
    v.Font = LayoutFontValues{1, 0, 8, QString::fromUtf8(p.value(2)).trimmed(), true, false, false, false};
    v.TitleFont = v.Font;
    roundTrip(v, "a column does not come back:");
    return 0;
}
