#include "BarcodePainter.h"

#include "Exceptions.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

namespace {

// ---- texts ---------------------------------------------------------------------------------

[[noreturn]] void badChar(QChar c) { throw Exception(QStringLiteral("Недопустимый символ в коде: ") + c); }
[[noreturn]] void badLength(const QString &code) { throw Exception(QStringLiteral("Неверная длина кода: ") + code); }
[[noreturn]] void badCheck(const QString &code) { throw Exception(QStringLiteral("Неверная контрольная цифра: ") + code); }

void requireDigits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            badChar(c);
}

int digitAt(const QString &s, int i) { return s.at(i).unicode() - '0'; }

// ---- EAN / UPC ------------------------------------------------------------------------------

// Left-hand odd parity (set A); set C is its complement, set B set C reversed.
const std::array<const char *, 10> kEanL = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                            "0110001", "0101111", "0111011", "0110111", "0001011"};

// The three sets as '1' (bar) and '0' (space) patterns, made once.
struct EanSets
{
    std::array<std::array<char, 8>, 10> L{}, G{}, R{};
    EanSets()
    {
        for (size_t d = 0; d < 10; ++d)
            for (size_t i = 0; i < 7; ++i) {
                L[d][i] = kEanL[d][i];
                R[d][i] = kEanL[d][i] == '0' ? '1' : '0';
                G[d][6 - i] = R[d][i];
            }
    }
};

const char *eanCode(int digit, char set)
{
    static const EanSets sets;
    const size_t d = size_t(digit);
    return set == 'L' ? sets.L[d].data() : set == 'R' ? sets.R[d].data() : sets.G[d].data();
}

// The parity of digits 2 to 7 of an EAN-13 by its first digit.
const std::array<const char *, 10> kEan13Parity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// UPC-E with number system 0 by the check digit (E = set G, O = set L); number system 1 inverts.
const std::array<const char *, 10> kUpcEParity = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                                  "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};
const std::array<const char *, 4> kAddOn2Parity = {"LL", "LG", "GL", "GG"};
const std::array<const char *, 10> kAddOn5Parity = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                    "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

// The mod-10 check digit of EAN, UPC and Interleaved 2 of 5: weight 3 on the rightmost digit.
int mod10Check(const QString &digits)
{
    int sum = 0;
    bool three = true;
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        sum += digitAt(digits, i) * (three ? 3 : 1);
        three = !three;
    }
    return (10 - sum % 10) % 10;
}

// UPC-E's six digits with their number system as the UPC-A code without its check digit.
QString upcEExpand(QChar ns, const QString &d)
{
    const QChar last = d.at(5);
    QString m;
    switch (last.unicode()) {
    case '0': case '1': case '2':
        m = d.mid(0, 2) + last + QStringLiteral("0000") + d.mid(2, 3);
        break;
    case '3':
        m = d.mid(0, 3) + QStringLiteral("00000") + d.mid(3, 2);
        break;
    case '4':
        m = d.mid(0, 4) + QStringLiteral("00000") + d.mid(4, 1);
        break;
    default:
        m = d.mid(0, 5) + QStringLiteral("0000") + last;
        break;
    }
    return ns + m;
}

// The elements of module patterns ('1' bar, '0' space) added one after another: neighbouring
// modules of one kind and guard flag make one element.
struct ModuleRun
{
    ModuleRun() { out.reserve(64); }
    std::vector<TBarcodeElement> out;
    void add(const char *bits, bool g)
    {
        for (const char *p = bits; *p; ++p) {
            const bool bar = *p == '1';
            if (!out.empty() && out.back().Bar == bar && out.back().Guard == g)
                ++out.back().Modules;
            else
                out.push_back({bar, 1, false, g});
        }
    }
    std::vector<TBarcodeElement> elements() { return std::move(out); }
};

// Splits an EAN/UPC code into its digits without the check digit, checking a given one.
QString eanData(const QString &code, int dataLen)
{
    requireDigits(code);
    if (code.size() == dataLen)
        return code;
    if (code.size() == dataLen + 1) {
        const QString data = code.left(dataLen);
        if (mod10Check(data) != digitAt(code, dataLen))
            badCheck(code);
        return data;
    }
    badLength(code);
}

void encodeEan(TBarcodeType type, const QString &code, TBarcodeEncoded &out)
{
    ModuleRun m;
    if (type == bcEAN_13 || type == bcUPC_A) {
        const QString data = eanData(code, type == bcEAN_13 ? 12 : 11);
        const QString full = data + QChar(u'0' + mod10Check(data));
        const QString d13 = type == bcEAN_13 ? full : QStringLiteral("0") + full;
        const char *parity = kEan13Parity[size_t(digitAt(d13, 0))];
        m.add("101", true);
        for (int i = 1; i <= 6; ++i)
            m.add(eanCode(digitAt(d13, i), parity[i - 1]), type == bcUPC_A && i == 1);
        m.add("01010", true);
        for (int i = 7; i <= 12; ++i)
            m.add(eanCode(digitAt(d13, i), 'R'), type == bcUPC_A && i == 12);
        m.add("101", true);
        out.Text = full;
    } else if (type == bcEAN_8) {
        const QString data = eanData(code, 7);
        const QString full = data + QChar(u'0' + mod10Check(data));
        m.add("101", true);
        for (int i = 0; i < 4; ++i)
            m.add(eanCode(digitAt(full, i), 'L'), false);
        m.add("01010", true);
        for (int i = 4; i < 8; ++i)
            m.add(eanCode(digitAt(full, i), 'R'), false);
        m.add("101", true);
        out.Text = full;
    } else { // UPC-E
        requireDigits(code);
        QChar ns = QLatin1Char('0');
        QString six;
        if (code.size() == 6)
            six = code;
        else if (code.size() == 7 || code.size() == 8) {
            ns = code.at(0);
            six = code.mid(1, 6);
        } else
            badLength(code);
        if (ns != QLatin1Char('0') && ns != QLatin1Char('1'))
            badChar(ns);
        const int check = mod10Check(upcEExpand(ns, six));
        if (code.size() == 8 && digitAt(code, 7) != check)
            badCheck(code);
        const char *parity = kUpcEParity[size_t(check)];
        m.add("101", true);
        for (int i = 0; i < 6; ++i) {
            char p = parity[i];
            if (ns == QLatin1Char('1'))
                p = p == 'G' ? 'L' : 'G';
            m.add(eanCode(digitAt(six, i), p), false);
        }
        m.add("010101", true);
        out.Text = ns + six + QChar(u'0' + check);
    }
    out.Elements = m.elements();
    out.GuardText = out.Text;
}

// The EAN add-on of a supplemental code of 2 or 5 digits; nothing for any other text.
void encodeAddOn(const QString &supp, TBarcodeEncoded &out)
{
    if (supp.size() != 2 && supp.size() != 5)
        return;
    for (QChar c : supp)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return;
    const char *parity = nullptr;
    if (supp.size() == 2) {
        parity = kAddOn2Parity[size_t((digitAt(supp, 0) * 10 + digitAt(supp, 1)) % 4)];
    } else {
        const int sum = 3 * (digitAt(supp, 0) + digitAt(supp, 2) + digitAt(supp, 4)) + 9 * (digitAt(supp, 1) + digitAt(supp, 3));
        parity = kAddOn5Parity[size_t(sum % 10)];
    }
    ModuleRun m;
    m.add("1011", false);
    for (int i = 0; i < supp.size(); ++i) {
        if (i > 0)
            m.add("01", false);
        m.add(eanCode(digitAt(supp, i), parity[i]), false);
    }
    out.AddOn = m.elements();
    out.AddOnText = supp;
}

// ---- two-width symbologies ------------------------------------------------------------------

// Narrow/wide patterns: 'n' and 'w' for alternating bar and space, starting with a bar.
void addTwoWidth(std::vector<TBarcodeElement> &out, const char *pattern, bool startWithBar = true)
{
    bool bar = startWithBar;
    for (const char *p = pattern; *p; ++p) {
        out.push_back({bar, 1, *p == 'w', false});
        bar = !bar;
    }
}

const std::array<const char *, 10> kItf = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                           "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

void encodeItf(const QString &code, bool addCheck, TBarcodeEncoded &out)
{
    requireDigits(code);
    if (code.isEmpty())
        badLength(code);
    QString d = code;
    if (addCheck)
        d += QChar(u'0' + mod10Check(d));
    if (d.size() % 2)
        d.prepend(QLatin1Char('0'));
    addTwoWidth(out.Elements, "nnnn");
    for (int i = 0; i < d.size(); i += 2) {
        const char *b = kItf[size_t(digitAt(d, i))];
        const char *s = kItf[size_t(digitAt(d, i + 1))];
        for (int k = 0; k < 5; ++k) {
            out.Elements.push_back({true, 1, b[k] == 'w', false});
            out.Elements.push_back({false, 1, s[k] == 'w', false});
        }
    }
    addTwoWidth(out.Elements, "wnn");
    out.Text = out.GuardText = d;
}

struct CharPattern
{
    char ch;
    const char *pattern;
};

const CharPattern kCodabar[] = {
    {'0', "nnnnnww"}, {'1', "nnnnwwn"}, {'2', "nnnwnnw"}, {'3', "wwnnnnn"}, {'4', "nnwnnwn"},
    {'5', "wnnnnwn"}, {'6', "nwnnnnw"}, {'7', "nwnnwnn"}, {'8', "nwwnnnn"}, {'9', "wnnwnnn"},
    {'-', "nnnwwnn"}, {'$', "nnwwnnn"}, {':', "wnnnwnw"}, {'/', "wnwnnnw"}, {'.', "wnwnwnn"},
    {'+', "nnwnwnw"}, {'A', "nnwwnwn"}, {'B', "nwnwnnw"}, {'C', "nnnwnww"}, {'D', "nnnwwwn"},
};

const char *findPattern(const CharPattern *table, size_t n, QChar c)
{
    if (c.unicode() > 127)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        if (table[i].ch == char(c.unicode()))
            return table[i].pattern;
    return nullptr;
}

bool isCodabarStop(QChar c) { return c == QLatin1Char('A') || c == QLatin1Char('B') || c == QLatin1Char('C') || c == QLatin1Char('D'); }

void encodeCodabar(const QString &code, TBarcodeEncoded &out)
{
    QString body = code;
    QChar start = QLatin1Char('A'), stop = QLatin1Char('B');
    if (body.size() >= 2 && isCodabarStop(body.front()) && isCodabarStop(body.back())) {
        start = body.front();
        stop = body.back();
        body = body.mid(1, body.size() - 2);
    }
    if (body.isEmpty())
        badLength(code);
    for (QChar c : body)
        if (isCodabarStop(c) || !findPattern(kCodabar, std::size(kCodabar), c))
            badChar(c);
    const QString all = start + body + stop;
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0)
            out.Elements.push_back({false, 1, false, false});
        addTwoWidth(out.Elements, findPattern(kCodabar, std::size(kCodabar), all.at(i)));
    }
    out.Text = body;
    out.GuardText = all;
}

const CharPattern kCode11[] = {
    {'0', "nnnnw"}, {'1', "wnnnw"}, {'2', "nwnnw"}, {'3', "wwnnn"}, {'4', "nnwnw"}, {'5', "wnwnn"},
    {'6', "nwwnn"}, {'7', "nnnww"}, {'8', "wnnwn"}, {'9', "wnnnn"}, {'-', "nnwnn"}, {'*', "nnwwn"},
};

int code11Value(QChar c) { return c == QLatin1Char('-') ? 10 : c.unicode() - '0'; }
QChar code11Char(int v) { return v == 10 ? QLatin1Char('-') : QChar(u'0' + v); }

// Weighted mod-11 sum from the right, weights 1 … maxWeight repeating.
int code11Sum(const QString &s, int maxWeight)
{
    int sum = 0, w = 1;
    for (int i = int(s.size()) - 1; i >= 0; --i) {
        sum += code11Value(s.at(i)) * w;
        w = w == maxWeight ? 1 : w + 1;
    }
    return sum % 11;
}

QString code11Checks(const QString &data)
{
    const QChar c = code11Char(code11Sum(data, 10));
    if (data.size() < 10)
        return QString(c);
    return QString(c) + code11Char(code11Sum(data + c, 9));
}

void checkCode11(const QString &code)
{
    if (code.isEmpty())
        badLength(code);
    for (QChar c : code)
        if (c == QLatin1Char('*') || !findPattern(kCode11, std::size(kCode11), c))
            badChar(c);
}

void encodeCode11(const QString &code, bool addCheck, TBarcodeEncoded &out)
{
    checkCode11(code);
    const QString data = addCheck ? code + code11Checks(code) : code;
    const QString all = QLatin1Char('*') + data + QLatin1Char('*');
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0)
            out.Elements.push_back({false, 1, false, false});
        addTwoWidth(out.Elements, findPattern(kCode11, std::size(kCode11), all.at(i)));
    }
    out.Text = data;
    out.GuardText = all;
}

// Code 39: the characters in the order of their check values.
const QString &code39Set()
{
    static const QString s = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    return s;
}
// Wide elements of each character of code39Set() and of "*", nine elements, bit 8 first.
const std::array<int, 43> kCode39Wide = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109, 0x049, 0x148, 0x019, 0x118,
    0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A};
constexpr int kCode39Star = 0x094;

void addCode39(std::vector<TBarcodeElement> &out, int wide)
{
    for (int k = 8; k >= 0; --k)
        out.push_back({(8 - k) % 2 == 0, 1, bool(wide & (1 << k)), false});
}

QChar code39Check(const QString &data)
{
    int sum = 0;
    for (QChar c : data)
        sum += int(code39Set().indexOf(c));
    return code39Set().at(sum % 43);
}

void checkCode39(const QString &code)
{
    if (code.isEmpty())
        badLength(code);
    for (QChar c : code)
        if (code39Set().indexOf(c) < 0)
            badChar(c);
}

void encodeCode39(const QString &code, bool addCheck, TBarcodeEncoded &out)
{
    checkCode39(code);
    const QString data = addCheck ? code + code39Check(code) : code;
    addCode39(out.Elements, kCode39Star);
    for (QChar c : data) {
        out.Elements.push_back({false, 1, false, false});
        addCode39(out.Elements, kCode39Wide[size_t(code39Set().indexOf(c))]);
    }
    out.Elements.push_back({false, 1, false, false});
    addCode39(out.Elements, kCode39Star);
    out.Text = data;
    out.GuardText = QLatin1Char('*') + data + QLatin1Char('*');
}

// ---- Code 93 --------------------------------------------------------------------------------

// The 43 characters of Code 39's set, then the four shifts ($) (%) (/) (+), by value.
const std::array<const char *, 47> kCode93 = {
    "100010100", "101001000", "101000100", "101000010", "100101000", "100100100", "100100010", "101010000",
    "100010010", "100001010", "110101000", "110100100", "110100010", "110010100", "110010010", "110001010",
    "101101000", "101100100", "101100010", "100110100", "100011010", "101011000", "101001100", "101000110",
    "100101100", "100010110", "110110100", "110110010", "110101100", "110100110", "110010110", "110011010",
    "101101100", "101100110", "100110110", "100111010", "100101110", "111010100", "111010010", "111001010",
    "101101110", "101110110", "110101110", "100100110", "111011010", "111010110", "100110010"};
const char *const kCode93Start = "101011110";

int code93Weighted(const std::vector<int> &values, int maxWeight)
{
    int sum = 0, w = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        sum += *it * w;
        w = w == maxWeight ? 1 : w + 1;
    }
    return sum % 47;
}

std::vector<int> code93Values(const QString &code)
{
    if (code.isEmpty())
        badLength(code);
    std::vector<int> v;
    for (QChar c : code) {
        const qsizetype i = code39Set().indexOf(c);
        if (i < 0)
            badChar(c);
        v.push_back(int(i));
    }
    return v;
}

QChar code93CharOf(int value) { return value < 43 ? code39Set().at(value) : QChar(u'(' ); }

void encodeCode93(const QString &code, TBarcodeEncoded &out)
{
    std::vector<int> v = code93Values(code);
    v.push_back(code93Weighted(v, 20));
    v.push_back(code93Weighted(v, 15));
    ModuleRun m;
    m.add(kCode93Start, false);
    for (int x : v)
        m.add(kCode93[size_t(x)], false);
    m.add(kCode93Start, false);
    m.add("1", false); // termination bar
    out.Elements = m.elements();
    out.Text = code;
    out.GuardText = code;
}

// ---- Code 128 -------------------------------------------------------------------------------

const std::array<const char *, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int kCodeB = 100, kCodeA = 101, kStartA = 103;

bool isDigitAt(const QString &s, int i) { return i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9'); }

// The symbol values of a code from the start character to the last data character.
std::vector<int> code128Values(const QString &code, int subset)
{
    if (code.isEmpty())
        badLength(code);
    subset = std::clamp(subset, 0, 2);
    std::vector<int> v{kStartA + subset};
    int cur = subset;
    for (int i = 0; i < code.size();) {
        const ushort c = code.at(i).unicode();
        if (c > 127)
            badChar(code.at(i));
        if (cur == 2) {
            if (isDigitAt(code, i) && isDigitAt(code, i + 1)) {
                v.push_back(digitAt(code, i) * 10 + digitAt(code, i + 1));
                i += 2;
                continue;
            }
            cur = c < 32 ? 0 : 1;
            v.push_back(cur == 0 ? kCodeA : kCodeB);
            continue;
        }
        if (cur == 0) {
            if (c < 96) {
                v.push_back(c >= 32 ? c - 32 : c + 64);
                ++i;
            } else {
                v.push_back(kCodeB); // Code B in subset A
                cur = 1;
            }
            continue;
        }
        if (c >= 32) {
            v.push_back(c - 32);
            ++i;
        } else {
            v.push_back(kCodeA); // Code A in subset B
            cur = 0;
        }
    }
    return v;
}

int code128Check(const std::vector<int> &v)
{
    long sum = v.front();
    for (size_t i = 1; i < v.size(); ++i)
        sum += long(i) * v[i];
    return int(sum % 103);
}

void encodeCode128(const QString &code, int subset, TBarcodeEncoded &out)
{
    std::vector<int> v = code128Values(code, subset);
    v.push_back(code128Check(v));
    v.push_back(106);
    bool bar = true;
    for (int x : v)
        for (const char *p = kCode128[size_t(x)]; *p; ++p) {
            out.Elements.push_back({bar, *p - '0', false, false});
            bar = !bar;
        }
    out.Text = out.GuardText = code;
}

bool isEanType(TBarcodeType t) { return t == bcUPC_A || t == bcUPC_E || t == bcEAN_8 || t == bcEAN_13; }

QString moduleString(const std::vector<TBarcodeElement> &els, int wideModules)
{
    QString s;
    for (const TBarcodeElement &e : els)
        s += QString(e.Wide ? wideModules : e.Modules, e.Bar ? QLatin1Char('1') : QLatin1Char('0'));
    return s;
}

} // namespace

QString TBarcodeEncoded::ModuleString(int wideModules) const { return moduleString(Elements, wideModules); }
QString TBarcodeEncoded::AddOnModuleString() const { return moduleString(AddOn, 2); }

QString FormatBarcodeData(TBarcodeType type, const QString &text, bool checkFormat, bool nullsBefore)
{
    QString s = text.trimmed();
    if (checkFormat && isEanType(type)) {
        const int len = type == bcUPC_A ? 11 : type == bcUPC_E ? 6 : type == bcEAN_8 ? 7 : 12;
        s = s.left(len);
        if (s.size() < len) {
            const QString zeros(len - s.size(), QLatin1Char('0'));
            s = nullsBefore ? zeros + s : s + zeros;
        }
        if (type != bcUPC_E) {
            try {
                s += BarcodeCheckChar(type, s);
            } catch (const Exception &) {
                // a text that is no digits keeps its cut form; the encoder refuses it
            }
        }
    }
    return s.trimmed().isEmpty() ? QStringLiteral("0") : s;
}

QString BarcodeCheckChar(TBarcodeType type, const QString &data)
{
    switch (type) {
    case bcUPC_A:
    case bcEAN_8:
    case bcEAN_13: {
        const int len = type == bcUPC_A ? 11 : type == bcEAN_8 ? 7 : 12;
        requireDigits(data);
        if (data.size() != len)
            badLength(data);
        return QString(QChar(u'0' + mod10Check(data)));
    }
    case bcUPC_E: {
        TBarcodeEncoded e;
        encodeEan(bcUPC_E, data, e);
        return e.Text.right(1);
    }
    case bcInterleaved2of5:
        requireDigits(data);
        if (data.isEmpty())
            badLength(data);
        return QString(QChar(u'0' + mod10Check(data)));
    case bcCodabar:
        return QString();
    case bcCode11:
        checkCode11(data);
        return code11Checks(data);
    case bcCode39:
        checkCode39(data);
        return QString(code39Check(data));
    case bcCode93: {
        std::vector<int> v = code93Values(data);
        const int c = code93Weighted(v, 20);
        v.push_back(c);
        const int k = code93Weighted(v, 15);
        return QString(code93CharOf(c)) + code93CharOf(k);
    }
    case bcCode128: {
        const int c = code128Check(code128Values(data, 1));
        return QString(QChar(char16_t(c + 32)));
    }
    }
    return QString();
}

TBarcodeEncoded EncodeBarcode(TBarcodeType type, const QString &data, const QString &supplemental,
                              const TBarcodeOptions &options)
{
    TBarcodeEncoded out;
    out.Type = type;
    switch (type) {
    case bcUPC_A:
    case bcUPC_E:
    case bcEAN_8:
    case bcEAN_13:
        encodeEan(type, data, out);
        encodeAddOn(supplemental.trimmed(), out);
        break;
    case bcInterleaved2of5:
        out.TwoWidth = true;
        encodeItf(data, options.AddCheckChar, out);
        break;
    case bcCodabar:
        out.TwoWidth = true;
        encodeCodabar(data, out);
        break;
    case bcCode11:
        out.TwoWidth = true;
        encodeCode11(data, options.AddCheckChar, out);
        break;
    case bcCode39:
        out.TwoWidth = true;
        encodeCode39(data, options.AddCheckChar, out);
        break;
    case bcCode93:
        encodeCode93(data, out);
        break;
    case bcCode128:
        encodeCode128(data, options.Code128Subset, out);
        break;
    default:
        throw Exception(QStringLiteral("Неизвестный тип штрих-кода: %1").arg(int(type)));
    }
    return out;
}

TBarcodeDrawing LayoutBarcode(const TBarcodeEncoded &enc, const TBarcodeOptions &o, const QRectF &rect,
                              double unitsPerInch, double textHeight)
{
    TBarcodeDrawing d;
    const double ratio = enc.TwoWidth ? std::clamp(o.BarToSpaceRatio, 2.0, 3.0) : 1.0;
    auto modulesOf = [&](const std::vector<TBarcodeElement> &els) {
        double n = 0;
        for (const TBarcodeElement &e : els)
            n += enc.TwoWidth ? (e.Wide ? ratio : 1.0) : e.Modules;
        return n;
    };
    const bool ean = isEanType(enc.Type);
    const bool showCode = o.ShowCode && textHeight > 0;
    // EAN-13, UPC-A and UPC-E print a digit before the symbol, UPC-A and UPC-E one after it.
    const double lead = ean && showCode && enc.Type != bcEAN_8 ? 7 : 0;
    const double trail = ean && showCode && (enc.Type == bcUPC_A || enc.Type == bcUPC_E) ? 7 : 0;
    const double mainN = modulesOf(enc.Elements);
    const double addOnN = enc.AddOn.empty() ? 0 : modulesOf(enc.AddOn);
    const double gapN = enc.AddOn.empty() ? 0 : 9;
    const double totalN = lead + mainN + trail + gapN + addOnN;
    if (totalN <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return d;
    // The symbol is drawn in screen pixels and stretched onto the page, so a module is never
    // narrower than one pixel at 96 per inch.
    double m = std::max(o.BarWidth / 1000.0, 1.0 / 96.0) * unitsPerInch;
    if (m * totalN > rect.width())
        m = rect.width() / totalN;

    double th = showCode ? textHeight : 0;
    if (th >= rect.height() * 0.6)
        th = 0; // no room for the text: bars only
    const double top = rect.top();
    const double barBottom = rect.bottom() - th;
    const double guardBottom = ean && o.TallGuardBars ? std::min(rect.bottom(), barBottom + th / 2) : barBottom;
    double bearer = 0;
    if (o.BearerBars)
        bearer = std::min(2 * m, (barBottom - top) / 4);

    d.Bars.reserve(enc.Elements.size() / 2 + enc.AddOn.size() / 2 + 3);
    const double x0 = rect.left() + lead * m;
    double x = x0;
    for (const TBarcodeElement &e : enc.Elements) {
        const double w = m * (enc.TwoWidth ? (e.Wide ? ratio : 1.0) : e.Modules);
        if (e.Bar) {
            const double yBottom = e.Guard && guardBottom > barBottom ? guardBottom : barBottom - bearer;
            d.Bars.push_back(QRectF(x, top + bearer, w, yBottom - top - bearer));
        }
        x += w;
    }
    const double mainEnd = x;
    if (bearer > 0) {
        d.Bars.push_back(QRectF(x0, top, mainEnd - x0, bearer));
        d.Bars.push_back(QRectF(x0, barBottom - bearer, mainEnd - x0, bearer));
    }
    if (!enc.AddOn.empty()) {
        double ax = mainEnd + trail * m + gapN * m;
        const double addOnX = ax;
        for (const TBarcodeElement &e : enc.AddOn) {
            const double w = m * e.Modules;
            if (e.Bar)
                d.Bars.push_back(QRectF(ax, top + th, w, guardBottom - top - th));
            ax += w;
        }
        if (th > 0)
            d.Labels.push_back({QRectF(addOnX, top, ax - addOnX, th), enc.AddOnText});
    }
    if (th <= 0)
        return d;
    const QRectF below(0, barBottom, 0, th);
    auto label = [&](double fromModule, double modules, const QString &text) {
        d.Labels.push_back({QRectF(x0 + fromModule * m, below.top(), modules * m, th), text});
    };
    switch (enc.Type) {
    case bcEAN_13:
        d.Labels.push_back({QRectF(rect.left(), below.top(), lead * m, th), enc.Text.left(1)});
        label(3, 42, enc.Text.mid(1, 6));
        label(50, 42, enc.Text.mid(7, 6));
        break;
    case bcUPC_A:
        d.Labels.push_back({QRectF(rect.left(), below.top(), lead * m, th), enc.Text.left(1)});
        label(10, 35, enc.Text.mid(1, 5));
        label(50, 35, enc.Text.mid(6, 5));
        d.Labels.push_back({QRectF(mainEnd, below.top(), trail * m, th), enc.Text.right(1)});
        break;
    case bcUPC_E:
        d.Labels.push_back({QRectF(rect.left(), below.top(), lead * m, th), enc.Text.left(1)});
        label(3, 42, enc.Text.mid(1, 6));
        d.Labels.push_back({QRectF(mainEnd, below.top(), trail * m, th), enc.Text.right(1)});
        break;
    case bcEAN_8:
        label(3, 28, enc.Text.left(4));
        label(36, 28, enc.Text.mid(4, 4));
        break;
    default:
        d.Labels.push_back({QRectF(x0, below.top(), mainEnd - x0, th), o.ShowGuardChars ? enc.GuardText : enc.Text});
        break;
    }
    return d;
}

void PaintBarcode(QPainter &painter, const QRectF &rect, const TBarcodeEncoded &encoded, const TBarcodeOptions &options,
                  const QFont &font, double dotsPerInch)
{
    if (dotsPerInch <= 0)
        dotsPerInch = painter.device() ? painter.device()->logicalDpiX() : 96;
    const QFontMetricsF fm(font, painter.device());
    const TBarcodeDrawing d = LayoutBarcode(encoded, options, rect, dotsPerInch, fm.height());
    painter.save();
    if (options.Color.isValid())
        painter.fillRect(rect, options.Color);
    for (const QRectF &b : d.Bars)
        painter.fillRect(b, options.BarColor);
    painter.setFont(font);
    painter.setPen(options.BarColor);
    for (const TBarcodeDrawing::Label &l : d.Labels)
        painter.drawText(l.Rect, Qt::AlignCenter | Qt::TextDontClip, l.Text);
    painter.restore();
}
