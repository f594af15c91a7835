#pragma once
// Search and replace in the script editor's text: the options kept between searches with the
// histories of the search and replace texts, and the one search step over a plain text that the
// editor repeats for "Продолжить поиск" and for each replacement.
#include <QString>
#include <QStringList>

struct TScriptSearchOptions
{
    bool Backwards = false;
    bool CaseSensitive = false;
    bool FromCaret = true;      // off: from the start (the end, backwards) of the scope
    bool SelectionOnly = false; // the scope is the selection made before the search
    bool WholeWords = false;
    bool RegularExpression = false;
    bool PromptOnReplace = true; // each replacement asks "Подтвердите замену"
    QString SearchText, ReplaceText;
    QStringList SearchHistory, ReplaceHistory; // the latest first

    // The texts go to the front of their histories (once each, at most MaxHistory kept); the
    // replace text only when Replace.
    void RememberTexts(bool Replace);
    static constexpr int MaxHistory = 25;
};

struct TScriptTextMatch
{
    int Start = -1;
    int Length = 0;
    QString Replacement; // the replace text, with "$0".."$9" of a regular expression filled in
    bool Found() const { return Start >= 0; }
};

// The next match of Options.SearchText in Text[RangeStart, RangeEnd): forwards the first one
// beginning at or after From, backwards the last one ending at or before From. Whole words: the
// characters on either side are no letters, digits or "_". Empty matches of an expression are
// skipped. A faulty regular expression throws Exception with the engine's reason.
TScriptTextMatch FindScriptText(const QString &Text, int From, int RangeStart, int RangeEnd,
                                const TScriptSearchOptions &Options);
