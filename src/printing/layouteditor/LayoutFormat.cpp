/*
 * Turns a report model into sectioned key=value text and back, and packs that text with zlib. One
 * set of key functions serves both directions: given a KeyWriter they append properties, given a
 * KeyReader they set them, so the order of their calls is also the order of keys in the output.
 * LayoutToText writes the report section first, then the sections of its components.
 * ApplyLayoutText parses the whole text before it touches the report, then walks the sections in
 * order, finding or creating an object and applying its keys. Keys that were not read go to
 * UnknownKeys, and sections whose object cannot be placed or created go to KeptSections; the next
 * write puts both back.
 */
#include "LayoutFormat.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"

#include <zlib.h>


#include <algorithm>
#include <cmath>

namespace {

// Written in exactly this form but matched without regard to case when decoded. It stands in for a
// line break because a real one would end the key=value line.
const QString kEnterSeparator = QStringLiteral("<ENTERSEPARATOR>");

// Both directions of the key table: a writer appends key=value lines; a reader applies the
// present, non-empty keys of one section.
class KeyIO
{
public:
    virtual ~KeyIO() = default;
    virtual bool Reading() const = 0;
    // Int, Bool, Real and Text share one contract: v is the source when writing and the target
    // when reading. The writer returns true each time; the reader returns false and leaves v alone
    // when the key is missing or empty, so callers can tell whether a value was applied.
    virtual bool Int(const char *key, int &v) = 0;
    virtual bool Bool(const char *key, bool &v) = 0;
    virtual bool Real(const char *key, double &v) = 0;
    virtual bool Text(const char *key, QString &v) = 0;
    // Written as a Boolean; read: missing or empty sets v to false (report options, and the
    // font style of objects whose style is rebuilt from its four keys).
    virtual void BoolOffIfMissing(const char *key, bool &v) = 0;
    // Written only (TYPE, PARENT).
    virtual void WriteOnly(const char *key, const QString &v) = 0;
};

// Appends to a string owned by the caller, which must outlive the writer. LayoutToText adds
// section headers and unknown keys to the same string between calls, so the text comes out in call
// order.
class KeyWriter : public KeyIO
{
public:
    explicit KeyWriter(QString &out) : FOut(out) {}
    bool Reading() const override { return false; }
    bool Int(const char *key, int &v) override { put(key, QString::number(v)); return true; }
    bool Bool(const char *key, bool &v) override { put(key, v ? QStringLiteral("1") : QStringLiteral("0")); return true; }
    bool Real(const char *key, double &v) override { put(key, LayoutWriteReal(v)); return true; }
    bool Text(const char *key, QString &v) override { put(key, LayoutEncodeText(v)); return true; }
    void BoolOffIfMissing(const char *key, bool &v) override { Bool(key, v); }
    void WriteOnly(const char *key, const QString &v) override { put(key, v); }

private:
    void put(const char *key, const QString &value)
    {
        FOut += QLatin1String(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
    QString &FOut;
};

// Reads one section and remembers which of its keys were asked for. It holds a reference to the
// section, so the parsed layout must outlive it, and a new reader is needed per section because
// FRead and FNext describe that section alone.
class KeyReader : public KeyIO
{
public:
    explicit KeyReader(const LayoutText::Section &s) : FS(s), FRead(size_t(s.Keys.size()), false) {}
    bool Reading() const override { return true; }
    bool Int(const char *key, int &v) override
    {
        const QString s = value(key);
        if (s.isEmpty())
            return false;
        v = LayoutReadInt(s);
        return true;
    }
    bool Bool(const char *key, bool &v) override
    {
        const QString s = value(key);
        if (s.isEmpty())
            return false;
        v = LayoutReadBool(s);
        return true;
    }
    bool Real(const char *key, double &v) override
    {
        const QString s = value(key);
        if (s.isEmpty())
            return false;
        v = LayoutReadReal(s);
        return true;
    }
    // An empty value counts as missing here as well: "CAPTION=" does not clear a caption the label
    // already has.
    bool Text(const char *key, QString &v) override
    {
        const QString s = value(key);
        if (s.isEmpty())
            return false;
        v = LayoutDecodeText(s);
        return true;
    }
    void BoolOffIfMissing(const char *key, bool &v) override
    {
        if (!Bool(key, v))
            v = false;
    }
    // The value is ignored, but looking it up marks the key as asked for. Without that, TYPE and
    // PARENT would land in UnknownKeys and be written a second time on the next save.
    void WriteOnly(const char *key, const QString &) override { value(key); }

    // The keys of the section that no read asked for, in file order; a repeated known key is
    // dropped (the first one wins when reading).
    QList<QPair<QString, QString>> UnreadKeys() const
    {
        QList<QPair<QString, QString>> out;
        for (int i = 0; i < int(FS.Keys.size()); ++i) {
            if (FRead[size_t(i)])
                continue;
            const QString &name = FS.Keys[i].first;
            bool repeated = false;
            // A key is a repeat only if another key of the same name was read. With ZOOM=100,
            // zoom=50, FOO=1, FOO=2 and ZOOM read, zoom=50 is dropped while both FOO keys are
            // returned, since no read asked for FOO.
            for (int j = 0; j < int(FS.Keys.size()) && !repeated; ++j)
                repeated = FRead[size_t(j)] && FS.Keys[j].first.compare(name, Qt::CaseInsensitive) == 0;
            if (!repeated)
                out.append(FS.Keys[i]);
        }
        return out;
    }

private:
    // The first key of that name. A writer's section gives its keys in the order they are read,
    // so the key after the last one found is tried first.
    QString value(const char *key)
    {
        const QLatin1String k(key);
        const int n = int(FS.Keys.size());
        int found = -1;
        // Keys before FNext were all matched in turn, so a match at FNext is the first of its name
        // provided that no name is asked for twice on one reader. A key missing from the section
        // leaves FNext where it is, and the next key asked for can still match there.
        if (FNext < n && FS.Keys[FNext].first.compare(k, Qt::CaseInsensitive) == 0) {
            found = FNext++;
        } else {
            // Full scan for keys out of order. It does not move FNext, so once FNext rests on an
            // unknown key, later lookups come through here: slower, but with the same result.
            for (int i = 0; i < n && found < 0; ++i)
                if (FS.Keys[i].first.compare(k, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        if (found < 0)
            return QString();
        // Marked even when the value is empty, so a known key without a value is not taken for an
        // unknown one.
        FRead[size_t(found)] = true;
        return FS.Keys[found].second;
    }
    const LayoutText::Section &FS;
    int FNext = 0;           // the key after the last one found in order
    std::vector<bool> FRead; // by key index: asked for
};

// The text of a section as the writer gives it.
QString sectionText(const LayoutText::Section &s)
{
    // Rebuilt from the parsed keys, so duplicates and their order survive, while comments, blank
    // lines and lines without "=" that Parse skipped do not. Values go out as they were read, with
    // their line break markers still encoded.
    QString out = QLatin1Char('[') + s.Name + QStringLiteral("]\r\n");
    for (const auto &kv : s.Keys)
        out += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
    return out + QStringLiteral("\r\n");
}

void writeUnknownKeys(QString &out, const TQRComponent &c)
{
    // Written raw and not through LayoutEncodeText, because these values were stored without being
    // decoded.
    for (const auto &kv : c.UnknownKeys)
        out += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
}

void writeKeptSections(QString &out, const TQuickRep &report, const QString &after)
{
    // Several sections kept after the same name come out in list order, which is the order they
    // had in the layout that was applied.
    for (const auto &k : report.KeptSections)
        if (k.After.compare(after, Qt::CaseInsensitive) == 0)
            out += k.Text;
}

// The six font keys, then (unless styleLater) the four style keys.
// rebuildStyle: a missing style key counts as off (bands, the report, rich text, barcodes);
// otherwise a missing key leaves its bit (text labels).
void fontKeys(KeyIO &io, TQRFont &f)
{
    io.Int("Font.Charset", f.Charset);
    io.Int("Font.Color", f.Color);
    int h = f.Height();
    // The writer's Int returns true too, so the Reading test is what stops a save from calling
    // SetHeight on the font it is writing.
    if (io.Int("Font.Height", h) && io.Reading())
        f.SetHeight(h);
    io.Text("Font.Name", f.Name);
    io.Int("Font.Pitch", f.Pitch);
    io.Int("Font.Size", f.Size); // after the height: the size wins
}

void styleKeys(KeyIO &io, TQRFont &f, bool rebuild)
{
    // Example: a section gives just Font.Style.IsBold=1 and the font is italic. With rebuild the
    // result is bold and not italic; without it the font ends up bold and italic.
    if (rebuild) {
        io.BoolOffIfMissing("Font.Style.IsBold", f.Bold);
        io.BoolOffIfMissing("Font.Style.IsItalic", f.Italic);
        io.BoolOffIfMissing("Font.Style.IsUnderline", f.Underline);
        io.BoolOffIfMissing("Font.Style.IsStrikeOut", f.StrikeOut);
    } else {
        io.Bool("Font.Style.IsBold", f.Bold);
        io.Bool("Font.Style.IsItalic", f.Italic);
        io.Bool("Font.Style.IsUnderline", f.Underline);
        io.Bool("Font.Style.IsStrikeOut", f.StrikeOut);
    }
}

void frameKeys(KeyIO &io, TQRFrame &fr)
{
    io.Int("Frame.Color", fr.Color);
    io.Bool("Frame.DrawBottom", fr.DrawBottom);
    io.Bool("Frame.DrawLeft", fr.DrawLeft);
    io.Bool("Frame.DrawTop", fr.DrawTop);
    io.Bool("Frame.DrawRight", fr.DrawRight);
    io.Int("Frame.Width", fr.Width);
    io.Int("Frame.Style", fr.Style);
}

void reportPageKeys(KeyIO &io, TQuickRep &r)
{
    io.Int("ZOOM", r.Zoom);
    io.Real("PAGE.BOTTOMMARGIN", r.BottomMargin);
    io.Real("PAGE.LEFTMARGIN", r.LeftMargin);
    io.Real("PAGE.TOPMARGIN", r.TopMargin);
    io.Real("PAGE.RIGHTMARGIN", r.RightMargin);
    io.Real("PAGE.COLUMNSPACE", r.ColumnSpace);
    io.Real("PAGE.LENGTH", r.PageLength);
    io.Real("PAGE.WIDTH", r.PageWidth);
    io.Int("PAGE.ORIENTATION", r.Orientation);
    io.Int("PAGE.PAPERSIZE", r.PaperSize);
    io.Bool("PAGE.RULER", r.Ruler);
    io.Int("PAGE.COLUMNS", r.Columns);
    io.Int("PRINTERSETTINGS.OUTPUTBIN", r.OutputBin);
    io.Bool("PRINTERSETTINGS.DUPLEX", r.Duplex);
    io.Bool("PRINTIFEMPTY", r.PrintIfEmpty);
    // These two differ from the other page keys: a layout that lacks them switches the options off
    // instead of leaving the report's current setting.
    io.BoolOffIfMissing("FIRSTPAGEHEADER", r.FirstPageHeader);
    io.BoolOffIfMissing("LASTPAGEFOOTER", r.LastPageFooter);
    io.Bool("SNAPTOGRID", r.SnapToGrid);
    io.Int("UNITS", r.Units);
}

void commonKeys(KeyIO &io, TQRComponent &c)
{
    // TYPE and PARENT are not applied here when reading. ApplyLayoutText uses them to create a
    // missing object, so a section for an existing object cannot change its class or parent.
    io.WriteOnly("TYPE", c.ClassName().toUpper());
    QString parent;
    // A component that is its own parent is written with an empty PARENT, like one without a
    // parent.
    if (c.Parent && c.Parent != &c)
        parent = c.Parent->Name.toUpper();
    // The report sits in a nameless scroll box.
    if (&c == c.Report)
        parent.clear();
    io.WriteOnly("PARENT", parent);
    io.Int("BRUSH.COLOR", c.BrushColor);
    io.Int("BRUSH.STYLE", c.BrushStyle);
}

// WordWrap sits between the font and the style keys, which is why the two font functions are
// separate. Reordering the calls would change the written key order.
void textLabelKeys(KeyIO &io, TQRCustomLabel &l)
{
    io.Int("Color", l.Color);
    io.Int("Alignment", l.Alignment);
    io.Bool("AutoSize", l.AutoSize);
    io.Bool("Stretch", l.Stretch);
    fontKeys(io, l.Font);
    io.Bool("WordWrap", l.WordWrap);
    styleKeys(io, l.Font, false);
}

// "LINES" of a memo or rich text: the additional parameter, and the lines of the named file.
void linesKey(KeyIO &io, TQRComponent &c, QStringList &lines, const LayoutFiles *files)
{
    // What is saved is the file name held in the additional parameter, not the lines themselves,
    // so edits to the lines are not part of the layout text.
    if (!io.Reading()) {
        QString v = GetDopParam(&c, QStringLiteral("LINES"));
        io.Text("LINES", v);
        return;
    }
    QString v;
    io.Text("LINES", v);
    // Set even when the key is missing or empty, which leaves the parameter empty; the lines
    // themselves change only if a file is loaded.
    SetDopParam(&c, QStringLiteral("LINES"), v);
    if (v.isEmpty() || !files || !files->Load)
        return;
    if (std::optional<QByteArray> bytes = files->Load(v)) {
        QString text = Codepage::decodeWithBom(*bytes);
        // After this, splitting at LF handles both CR LF and LF files.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(QLatin1Char('\n'));
        // A final line break would otherwise add an empty line: "a\r\nb\r\n" splits into "a", "b"
        // and "", and the last is removed. An empty file gives no lines at all.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
}

void pictureKey(KeyIO &io, TQRImage &img, const LayoutFiles *files)
{
    if (!io.Reading()) {
        QString v = GetDopParam(&img, QStringLiteral("PICTURE"));
        io.Text("PICTURE", v);
        return;
    }
    QString v;
    // Unlike LINES, a missing or empty PICTURE leaves both the stored name and the image as they
    // are.
    if (!io.Text("PICTURE", v))
        return;
    // Stored before loading, so the name survives the next save even if the file cannot be read;
    // the image then stays the previous one.
    SetDopParam(&img, QStringLiteral("PICTURE"), v);
    if (!files || !files->Load)
        return;
    if (std::optional<QByteArray> bytes = files->Load(v)) {
        QImage pic;
        if (pic.loadFromData(*bytes)) // a failure to load is ignored
            img.Picture = pic;
    }
}

void printableKeys(KeyIO &io, TQRComponent &c, const LayoutFiles *files)
{
    frameKeys(io, c.Frame);
    // The label kinds share one block of keys, so the common base is tested first and the concrete
    // kind inside it. A label of a kind not listed still gets the shared keys. A new printable
    // class needs its own branch here, or just its frame keys and the common ones are handled.
    if (auto *l = dynamic_cast<TQRCustomLabel *>(&c)) {
        textLabelKeys(io, *l);
        io.Bool("Transparent", l->Transparent);
        if (auto *x = dynamic_cast<TQRLabel *>(&c)) {
            io.Text("CAPTION", x->Caption);
        } else if (auto *x = dynamic_cast<TQRDBText *>(&c)) {
            io.Text("MASK", x->Mask);
            io.Text("Field", x->Field);
        } else if (auto *x = dynamic_cast<TQRMemo *>(&c)) {
            linesKey(io, c, x->Lines, files);
        } else if (auto *x = dynamic_cast<TQRExpr *>(&c)) {
            io.Text("MASK", x->Mask);
            io.Text("EXPRESSION", x->Expression);
            io.Bool("RESETAFTERPRINT", x->ResetAfterPrint);
        } else if (auto *x = dynamic_cast<TQRSysData *>(&c)) {
            io.Text("TEXT", x->Text);
            io.Int("DATA", x->Data);
        }
    } else if (auto *x = dynamic_cast<TQRRichText *>(&c)) {
        fontKeys(io, x->Font);
        styleKeys(io, x->Font, true);
        io.Int("Color", x->Color);
        io.Int("Alignment", x->Alignment);
        io.Bool("Stretch", x->Stretch);
        linesKey(io, c, x->Lines, files);
    } else if (auto *x = dynamic_cast<TQRImage *>(&c)) {
        io.Bool("Transparent", x->Transparent);
        io.Bool("Stretch", x->Stretch);
        io.Bool("AutoSize", x->AutoSize);
        io.Bool("CENTER", x->Center);
        pictureKey(io, *x, files);
    } else if (auto *x = dynamic_cast<TQRDBImage *>(&c)) {
        io.Bool("Stretch", x->Stretch);
        io.Bool("CENTER", x->Center);
        io.Text("FIELD", x->Field);
    } else if (auto *x = dynamic_cast<TQRShape *>(&c)) {
        io.Int("SHAPE", x->Shape);
        io.Int("PEN.COLOR", x->PenColor);
        io.Int("PEN.MODE", x->PenMode);
        io.Int("PEN.STYLE", x->PenStyle);
        io.Int("PEN.WIDTH", x->PenWidth);
        io.Real("ROUNDFACTOR", x->RoundFactor);
    } else if (auto *x = dynamic_cast<TREBarcode *>(&c)) {
        io.Bool("Transparent", x->Transparent);
        fontKeys(io, x->Font);
        styleKeys(io, x->Font, true);
        io.Int("Color", x->Color);
        io.Int("BARColor", x->BarColor);
        io.Int("BARCODETYPE", x->BarcodeType);
        io.Bool("ADDCHECKCHAR", x->AddCheckChar);
        io.Bool("BEARERBARS", x->BearerBars);
        io.Bool("SHOWCODE", x->ShowCode);
        io.Bool("SHOWGUARDCHARS", x->ShowGuardChars);
        io.Bool("TALLGUARDBARS", x->TallGuardBars);
        io.Real("BARTOSPACERATIO", x->BarToSpaceRatio);
        io.Real("BARWIDTH", x->BarWidth);
        io.Int("CODE128SUBSET", x->Code128Subset);
        io.Text("VALUE", x->Value);
        io.Text("SUPPLEMENTALVALUE", x->SupplementalValue);
        io.Bool("CHECKFORMAT", x->CheckFormat);
        io.Bool("NULLSBEFORE", x->NullsBefore);
    }
}

void bandKeys(KeyIO &io, TQRBand &b)
{
    frameKeys(io, b.Frame);
    fontKeys(io, b.Font);
    styleKeys(io, b.Font, true);
    io.Int("Aligntobottom", b.AlignToBottom);
    io.Int("Color", b.Color);
    io.Bool("FORCENEWCOLUMN", b.ForceNewColumn);
    io.Bool("FORCENEWPAGE", b.ForceNewPage);
    io.Int("BANDTYPE", b.BandType);
    // A group is a band with one more key, so it goes through the band path and adds its
    // expression at the end.
    if (auto *g = dynamic_cast<TQRGroup *>(&b))
        io.Text("EXPRESSION", g->Expression);
}

// Position and size are not among the report's keys. If a report section holds TOP or LEFT, they
// are not applied but kept as unknown keys.
void reportKeys(KeyIO &io, TQuickRep &r)
{
    reportPageKeys(io, r);
    commonKeys(io, r);
    frameKeys(io, r.Frame);
    fontKeys(io, r.Font);
    styleKeys(io, r.Font, true);
}

// Keys of a band or printable after the TOP … ENABLED block.
void componentKeys(KeyIO &io, TQRComponent &c, const LayoutFiles *files)
{
    commonKeys(io, c);
    // Bands and printables share the common keys and then part ways; files matters just for
    // printables, whose lines and pictures may be loaded.
    if (auto *b = dynamic_cast<TQRBand *>(&c))
        bandKeys(io, *b);
    else
        printableKeys(io, c, files);
}

void positionKeys(KeyIO &io, TQRComponent &c)
{
    io.Int("TOP", c.Top);
    io.Int("LEFT", c.Left);
    io.Int("WIDTH", c.Width);
    io.Int("HEIGHT", c.Height);
    io.Bool("ENABLED", c.Enabled);
}

// The font values a section applies (the first of each key) must stay within their limits:
// the size is written back as a height and the other way round.
void checkFontKeys(const LayoutText::Section &s)
{
    const struct
    {
        const char *key;
        int limit;
    } keys[] = {{"Font.Size", kMaxLayoutFontSize}, {"Font.Height", kMaxLayoutFontHeight}};
    for (const auto &k : keys) {
        // Value returns the first key of that name, the same one the reader applies, so a repeated
        // key with a larger number does not cause a refusal.
        const QString v = s.Value(QLatin1String(k.key));
        if (v.isEmpty())
            continue;
        const int n = LayoutReadInt(v);
        // Both signs are limited and the limit itself is allowed: Font.Size=1638 and -1638 pass,
        // 1639 throws. A value that is not an integer reads as 0 and passes.
        if (n < -k.limit || n > k.limit)
            throw Exception(QStringLiteral("Ошибка: недопустимый размер шрифта в макете отчета: [%1] %2=%3")
                                .arg(s.Name, QLatin1String(k.key), v));
    }
}

// Tells whether a section describes the report itself, so that a layout saved under another report
// name still applies. "REPORT" and names such as "QuickRep1" match at any position, an empty name
// just for the first section. ApplyLayoutText asks this before looking for components, so such a
// name never reaches a component.
bool isReportSection(const QString &name, int index, const TQuickRep &report)
{
    if (name.compare(report.Name, Qt::CaseInsensitive) == 0)
        return true;
    if (index == 0 && name.isEmpty())
        return true;
    return name.compare(QLatin1String("REPORT"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("QUICKREP"), Qt::CaseInsensitive);
}

} // namespace

QString LayoutText::Section::Value(const QString &key) const
{
    for (const auto &kv : Keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    return QString();
}

// True for a key that is present with an empty value, which Value alone makes hard to tell from a
// missing one.
bool LayoutText::Section::Has(const QString &key) const
{
    for (const auto &kv : Keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

LayoutText LayoutText::Parse(const QString &text)
{
    LayoutText out;
    Section *cur = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The bound is n and not n - 1, so the last line is handled even without a line break; pos
    // then becomes n + 1 and the loop ends.
    while (pos <= n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(pos, end - pos).trimmed();
        // CR LF counts as one line end; a lone CR or a lone LF ends a line as well.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Tested before appending, so exactly kMaxLayoutSections sections are accepted and the
            // next one throws.
            if (out.Sections.size() >= kMaxLayoutSections)
                throw Exception(QStringLiteral("Ошибка: Макет отчета слишком велик"));
            out.Sections.append(Section{line.mid(1, line.size() - 2).trimmed(), {}});
            // Appending may move the list's storage, so the pointer has to be taken again after
            // each append.
            cur = &out.Sections.last();
            continue;
        }
        // Keys ahead of the first section header belong to nothing and are dropped.
        if (!cur)
            continue;
        // The first "=" separates key and value, so a value may contain more of them:
        // "EXPRESSION=a=b" gives the value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue; // kept by the platform's reader, but it matches no key
        cur->Keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    // Checked for all sections here, before ApplyLayoutText changes anything, so a refused layout
    // leaves the report as it was.
    for (const Section &s : out.Sections)
        checkFontKeys(s);
    return out;
}

int LayoutReadInt(const QString &value)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    // Text such as "12.5" and numbers too large for an int, such as "3000000000", both give 0.
    return ok ? v : 0;
}

bool LayoutReadBool(const QString &value)
{
    if (value.size() == 1 && (value[0] == QLatin1Char('0') || value[0] == QLatin1Char('1')))
        return value[0] == QLatin1Char('1'); // what the writer gives
    const QString u = value.trimmed().toUpper();
    // Whatever is not one of these four spellings is true, including "2" and "no". An empty string
    // would be true as well, but KeyReader returns before calling this for one.
    return !(u == QLatin1String("0") || u == QLatin1String("FALSE") || u == QLatin1String("F") ||
             u == QLatin1String(".F."));
}

double LayoutReadReal(const QString &value)
{
    // Written with the separator of the workstation that saved it: "," and "." read alike.
    QString s = value.trimmed();
    // "12,5" and "12.5" both give 12.5. Grouped digits do not work: "1.234,5" becomes "1.234.5",
    // fails to parse and gives 0.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    // Infinities and NaN are turned into 0 too, so no such value reaches a margin or a page size.
    return ok && std::isfinite(v) ? v : 0.0;
}

QString LayoutWriteReal(double value)
{
    // The decimal separator follows the current format settings; LayoutReadReal accepts either
    // form, so a layout can move between machines with different settings.
    return FloatToStr(value, GetFormatSettings());
}

QString LayoutEncodeText(const QString &value)
{
    QString s = value;
    // CR LF has to be replaced first; otherwise the two replacements below would turn one line
    // break into two markers.
    s.replace(QStringLiteral("\r\n"), kEnterSeparator);
    // A lone line break would end the ini line: it is written the same way.
    s.replace(QLatin1Char('\n'), kEnterSeparator);
    s.replace(QLatin1Char('\r'), kEnterSeparator);
    return s;
}

QString LayoutDecodeText(const QString &value)
{
    // Without a "<" there can be no marker, so the common case returns the value unchanged.
    if (!value.contains(QLatin1Char('<')))
        return value;
    QString s = value;
    // The result has CR LF whatever the original break was, so a text with lone LF breaks comes
    // back with CR LF.
    s.replace(kEnterSeparator, QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return s;
}

// Works on a trimmed copy, so surrounding spaces do not affect the answer but remain in the
// caller's string.
bool IsSafeLayoutFileName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char(':')) || n.startsWith(QLatin1Char('/')) ||
        n.startsWith(QLatin1Char('\\')))
        return false;
    const QStringList parts = QString(n).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // Both slash kinds separate parts. "pics\..\a.bmp" is refused, while "a..b.bmp" passes because
    // ".." must be a whole part. Empty parts refuse doubled and trailing separators, as in
    // "pics//a.bmp" and "pics/".
    for (const QString &p : parts)
        if (p == QLatin1String("..") || p.isEmpty())
            return false;
    for (QChar c : n)
        if (c.unicode() < 32)
            return false;
    return true;
}

QString LayoutToText(const TQuickRep &constReport, bool enabled)
{
    TQuickRep &report = const_cast<TQuickRep &>(constReport); // the writer only reads
    QString out;
    out += QLatin1Char('[') + report.Name + QStringLiteral("]\r\n");
    KeyWriter w(out);
    // The writer takes its values by non-const reference, hence the local copy.
    bool en = enabled;
    w.Bool("ENABLED", en);
    if (!enabled) {
        out += QStringLiteral("\r\n");
        return out;
    }
    reportKeys(w, report);
    writeUnknownKeys(out, report);
    out += QStringLiteral("\r\n");
    writeKeptSections(out, report, report.Name);
    for (const auto &cp : report.Components()) {
        TQRComponent &c = *cp;
        // Kinds that are neither panel nor printable have no keys in this format and get no
        // section.
        if (!c.IsPanel() && !c.IsPrintable())
            continue;
        if (!c.Parent && c.Name.startsWith(QLatin1String("New_")))
            continue; // created for insertion and not placed yet
        out += QLatin1Char('[') + c.Name + QStringLiteral("]\r\n");
        positionKeys(w, c);
        // No file access is needed: the writer stores the names for LINES and PICTURE, not their
        // contents.
        componentKeys(w, c, nullptr);
        writeUnknownKeys(out, c);
        out += QStringLiteral("\r\n");
        // Follows the component's own section directly, so a kept section returns to the place it
        // had after that component.
        writeKeptSections(out, report, c.Name);
    }
    return out;
}

// Sections are applied in file order, so a parent must already be in the report or come earlier in
// the text than the objects on it. Objects that the text does not mention are left as they are. An
// exception from parsing comes before the first change to the report.
void ApplyLayoutText(TQuickRep &report, const QString &text, const LayoutFiles &files,
                     const std::function<void(int)> &progress)
{
    const LayoutText lt = LayoutText::Parse(text);
    report.Left = 0;
    report.Top = 0;
    report.Enabled = true;
    // Dropped first, so applying a second layout does not carry over sections kept from the one
    // before.
    report.KeptSections.clear();
    QString lastName = report.Name; // the section the next kept one follows
    const int count = int(lt.Sections.size());
    for (int i = 0; i < count; ++i) {
        if (progress)
            progress(count ? i * 100 / count : 0);
        const LayoutText::Section &s = lt.Sections[i];
        KeyReader r(s);
        if (isReportSection(s.Name, i, report)) {
            bool enabledKey = true;
            // Reading it still matters: it marks the key as known, so it does not end up in
            // UnknownKeys and get written twice.
            r.Bool("ENABLED", enabledKey); // the report's "ENABLED" is not applied
            reportKeys(r, report);
            report.UnknownKeys = r.UnreadKeys();
            lastName = report.Name;
            continue;
        }
        // Remembers the section together with the name of the last one applied. For sections
        // Title, Foo, Detail where Foo cannot be created, Foo is stored as following Title and is
        // written back between the two.
        const auto keep = [&] { report.KeptSections.push_back({lastName, sectionText(s)}); };
        TQRComponent *obj = report.FindComponent(s.Name);
        if (obj == &report)
            obj = nullptr;
        if (!obj) {
            const QString type = s.Value(QStringLiteral("TYPE")).toUpper();
            const QString parentName = s.Value(QStringLiteral("PARENT"));
            TQRComponent *parent = nullptr;
            // Bands and groups may be created without a parent, so PARENT is ignored for them.
            // Other new objects need a parent that can be found; without one their section is kept
            // as text.
            const bool isBand = type == QLatin1String("TQRBAND") || type == QLatin1String("TQRGROUP");
            if (!isBand) {
                parent = parentName.isEmpty() ? nullptr : report.FindComponent(parentName);
                if (!parent) {
                    keep();
                    continue;
                }
            }
            if (s.Name.isEmpty())
                continue;
            obj = report.CreateByType(type, s.Name, parent);
            if (!obj) {
                keep();
                continue;
            }
        }
        positionKeys(r, *obj);
        if (obj->IsPrintable()) {
            int nfb = 0;
            // Read once to restore the stacking: 1 brings the object to the front, 2 sends it to
            // the back. LayoutToText does not write this key, and having been read it does not
            // return through UnknownKeys.
            if (r.Int("NotFrontBack", nfb)) {
                if (nfb == 1)
                    report.BringToFront(obj);
                else if (nfb == 2)
                    report.SendToBack(obj);
            }
        }
        componentKeys(r, *obj, &files);
        // Has to come after all reads of this section, since any key not asked for by now is taken
        // as unknown.
        obj->UnknownKeys = r.UnreadKeys();
        lastName = obj->Name;
    }
    if (progress)
        progress(100);
}

QByteArray PackLayoutText(const QString &text)
{
    const QByteArray raw = Codepage::toAnsi(text);
    // An upper bound for the packed size, so one compress2 call is enough. destLen goes in as the
    // room available and comes back as the bytes used, to which the array is then cut.
    uLongf destLen = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(destLen), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &destLen,
                  reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EInOutError(QStringLiteral("Ошибка упаковки макета отчета"));
    out.resize(qsizetype(destLen));
    return out;
}

// Inflates in pieces of up to 64 KB because the unpacked size is not known beforehand. The
// stream's state must be released by hand, so each throw after inflateInit is preceded by
// inflateEnd. Reading stops at the end of the zlib stream, and bytes after it are ignored.
QString UnpackLayoutBytes(const QByteArray &packed)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EInOutError(QStringLiteral("Ошибка распаковки макета отчета"));
    QByteArray out;
    char buf[64 * 1024];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof(buf);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Empty input also ends here: inflate can make no progress and returns a code other than
        // these two.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw EInOutError(QStringLiteral("Ошибка распаковки макета отчета: данные повреждены"));
        }
        const qsizetype got = qsizetype(sizeof(buf) - zs.avail_out);
        // Tested before appending, so the result never grows past the cap; a text of exactly
        // kMaxLayoutTextBytes is accepted.
        if (out.size() + got > kMaxLayoutTextBytes) {
            inflateEnd(&zs);
            throw Exception(QStringLiteral("Ошибка: Макет отчета слишком велик"));
        }
        out.append(buf, got);
        // Catches data cut off where inflate consumed the last input without giving output, for
        // example right after the header. Used-up input alone is no error: a full buffer may leave
        // output pending, which the next pass collects.
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw EInOutError(QStringLiteral("Ошибка распаковки макета отчета: данные повреждены"));
        }
    }
    inflateEnd(&zs);
    return Codepage::fromAnsi(out);
}
