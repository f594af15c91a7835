#pragma once
// The rules of the comment editor's numbered quick phrases: entries "n) phrase", kept in the
// database-wide settings as "|"-delimited text.
#include <QStringList>
#include <optional>

class CustomIniFile;

namespace quickphrases {
// The phrase of an entry: the text after the first ") ", else everything after the first character.
QString PhraseOf(const QString &entry);
// The entries renumbered "1) ", "2) " … keeping their phrases.
QStringList Renumbered(const QStringList &entries);
// A new entry for a phrase appended to the list.
QString NewEntry(const QStringList &entries, const QString &phrase);
// The digit shortcut: when the text ends with a digit 1 … 9 whose value n is not above the
// number of entries, the text with that digit replaced by phrase n and one blank.
std::optional<QString> ApplyDigit(const QString &text, const QStringList &entries);
// The list as stored: delimited by "|", entries with blanks, quotes or "|" in double quotes
// (inner quotes doubled); and back.
QString ToDelimited(const QStringList &entries);
QStringList FromDelimited(const QString &text);
// Reads and writes the list of a form class (section = the class name, key "FAST_LIST").
QStringList Load(CustomIniFile &ini, const QString &className);
void Save(CustomIniFile &ini, const QString &className, const QStringList &entries);
} // namespace quickphrases
