/*
 * Turns RTF source into paragraphs of formatted runs in one forward pass over the characters.
 * ParseRtf builds a reader for a single call. Its loop keeps the current formatting in a state
 * that is pushed at '{' and restored at '}', and hands visible characters to text(), which appends
 * them to the last paragraph. Input over a limit returns a separate empty document, so whatever
 * was read before that point is dropped. PlainText flattens the result.
 */
#include "RtfText.h"

#include "Codepage.h"

#include <QStringList>

namespace {

// Everything here is scoped to a group: '{' saves a copy and '}' brings it back, so in "{\b x} y"
// the bold ends with the brace. Nested groups inherit Skip, which keeps a skipped destination
// silent however deep its groups nest.
struct RtfState
{
    bool Bold = false, Italic = false, Underline = false;
    double SizePt = 0;
    bool Skip = false; // inside a destination that is not text
    int UcSkip = 1;    // characters replacing a \uN
};

bool isSkippedDestination(const QString &word)
{
    static const QStringList words = {QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
                                      QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("header"),
                                      QStringLiteral("footer"), QStringLiteral("object"), QStringLiteral("listtable"),
                                      QStringLiteral("listoverridetable"), QStringLiteral("themedata"),
                                      QStringLiteral("generator"), QStringLiteral("rsidtbl"), QStringLiteral("latentstyles")};
    return words.contains(word);
}

// Serves one Read(): position and document are not reset. T is a reference, so the string must
// outlive the reader.
class RtfReader
{
public:
    explicit RtfReader(const QString &t) : T(t) {}

    RtfDocument Read()
    {
        RtfDocument doc;
        if (T.size() > kMaxRtfChars || !T.startsWith(QLatin1String("{\\rtf")))
            return doc;
        // text() writes to the last paragraph, so one must exist before the first character.
        Doc.Paragraphs.emplace_back();
        std::vector<RtfState> stack;
        RtfState cur;
        int pendingSkip = 0; // replacement characters of a \uN still to drop
        while (P < T.size()) {
            const QChar c = T.at(P);
            if (c == QLatin1Char('{')) {
                // A hundred open groups are accepted; the next '{' gives up with the empty
                // document.
                if (int(stack.size()) >= kMaxRtfDepth)
                    return doc;
                stack.push_back(cur);
                ++P;
                // Looks ahead only; the "\*" itself is read by the next pass as a symbol that
                // yields no text.
                if (P + 1 < T.size() && T.at(P) == QLatin1Char('\\') && T.at(P + 1) == QLatin1Char('*'))
                    cur.Skip = true;
                continue;
            }
            if (c == QLatin1Char('}')) {
                if (stack.empty())
                    break; // the end of the document
                cur = stack.back();
                stack.pop_back();
                ++P;
                continue;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++P;
                continue;
            }
            if (c != QLatin1Char('\\')) {
                ++P;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                text(cur, QString(c));
                continue;
            }
            // A control symbol or word.
            ++P;
            if (P >= T.size())
                break;
            const QChar s = T.at(P);
            if (s == QLatin1Char('\'')) {
                bool ok = false;
                const QString hex = T.mid(P + 1, 2);
                // Two hex digits make one byte: "\'e9" gives 233, the letter й. The whole escape
                // counts as one character of a pending skip.
                const int v = hex.size() == 2 ? hex.toInt(&ok, 16) : 0;
                P += 3;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (ok)
                    text(cur, Codepage::fromAnsi(QByteArray(1, char(v))));
                continue;
            }
            if (!s.isLetter()) {
                ++P;
                if (s == QLatin1Char('\\') || s == QLatin1Char('{') || s == QLatin1Char('}'))
                    text(cur, QString(s));
                else if (s == QLatin1Char('~'))
                    text(cur, QString(QChar(0xA0)));
                continue;
            }
            QString word;
            // The ASCII test ends the word at a Cyrillic letter, which the next pass then reads as
            // text.
            while (P < T.size() && T.at(P).isLetter() && T.at(P).unicode() < 128)
                word += T.at(P++);
            bool hasParam = false;
            long param = 0;
            {
                const qsizetype start = P;
                if (P < T.size() && T.at(P) == QLatin1Char('-'))
                    ++P;
                while (P < T.size() && T.at(P).isDigit() && P - start < 10)
                    ++P;
                while (P < T.size() && T.at(P).isDigit())
                    ++P; // absurd lengths are cut
                if (P > start && !(P == start + 1 && T.at(start) == QLatin1Char('-'))) {
                    hasParam = true;
                    param = T.mid(start, std::min<qsizetype>(P - start, 10)).toLong();
                }
            }
            // One space after a control word only ends it; a second one is text.
            if (P < T.size() && T.at(P) == QLatin1Char(' '))
                ++P;
            pendingSkip = 0;
            if (isSkippedDestination(word)) {
                cur.Skip = true;
            } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
                if (!cur.Skip)
                    Doc.Paragraphs.emplace_back();
            } else if (word == QLatin1String("tab")) {
                text(cur, QStringLiteral("\t"));
            } else if (word == QLatin1String("b")) {
                cur.Bold = !hasParam || param != 0;
            } else if (word == QLatin1String("i")) {
                cur.Italic = !hasParam || param != 0;
            } else if (word == QLatin1String("ul")) {
                cur.Underline = !hasParam || param != 0;
            } else if (word == QLatin1String("ulnone")) {
                cur.Underline = false;
            } else if (word == QLatin1String("fs")) {
                // Half points: \fs24 gives 12 and \fs25 gives 12.5. Values outside 1 to 3276 leave
                // the size as it was.
                if (hasParam && param > 0 && param <= 3276)
                    cur.SizePt = param / 2.0;
            } else if (word == QLatin1String("plain")) {
                cur.Bold = cur.Italic = cur.Underline = false;
                cur.SizePt = 0;
            } else if (word == QLatin1String("uc")) {
                if (hasParam && param >= 0 && param < 10)
                    cur.UcSkip = int(param);
            } else if (word == QLatin1String("u")) {
                if (hasParam) {
                    const int code = int(param < 0 ? param + 65536 : param);
                    if (code > 0 && code < 65536)
                        text(cur, QString(QChar(char16_t(code))));
                    pendingSkip = cur.UcSkip;
                }
            }
        }
        Doc.Ok = true;
        // A closing \par leaves an empty last paragraph, removed here; blank ones between texts
        // stay.
        while (!Doc.Paragraphs.empty() && Doc.Paragraphs.back().empty())
            Doc.Paragraphs.pop_back();
        return Doc;
    }

private:
    // Characters come one at a time, so equal formatting extends the last run: "ab" makes one run,
    // "a\b b" makes two. Sizes can be compared exactly because halves are exact in a double.
    void text(const RtfState &st, const QString &s)
    {
        if (st.Skip || s.isEmpty())
            return;
        RtfParagraph &p = Doc.Paragraphs.back();
        if (!p.empty() && p.back().Bold == st.Bold && p.back().Italic == st.Italic && p.back().Underline == st.Underline &&
            p.back().SizePt == st.SizePt) {
            p.back().Text += s;
            return;
        }
        p.push_back({s, st.Bold, st.Italic, st.Underline, st.SizePt});
    }

    const QString &T;
    qsizetype P = 0;
    RtfDocument Doc;
};

} // namespace

// An empty paragraph becomes an empty line; no newline follows the last one.
QString RtfDocument::PlainText() const
{
    QStringList lines;
    for (const RtfParagraph &p : Paragraphs) {
        QString l;
        for (const RtfRun &r : p)
            l += r.Text;
        lines << l;
    }
    return lines.join(QLatin1Char('\n'));
}

RtfDocument ParseRtf(const QString &rtf)
{
    RtfReader r(rtf);
    return r.Read();
}
