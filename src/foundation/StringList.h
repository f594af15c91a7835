#pragma once
// A list of text lines with optional objects, the list the program passes lines around in:
// name=value access split at the first "=", case-insensitive names and search,
// loading and saving as ANSI (CP1251) text with CR LF.
#include <QString>
#include <QStringList>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "Exceptions.h"

// Runs f; when memory runs out on the way (containers raise std::bad_alloc or
// std::length_error), the program's own error with the given message is raised instead.
template <typename F>
auto WithMemoryError(const QString &message, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::bad_alloc &) {
        throw Exception(message);
    } catch (const std::length_error &) {
        throw Exception(message);
    }
}

// Base of objects carried beside list lines.
class ListObject
{
public:
    virtual ~ListObject() = default;
};
using ListObjectPtr = std::shared_ptr<ListObject>;

class StringList
{
public:
    enum class Duplicates { Accept, Ignore, Error };

    StringList() = default;
    StringList(const QStringList &lines);

    int Count() const { return int(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }
    const QString &operator[](int i) const { return FItems.at(i).text; }
    QString Strings(int i) const { return FItems.at(i).text; }
    void SetStrings(int i, const QString &s) { FItems.at(i).text = s; }
    ListObjectPtr Objects(int i) const { return FItems.at(i).object; }
    void SetObjects(int i, ListObjectPtr o) { FItems.at(i).object = std::move(o); }

    int Add(const QString &s, ListObjectPtr o = nullptr);
    int AddObject(const QString &s, ListObjectPtr o) { return Add(s, std::move(o)); }
    void AddStrings(const StringList &other);
    void Insert(int i, const QString &s, ListObjectPtr o = nullptr);
    void Delete(int i);
    void Clear() { FItems.clear(); }
    void Exchange(int i, int j) { std::swap(FItems.at(i), FItems.at(j)); }

    int IndexOf(const QString &s) const;
    int IndexOfName(const QString &name) const;
    int IndexOfObject(const ListObject *o) const;

    // The part before / after the first "=" of line i ("" when the line has none).
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    QString Values(const QString &name) const;
    // Sets name=value; an empty value deletes the line.
    void SetValue(const QString &name, const QString &value);

    // Lines joined with CR LF, each line ending with it.
    QString Text() const;
    void SetText(const QString &text);
    QString CommaText() const;
    void SetCommaText(const QString &text);
    QString DelimitedText(QChar delimiter = QLatin1Char(','), QChar quote = QLatin1Char('"')) const;
    void SetDelimitedText(const QString &text, QChar delimiter = QLatin1Char(','),
                          QChar quote = QLatin1Char('"'), bool strictDelimiter = false);

    bool CaseSensitive = false;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool s);
    Duplicates DuplicatesMode = Duplicates::Accept;
    void Sort();

    // ANSI (CP1251) files; a UTF-8 or UTF-16 byte-order mark is honoured on loading.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    QStringList toQStringList() const;

private:
    struct Item
    {
        QString text;
        ListObjectPtr object;
    };
    std::vector<Item> FItems;
    bool FSorted = false;
    int compare(const QString &a, const QString &b) const;
    [[noreturn]] void outOfMemory(qsizetype textSize);
    bool findSorted(const QString &s, int &index) const;
};
