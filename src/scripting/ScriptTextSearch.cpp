/*
 * Runs one search step over a plain string and keeps the recent search and replace texts.
 * FindScriptText clamps the scope, then takes the regular expression path or the literal one; both
 * put a candidate through the same accept test for scope, direction and whole words. The result
 * carries its replacement ready made, so the caller need not know which path found it. Nothing is
 * kept between calls: going on with a search means passing a new From.
 */
#include "ScriptTextSearch.h"

#include "Exceptions.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
bool stsIsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool stsWholeWord(const QString &text, int start, int length)
{
    // An edge of the text counts as a word boundary. The neighbours come from the whole text, not
    // the scope, so "cat" in "concat" is refused by the "n" even when the scope begins at "cat".
    return (start == 0 || !stsIsWordChar(text[start - 1]))
           && (start + length >= text.size() || !stsIsWordChar(text[start + length]));
}

void stsRemember(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    // Taking the old copy out first keeps a repeated text single and moves it to the front.
    history.removeAll(text);
    history.prepend(text);
    while (history.size() > TScriptSearchOptions::MaxHistory)
        history.removeLast();
}

// "$0".."$9" of the replace text from the match's groups.
QString stsExpand(const QString &replace, const QRegularExpressionMatch &m)
{
    QString out;
    for (int i = 0; i < replace.size(); ++i) {
        // "$12" gives group 1 followed by a literal "2"; a "$" without a digit after it is copied
        // as it stands.
        if (replace[i] == QLatin1Char('$') && i + 1 < replace.size() && replace[i + 1].isDigit()) {
            out += m.captured(replace[i + 1].digitValue());
            ++i;
        } else {
            out += replace[i];
        }
    }
    return out;
}
} // namespace

void TScriptSearchOptions::RememberTexts(bool Replace)
{
    stsRemember(SearchHistory, SearchText);
    if (Replace)
        stsRemember(ReplaceHistory, ReplaceText);
}

TScriptTextMatch FindScriptText(const QString &Text, int From, int RangeStart, int RangeEnd,
                                const TScriptSearchOptions &Options)
{
    TScriptTextMatch result;
    // RangeStart is clamped first because it is the lower bound of the next clamp, and std::clamp
    // needs low <= high.
    RangeStart = std::clamp(RangeStart, 0, int(Text.size()));
    RangeEnd = std::clamp(RangeEnd, RangeStart, int(Text.size()));
    From = std::clamp(From, RangeStart, RangeEnd);
    if (Options.SearchText.isEmpty())
        return result;
    const bool back = Options.Backwards;
    auto accept = [&](int start, int length) {
        if (length <= 0 || start < RangeStart || start + length > RangeEnd)
            return false;
        if (back ? start + length > From : start < From)
            return false;
        return !Options.WholeWords || stsWholeWord(Text, start, length);
    };

    if (Options.RegularExpression) {
        QRegularExpression::PatternOptions po = QRegularExpression::MultilineOption;
        if (!Options.CaseSensitive)
            po |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression re(Options.SearchText, po);
        if (!re.isValid())
            throw Exception(QStringLiteral("Неверное регулярное выражение ") + Options.SearchText + QStringLiteral(": ")
                            + re.errorString());
        // The subject ends with the scope, so "$" matches at its end; what stands before the
        // scope stays visible to look-behinds and word boundaries.
        const QString subject = Text.left(RangeEnd);
        // Backwards, the matches are walked from the start of the scope and the latest accepted
        // one wins; forwards, the first accepted one ends the walk.
        for (auto it = re.globalMatch(subject, back ? RangeStart : From); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int start = int(m.capturedStart()), length = int(m.capturedLength());
            if (back ? start >= From : start + length > RangeEnd)
                break;
            if (!accept(start, length))
                continue;
            result.Start = start;
            result.Length = length;
            result.Replacement = stsExpand(Options.ReplaceText, m);
            if (!back)
                break;
        }
        return result;
    }

    const Qt::CaseSensitivity cs = Options.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int length = int(Options.SearchText.size());
    if (back) {
        // In "abcabc" with From 6, "abc" is first tried at 3. The loop condition keeps a negative
        // position out of lastIndexOf, which would count it from the end.
        for (int at = From - length; at >= RangeStart; --at) {
            at = int(Text.lastIndexOf(Options.SearchText, at, cs));
            if (at < RangeStart)
                break;
            if (accept(at, length)) {
                result.Start = at;
                break;
            }
        }
    } else {
        for (int at = From; at <= RangeEnd - length; ++at) {
            at = int(Text.indexOf(Options.SearchText, at, cs));
            if (at < 0 || at > RangeEnd - length)
                break;
            if (accept(at, length)) {
                result.Start = at;
                break;
            }
        }
    }
    if (result.Found()) {
        result.Length = length;
        result.Replacement = Options.ReplaceText;
    }
    return result;
}
