#include "EgaisCheque.h"

#include "EgaisOutDocs.h"
#include "EgaisTransport.h"

#include "DM.h"
#include "DataSet.h"
#include "FieldValues.h"
#include "Formatting.h"
#include "FormatSettings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "KeptReads.h"
#include "RefLookups.h"
#include "Identifiers.h"
#include "MoneyText.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <iterator>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>
#include <cmath>

using namespace std::string_view_literals;

namespace {

const QString kNoAlcohol = QStringLiteral("Ошибка: в чеке не обнаружено товаров для отчета в ЕГАИС");

// The shop's row: inn, kpp, address, name; empty when there is none.
const QString kShopSQL = QStringLiteral("select inn, kpp, address, name from orgs where id = :id");
// The goods item's code with the shop's row, in one read (a row whatever is found).
const QString kCodeAndShopSQL = QStringLiteral("select g.code, o.id, o.inn, o.kpp, o.address, o.name from rdb$database "
                                               "left join goods g on g.id = :goods left join orgs o on o.id = :shop");

// A text field's value in the current row as AsString gives it, from the value read (Value): a
// text or memo field holding a string is that string itself, without the copy AsString hands
// out; anything else is AsString's text, kept in Other. The view lives as long as both.
inline QStringView textOf(const Field *f, const Variant &value, QString &other)
{
    if (!f)
        return {};
    if (const QString *s = f->IsStringField() || f->IsMemoField() ? value.stringData() : nullptr)
        return *s;
    other = f->AsString();
    return other;
}

// A field of the receipt's rows and the place of its value in a stored row: a stored row holds a
// value per field definition, in their order, and a data field reads the first definition of its
// name. -1 when the value is read through the field only (no field, or a calculated one).
struct Column
{
    const Field *F = nullptr;
    int Slot = -1;
    // A text or memo field: its text is the stored text itself.
    bool Text = false;
};

// The receipt's rows as the cheque reads them: the fields found once, each goods item's place in
// the EGAIS filter asked of the database once. Given the shop, the first goods item's code the
// filter reads comes with the shop's row, which is kept for the cheque's head: one read where
// there would be two. A row's values come from its stored row, as the fields would read them,
// whenever the dataset hands it out (browsing, no display record); else through the fields.
class ReceiptRows
{
public:
    ReceiptRows(TDM *dm, DataSet *rows, qint64 shopID = 0)
        : FDM(dm), FRows(rows), FShopID(shopID), FGoods(find(QStringLiteral("id_goods"))),
          FName(FRows->FindField(QStringLiteral("name"))),
          // CENA, or PRICE in a dataset that names it so (the cash desk's receipt).
          FPrice(find(QStringLiteral("cena"), QStringLiteral("price"))), FMarks(find(QStringLiteral("marks_barcodes"))),
          FBarcode(find(QStringLiteral("barcode"))),
          // The bottle's excise code: MARK_BARCODE, else the scanned 2D code.
          FBottle(find(QStringLiteral("mark_barcode"), FMarks)), FLitres(find(QStringLiteral("litres")))
    {
    }
    // Whether the current row's goods item is in the filter; the row's other reads follow this.
    bool IsAlcohol()
    {
        FStored = FRows->CurrentStoredRow();
        // A receipt's bottles of one goods item follow each other: a value identical to the last
        // item's is that item.
        if (FLastGoodsKept && same(FGoods, FLastGoodsValue))
            return FLastAlcohol;
        // Null reads as 0, and no goods item 0 is in a filter.
        const qint64 goods = FGoods.F ? FGoods.F->AsLargeInt() : 0;
        if (goods == 0)
            return false;
        if (goods != FLastGoods) {
            const auto it = FKnown.constFind(goods);
            FLastAlcohol = it != FKnown.constEnd() ? *it : *FKnown.insert(goods, inFilter(goods));
            FLastGoods = goods;
        }
        FLastGoodsKept = FStored && FGoods.Slot >= 0;
        if (FLastGoodsKept)
            FLastGoodsValue = FStored->at(FGoods.Slot);
        return FLastAlcohol;
    }
    // The shop's row read with a goods item's code; null when none was read.
    const fb::VarArr *ShopRow() const { return FShopRead ? &FShop : nullptr; }
    QString Goods() const { return text(FGoods.F); }
    QString Name() const { return text(FName); }
    // 0 for Null, as AsFloat gives it otherwise.
    double Price() const { return FieldFloatOf(Value(FPrice)); }
    double Litres() const { return FieldFloatOf(Value(FLitres)); }
    // The field's value in the current row; Empty without the field.
    Variant Value(const Column &c) const
    {
        if (FStored && c.Slot >= 0)
            return FStored->at(c.Slot);
        return c.F ? c.F->Value() : Variant();
    }
    // The field's text in the current row when it is its stored text kept one byte a character
    // (viewed where it is stored); else a null view.
    QLatin1StringView Latin1(const Column &c) const
    {
        return FStored && c.Slot >= 0 && c.Text ? FStored->latin1At(c.Slot) : QLatin1StringView();
    }
    // Whether the current row holds the value itself (false when that is not known).
    bool same(const Column &c, const Variant &value) const { return FStored && c.Slot >= 0 && FStored->identicalAt(c.Slot, value); }
    const Column &Marks() const { return FMarks; }
    const Column &Barcode() const { return FBarcode; }
    const Column &Bottle() const { return FBottle; }
    // The bottle's code is the 2D code itself.
    bool BottleIsMarks() const { return FBottle.F == FMarks.F; }

private:
    // Fields are found without case: the names are given folded already, as the definitions'
    // look-up folds them (a folded name is not copied).
    Column find(const QString &name) const
    {
        const Field *f = FRows->FindField(name);
        return {f, f && f->Kind() == fkData ? FRows->GetFieldDefs().IndexOf(name) : -1,
                f && (f->IsStringField() || f->IsMemoField())};
    }
    // The field of the name, else Otherwise.
    Column find(const QString &name, const Column &otherwise) const
    {
        const Column c = find(name);
        return c.F ? c : otherwise;
    }
    Column find(const QString &name, const QString &otherwise) const
    {
        const Column c = find(name);
        return c.F ? c : find(otherwise);
    }
    static QString text(const Field *f) { return f ? f->AsString() : QString(); }
    bool inFilter(qint64 goods)
    {
        if (FShopID == 0 || FShopRead)
            return FDM->RefLookups().Filters.IDGOODSInFilterEGAIS(goods);
        TGoodsFilters &filters = FDM->RefLookups().Filters;
        return filters.IDGOODSInFilter(goods, filters.Ini().FilterNNEgais(), [&] {
            fb::VarArr r;
            fb::ReadKept(FDM->GetFibDB(), kCodeAndShopSQL, {Variant(goods), Variant(FShopID)},
                         [&](fb::Statement &q) { r = fb::FirstRow(q); });
            FShopRead = true;
            if (r.size() == 6 && !r[1].isNull())
                FShop.assign(r.begin() + 2, r.end());
            return r.empty() ? Variant::null() : r[0];
        });
    }
    TDM *FDM;
    DataSet *FRows;
    qint64 FShopID;
    fb::VarArr FShop;
    bool FShopRead = false;
    Column FGoods;
    const Field *FName;
    Column FPrice, FMarks, FBarcode, FBottle, FLitres;
    const PackedRow *FStored = nullptr;
    QHash<qint64, bool> FKnown;
    qint64 FLastGoods = 0;
    bool FLastAlcohol = false;
    // The stored goods value of the last item asked about, while rows are read stored.
    Variant FLastGoodsValue;
    bool FLastGoodsKept = false;
};

// Copies n characters; eight at a time where the processor allows. The pieces of a cheque are
// short, and a call of the library's copy for each costs more than the copy.
inline void copyChars(char16_t *to, const char16_t *from, size_t n)
{
#ifdef __SSE2__
    for (; n >= 8; n -= 8, from += 8, to += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
    if (n >= 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from)));
        n -= 4, from += 4, to += 4;
    }
#endif
    switch (n) {
    case 7: to[6] = from[6]; [[fallthrough]];
    case 6: to[5] = from[5]; [[fallthrough]];
    case 5: to[4] = from[4]; [[fallthrough]];
    case 4: to[3] = from[3]; [[fallthrough]];
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0]; [[fallthrough]];
    default: break;
    }
}

// The cheque's text as it is written: a bottle's row is a dozen small pieces. The characters go
// straight into the string that is handed out; room kept in front takes a head written last.
class Text
{
public:
    explicit Text(qsizetype front = 0) : FBegin(front), FEnd(front) {}
    // Room for n more characters at the end.
    void reserve(qsizetype n)
    {
        if (FEnd + n > FBuf.size())
            FBuf.resize(FEnd + n); // the new characters are left as they are: each is written before it is read
    }
    qsizetype size() const { return FEnd - FBegin; }
    // Where the next n characters go; advance() takes them into the text.
    char16_t *room(qsizetype n)
    {
        if (FEnd + n > FBuf.size())
            reserve(std::max(FBuf.size(), n));
        return reinterpret_cast<char16_t *>(FBuf.data()) + FEnd;
    }
    void advance(qsizetype n) { FEnd += n; }
    void append(const char16_t *from, size_t n)
    {
        copyChars(room(qsizetype(n)), from, n);
        FEnd += qsizetype(n);
    }
    Text &operator+=(QStringView v)
    {
        append(reinterpret_cast<const char16_t *>(v.utf16()), size_t(v.size()));
        return *this;
    }
    // A literal's characters: its length is known when the program is built.
    Text &operator+=(std::u16string_view v)
    {
        append(v.data(), v.size());
        return *this;
    }
    Text &operator+=(char16_t c)
    {
        append(&c, 1);
        return *this;
    }
    // Puts the characters before the text.
    void prepend(QStringView v)
    {
        room(0);
        if (v.size() > FBegin) {
            Text more(v.size());
            more.reserve(size());
            more += QStringView(FBuf).sliced(FBegin, size());
            *this = std::move(more);
        }
        FBegin -= v.size();
        copyChars(reinterpret_cast<char16_t *>(FBuf.data()) + FBegin, reinterpret_cast<const char16_t *>(v.utf16()),
                  size_t(v.size()));
    }
    // The text written; the object is left empty.
    QString take()
    {
        FBuf.truncate(FEnd);
        FBuf.remove(0, FBegin);
        FBegin = FEnd = 0;
        return std::move(FBuf);
    }

private:
    QString FBuf;
    qsizetype FBegin, FEnd;
};

// The characters XML escaping changes: '"', '&', '\'', '<', '>'.
inline bool escapedChar(char16_t c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; }

#ifdef __SSE2__
// Whether one of the sixteen bytes is such a character.
inline bool anyEscapedByte(__m128i c)
{
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')), _mm_cmpeq_epi8(c, _mm_set1_epi8('&'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\'')),
                                                   _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('<')), _mm_cmpeq_epi8(c, _mm_set1_epi8('>')))));
    return _mm_movemask_epi8(hits) != 0;
}
#endif

// Copies the value to To while looking for a character XML escaping changes ('"', '&', '\'',
// '<', '>'): false, with part of the value copied, as soon as one turns up. Where the processor
// allows, sixteen characters go at a time, looked at as bytes (a character above 0xFF narrows to
// 0xFF or 0, neither of them one of those), and the last block of a value of eight characters or
// more ends at its end, copying again some characters the block before copied.
bool copyPlain(char16_t *to, QStringView value)
{
    const char16_t *p = value.utf16(), *const end = p + value.size();
#ifdef __SSE2__
    const auto load = [](const char16_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    const auto store = [](char16_t *at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), v); };
    const auto special = [](__m128i a, __m128i b) { return anyEscapedByte(_mm_packus_epi16(a, b)); };
    const qsizetype n = value.size();
    if (n >= 8) {
        char16_t *const toEnd = to + n;
        for (; end - p >= 16; p += 16, to += 16) {
            const __m128i a = load(p), b = load(p + 8);
            store(to, a);
            store(to + 8, b);
            if (special(a, b))
                return false;
        }
        if (p == end)
            return true;
        if (n >= 16) {
            const __m128i a = load(end - 16), b = load(end - 8);
            store(toEnd - 16, a);
            store(toEnd - 8, b);
            return !special(a, b);
        }
        // eight to fifteen characters
        const __m128i a = load(p), b = load(end - 8);
        store(to, a);
        store(toEnd - 8, b);
        return !special(a, b);
    }
#endif
    for (; p < end; ++p, ++to) {
        if (escapedChar(*p))
            return false;
        *to = *p;
    }
    return true;
}

// Appends the value XML-escaped.
void appendEscaped(Text &s, QStringView value)
{
    if (copyPlain(s.room(value.size()), value))
        s.advance(value.size());
    else
        s += QStringView(egais::Escaped(value.toString()));
}

// Writes a text kept one byte a character to To, each byte a character, when it is written as
// it is: nothing at its ends trimmed (it starts and ends with a printable ASCII character) and
// nothing in it escaped. False otherwise, and what was written to To is not to be used. Where
// the processor allows, sixteen bytes go at a time, the last block ending at the text's end.
bool putPlainLatin1(char16_t *to, QLatin1StringView value)
{
    const auto *p = reinterpret_cast<const unsigned char *>(value.data());
    const qsizetype n = value.size();
    const auto printable = [](unsigned char c) { return c > ' ' && c < 0x7F; };
    if (n == 0 || !printable(p[0]) || !printable(p[n - 1]))
        return false;
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        // widens the block at At; true when one of its bytes is escaped
        const auto block = [&](qsizetype at) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), _mm_unpacklo_epi8(c, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at + 8), _mm_unpackhi_epi8(c, zero));
            return anyEscapedByte(c);
        };
        qsizetype at = 0;
        for (; n - at >= 16; at += 16)
            if (block(at))
                return false;
        return at == n || !block(n - 16);
    }
#endif
    for (qsizetype i = 0; i < n; ++i) {
        if (escapedChar(p[i]))
            return false;
        to[i] = char16_t(p[i]);
    }
    return true;
}

// The value without blanks at its ends, as trimmed() gives it: one that starts and ends with a
// printable ASCII character is so already.
inline QStringView trimmedView(QStringView v)
{
    const auto printable = [](QChar c) { return c.unicode() > u' ' && c.unicode() < 0x7F; };
    return !v.isEmpty() && printable(v.front()) && printable(v.back()) ? v : v.trimmed();
}

// Appends ` name="value"` to the text, the value escaped; the name with its blank and "=\"".
void attr(Text &s, std::u16string_view nameIs, QStringView value)
{
    s += nameIs;
    appendEscaped(s, value);
    s += u'"';
}

// Appends the value as FormatFloat gives it in the plain format of Decimals places ("0.00",
// "0.0000") with a dot. A value that is the double nearest to a decimal of at most Decimals
// places and at most 15 digits is that decimal's text, written straight; anything else goes
// through FormatFloat.
void appendFixed(Text &s, double value, int decimals, const QString &format, const FormatSettings &dot)
{
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    if (decimals >= 1 && decimals <= 4) {
        const double scaled = std::nearbyint(value * kScale[decimals]);
        if (std::fabs(scaled) < 1e15 && scaled / kScale[decimals] == value) {
            // written into the text from the last place back: Decimals places, the point, the
            // whole digits (at least one), the sign; the length is counted first, so that no
            // character is read back (read back at once, the narrow writes would stall the load)
            static constexpr quint64 kPlaces[] = {1, 10, 100, 1000, 10000};
            quint64 u = quint64(std::fabs(scaled));
            qsizetype n = decimals + 2 + (scaled < 0);
            for (quint64 whole = u / kPlaces[decimals]; whole >= 10; whole /= 10)
                ++n;
            char16_t *p = s.room(n) + n;
            for (int i = 0; i < decimals; ++i, u /= 10)
                *--p = char16_t(u'0' + u % 10);
            *--p = u'.';
            do
                *--p = char16_t(u'0' + u % 10);
            while (u /= 10);
            if (scaled < 0)
                *--p = u'-';
            s.advance(n);
            return;
        }
    }
    s += QStringView(FormatFloat(format, value, dot));
}

// A piece of a bottle's row that follows from one value a receipt's rows repeat (the goods'
// barcode, the volume): written again only when the value differs from the last row's.
template <typename Key>
class KeptPiece
{
public:
    template <typename Value, typename Write>
    QStringView get(const Value &key, Write write)
    {
        if (!FKept || !(key == FKey)) {
            Text t;
            write(t);
            FText = t.take();
            FKey = own(key);
            FKept = true;
        }
        return FText;
    }

private:
    static QString own(QStringView v) { return v.toString(); }
    static quint64 own(quint64 v) { return v; }
    Key FKey{};
    QString FText;
    bool FKept = false;
};

// The cheque's bottles appended to the text in one pass over the receipt: an alcohol row each.
// With Check, the first alcohol row that cannot go (price not above 0, empty 2D code, empty
// barcode) stops the pass with its text, and a receipt without alcohol gives the missing
// alcohol text; empty when the rows will do.
QString appendBottles(Text &s, ReceiptRows &r, DataSet *Rows, bool IsReturn, bool Check)
{
    FormatSettings dot = GetFormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    const QString money = QStringLiteral("0.00"), litres = QStringLiteral("0.0000");
    // From the end of the bottle's code to its price: the EAN, by the trimmed barcode; from the
    // price on: the volume, by its bits (0 and -0 are kept apart).
    KeptPiece<QString> ean;
    KeptPiece<quint64> volume;
    // The last bottle's barcode as read, and its piece: a row that holds the same value takes
    // the piece without reading its barcode (that row passed the checks).
    Variant lastBarcode;
    // and its bytes, when it was kept one byte a character
    std::string lastBarcodeBytes;
    bool lastBarcodeLatin1 = false;
    QStringView eanPiece;
    bool barcodeRead = false;
    bool any = false;
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        if (!r.IsAlcohol())
            continue;
        any = true;
        const double cena = r.Price();
        const auto fault = [&](const char *what) {
            return QStringLiteral("Ошибка: товар ") + r.Goods() + QStringLiteral(": ") + r.Name() + QString::fromUtf8(what);
        };
        if (Check && !(cena > 0))
            return fault(" имеет некорректную цену");
        s += u"\r\n<Bottle barcode=\""sv;
        // The row's texts are read once each, as the values themselves. A 2D code that is the
        // bottle's code and is stored one byte a character is written straight where it goes,
        // and taken as it is when nothing in it is trimmed or escaped.
        QStringView marks;
        bool marksWritten = false;
        if (const QLatin1StringView code = r.BottleIsMarks() ? r.Latin1(r.Marks()) : QLatin1StringView(); !code.isNull()) {
            char16_t *to = s.room(code.size());
            marksWritten = putPlainLatin1(to, code);
            if (marksWritten)
                marks = QStringView(to, code.size());
        }
        const Variant marksValue = marksWritten ? Variant() : r.Value(r.Marks());
        QString marksOther;
        if (!marksWritten)
            marks = textOf(r.Marks().F, marksValue, marksOther);
        // A barcode kept one byte a character is the last one when its bytes are the last one's.
        const QLatin1StringView barcodeBytes = r.Latin1(r.Barcode());
        const bool sameBarcode = barcodeRead && (barcodeBytes.isNull() ? r.same(r.Barcode(), lastBarcode)
                                                                       : lastBarcodeLatin1
                                                                             && std::string_view(barcodeBytes.data(), size_t(barcodeBytes.size()))
                                                                                    == lastBarcodeBytes);
        const Variant barcodeValue = sameBarcode ? Variant() : r.Value(r.Barcode());
        QString barcodeOther;
        const QStringView barcode = sameBarcode ? QStringView() : textOf(r.Barcode().F, barcodeValue, barcodeOther);
        if (Check) {
            if (trimmedView(marks).isEmpty())
                return fault(" имеет пустой 2D-код");
            if (!sameBarcode && trimmedView(barcode).isEmpty())
                return fault(" имеет пустой штрихкод");
        }
        if (marksWritten)
            s.advance(marks.size());
        else if (r.BottleIsMarks())
            appendEscaped(s, trimmedView(marks));
        else {
            QString bottleOther;
            const Variant bottleValue = r.Value(r.Bottle());
            appendEscaped(s, trimmedView(textOf(r.Bottle().F, bottleValue, bottleOther)));
        }
        if (!sameBarcode) {
            // BarcodeAdd13 changes only a code of twelve characters.
            const QStringView code = trimmedView(barcode);
            eanPiece = ean.get(code, [&](Text &t) {
                if (code.size() == 12)
                    attr(t, u"\" ean=\""sv, BarcodeAdd13(code.toString()));
                else
                    attr(t, u"\" ean=\""sv, code);
                t += u" price=\""sv;
            });
            lastBarcode = barcodeValue;
            lastBarcodeLatin1 = !barcodeBytes.isNull();
            if (lastBarcodeLatin1)
                lastBarcodeBytes.assign(barcodeBytes.data(), size_t(barcodeBytes.size()));
            barcodeRead = true;
        }
        s += eanPiece;
        appendFixed(s, IsReturn ? -cena : cena, 2, money, dot);
        const double volumeValue = r.Litres();
        s += volume.get(std::bit_cast<quint64>(volumeValue), [&](Text &t) {
            t += u"\" volume=\""sv;
            appendFixed(t, volumeValue, 4, litres, dot);
            t += u"\"/>"sv;
        });
    }
    return any || !Check ? QString() : kNoAlcohol;
}

// The shop's details, or the first missing one's text; from the row read already when there is
// one.
QString readShop(TDM *dm, qint64 storageID, const fb::VarArr *read, TEgaisShop &shop)
{
    // A cheque goes out with every sale: the statement stays prepared between them.
    fb::VarArr r;
    if (read)
        r = *read;
    else
        fb::ReadKept(dm->GetFibDB(), kShopSQL, {Variant(storageID)}, [&](fb::Statement &q) { r = fb::FirstRow(q); });
    if (r.empty())
        return QStringLiteral("Ошибка: склад с ID=") + QString::number(storageID) + QStringLiteral(" не найден");
    auto s = [&](int i) { return r[i].isNullOrEmpty() ? QString() : r[i].toString(); };
    shop = {s(0), s(1), s(2), s(3)};
    if (shop.Inn.isEmpty())
        return QStringLiteral("Ошибка: ИНН нашей организации не указан");
    if (shop.Kpp.isEmpty())
        return QStringLiteral("Ошибка: КПП нашей организации не указан");
    if (shop.Address.isEmpty())
        return QStringLiteral("Ошибка: Адрес нашей организации не указан");
    if (shop.Name.isEmpty())
        return QStringLiteral("Ошибка: Наименование нашей организации не указано");
    return QString();
}

// The cheque: its head, then the bottles' text.
QString chequeText(Text &bottles, const QString &Kassa, const TEgaisShop &Shop, DateTime Time, int Number,
                   const QString &Shift)
{
    const QDateTime t = dt::ToQDateTime(Time);
    Text s;
    s.reserve(256 + Shop.Address.size() + Shop.Name.size());
    s += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Cheque"sv;
    attr(s, u" inn=\""sv, Shop.Inn);
    // "ddMMyyHHmm" as toString gives it, written straight for the years 1 to 9999.
    const QDate day = t.date();
    if (t.isValid() && day.year() >= 1 && day.year() <= 9999) {
        const QTime time = t.time();
        char16_t stamp[10];
        const int parts[] = {day.day(), day.month(), day.year() % 100, time.hour(), time.minute()};
        for (int i = 0; i < 5; ++i) {
            stamp[2 * i] = char16_t(u'0' + parts[i] / 10);
            stamp[2 * i + 1] = char16_t(u'0' + parts[i] % 10);
        }
        attr(s, u" datetime=\""sv, QStringView(stamp, 10));
    } else {
        attr(s, u" datetime=\""sv, t.toString(QStringLiteral("ddMMyyHHmm")));
    }
    attr(s, u" kpp=\""sv, Shop.Kpp);
    attr(s, u" kassa=\""sv, Kassa);
    attr(s, u" address=\""sv, Shop.Address);
    attr(s, u" name=\""sv, Shop.Name);
    attr(s, u" number=\""sv, QString::number(Number));
    attr(s, u" shift=\""sv, Shift);
    s += u" >"sv;
    bottles += u"\r\n</Cheque>"sv;
    bottles.prepend(s.take());
    return bottles.take();
}

// Room for a bottle's row, and in front of the bottles for the cheque's head (a longer head
// moves the bottles).
constexpr qsizetype kBottleRoom = 160, kHeadRoom = 512;

} // namespace

QString BuildEgaisCheque(TDM *dm, DataSet *Rows, bool IsReturn, const QString &Kassa, const TEgaisShop &Shop,
                         DateTime Time, int Number, const QString &Shift)
{
    ReceiptRows r(dm, Rows);
    Text bottles(kHeadRoom);
    bottles.reserve(Rows->RecordCount() * kBottleRoom);
    appendBottles(bottles, r, Rows, IsReturn, false);
    return chequeText(bottles, Kassa, Shop, Time, Number, Shift);
}

bool SendEgaisCheque(TDM *dm, TEgaisTransport &transport, DataSet *Rows, bool IsReturn, const QString &Kassa,
                     QString &SentXML, QString &Url, QString &Sign, QString &ChequeXML, QString &ResultText,
                     DateTime Time, int Number, const QString &Shift, qint64, qint64 StorageID)
{
    bool reading = false;
    try {
        if (StorageID == 0) {
            ResultText = QStringLiteral("Ошибка: не указан склад");
            return false;
        }
        if (!Rows || !Rows->Active()) {
            ResultText = kNoAlcohol;
            return false;
        }
        // The rows are checked and their text written in one pass. The shop's row comes with the
        // first goods item's code when the filter reads one, else it is read after them; its
        // faults come after the rows' either way.
        ReceiptRows r(dm, Rows, StorageID);
        Text bottles(kHeadRoom);
        bottles.reserve(Rows->RecordCount() * kBottleRoom);
        ResultText = appendBottles(bottles, r, Rows, IsReturn, true);
        TEgaisShop shop;
        if (ResultText.isEmpty())
            ResultText = readShop(dm, StorageID, r.ShopRow(), shop);
        if (!ResultText.isEmpty())
            return false;
        ChequeXML = chequeText(bottles, Kassa, shop, Time, Number, Shift);
        const QByteArray sent = ChequeXML.toUtf8();
        const bool logs = dm->Ini()->EgaisRTLLogs();
        // The log files' folder and time stamp, made only when the logs are kept.
        QString folder, stamp;
        if (logs) {
            const QDateTime t = dt::ToQDateTime(Time);
            folder = QStringLiteral("EgaisCheque/") + t.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("/Cheque") +
                     (IsReturn ? QStringLiteral("Return") : QString());
            stamp = t.toString(QStringLiteral("HHmmss")) + QStringLiteral(".xml");
            egais::WriteLog(folder + stamp, sent);
        }
        QByteArray answerBytes;
        if (!transport.PostDocument(QStringLiteral("/xml"), QStringLiteral("@Cheque.xml"), sent, answerBytes)) {
            ResultText = egais::kModuleUnreachable;
            return false;
        }
        if (logs)
            egais::WriteLog(folder + QStringLiteral("Answer") + stamp, answerBytes);
        reading = true;
        const TEgaisAnswer a = TEgaisTransport::ReadAnswer(answerBytes);
        ResultText = egais::AnswerProblem(a, QStringLiteral("Транспортный модуль вернул ошибку: "));
        if (!ResultText.isEmpty())
            return false;
        Url = a.Url;
        Sign = a.Sign;
        ResultText = a.Text;
        SentXML = ChequeXML;
        return true;
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                    : QString::fromUtf8(e.what());
        ResultText = (reading ? QStringLiteral("Ошибка при выполнении: ") : QStringLiteral("Ошибка: ")) + message;
        return false;
    } catch (...) {
        ResultText = QStringLiteral("Ошибка: неизвестная ошибка");
        return false;
    }
}
