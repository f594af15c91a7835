/*
 * Parses and builds lists of mail addresses with display names, quotes, angle brackets and
 * comments. Text is cut into items at the separating commas, each item is split into name and
 * address, and items with neither are dropped; the public functions then pick fields from that
 * result. EMailAddressEncode goes the other way and quotes a name where the parser would otherwise
 * misread it. Nothing is kept between calls, so each lookup by number parses the whole text again.
 */
#include "EMailAddresses.h"

#include "Exceptions.h"
#include "StringList.h"

#include <vector>

namespace {
// One parsed entry. Either field may be empty, but parseList drops an entry in which both are.
struct Item
{
    QString name;
    QString address;
};

// Cuts the list at the commas that stand outside quotes, angle brackets and comments.
QStringList splitItems(const QString &text)
{
    QStringList parts;
    QString cur;
    bool quoted = false, angle = false;
    int comment = 0;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (quoted) {
            cur += c;
            // The escaped character is copied together with its backslash, so \" does not end the
            // quoted string. The text stays escaped here and is unescaped later in
            // readDisplayName.
            if (c == u'\\' && i + 1 < text.size())
                cur += text[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"' && !comment)
            quoted = true;
        else if (c == u'(' )
            ++comment;
        else if (c == u')' && comment)
            --comment;
        else if (c == u'<' && !comment)
            angle = true;
        else if (c == u'>' && !comment)
            angle = false;
        else if (c == u',' && !angle && !comment) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last part is added even when empty; parseList skips blank parts.
    parts << cur;
    return parts;
}

// The text without its comments "(...)" (outside quotes); the comments' text goes to *commentText.
QString stripComments(const QString &s, QString *commentText = nullptr)
{
    QString out;
    int comment = 0;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (comment) {
            if (c == u'\\' && i + 1 < s.size())
                c = s[++i];
            else if (c == u'(')
                ++comment;
            else if (c == u')' && --comment == 0)
                continue;
            if (commentText)
                *commentText += c;
            continue;
        }
        if (quoted) {
            out += c;
            if (c == u'\\' && i + 1 < s.size())
                out += s[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'(') {
            comment = 1;
            // Several comments in one item are joined with a blank so that their words do not run
            // together.
            if (commentText && !commentText->isEmpty())
                *commentText += u' ';
            continue;
        }
        if (c == u'"')
            quoted = true;
        out += c;
    }
    return out;
}

// Display-name words: comments dropped, quoted strings lose their quotes and escapes,
// runs of blanks become one.
QString readDisplayName(const QString &text)
{
    QString s = stripComments(text);
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != u'"') {
            out += s[i];
            continue;
        }
        // Copies up to the closing quote, dropping the backslash of each escape. The loop stops on
        // that quote and the outer ++i steps over it.
        for (++i; i < s.size() && s[i] != u'"'; ++i) {
            if (s[i] == u'\\' && i + 1 < s.size())
                ++i;
            out += s[i];
        }
    }
    // Applies to the quoted text as well, so double blanks inside quotes also shrink to one.
    return out.simplified();
}

Item parseItem(const QString &text)
{
    Item it;
    // The angle address: the first "<" outside quotes.
    int lt = -1;
    bool quoted = false;
    for (int i = 0; i < text.size() && lt < 0; ++i) {
        // Inside quotes a backslash skips the next character, so an escaped quote does not toggle
        // the state.
        if (text[i] == u'\\' && quoted)
            ++i;
        else if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == u'<' && !quoted)
            lt = i;
    }
    if (lt >= 0) {
        int gt = text.indexOf(u'>', lt + 1);
        // Without a closing ">" the length -1 makes mid take the rest of the text. Whatever
        // follows ">" is ignored.
        it.address = text.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
        it.name = readDisplayName(text.left(lt));
    } else {
        QString comment;
        it.address = stripComments(text, &comment).trimmed();
        it.name = comment.simplified();
    }
    return it;
}

std::vector<Item> parseList(const QString &text)
{
    std::vector<Item> items;
    for (const QString &part : splitItems(text)) {
        if (part.trimmed().isEmpty())
            continue;
        Item it = parseItem(part);
        // Only kept items are numbered, so in "a@b, , c@d" the address c@d has index 1. An item
        // with a name but no address is kept.
        if (!it.address.isEmpty() || !it.name.isEmpty())
            items.push_back(it);
    }
    return items;
}

Item itemAt(const QString &text, int recNumber)
{
    std::vector<Item> items = parseList(text);
    // A number out of range gives an empty item, not an error, so callers cannot tell it from a
    // missing entry by an exception.
    if (recNumber < 0 || recNumber >= int(items.size()))
        return {};
    return items[size_t(recNumber)];
}

QString userOf(const QString &address)
{
    // The last "@" is the separator because a quoted user part may contain one itself. Without any
    // "@" the whole text is the user and the domain is empty.
    int at = address.lastIndexOf(u'@');
    return at < 0 ? address : address.left(at);
}

QString domainOf(const QString &address)
{
    int at = address.lastIndexOf(u'@');
    return at < 0 ? QString() : address.mid(at + 1);
}

bool needsQuotes(const QString &name)
{
    // The dot is in the set too, so a name such as "I. Ivanov" gets quoted.
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (QChar c : name)
        if (specials.contains(c) || c.unicode() < 32)
            return true;
    // Leading, trailing or repeated blanks would be lost on reading an unquoted name, so these ask
    // for quotes as well.
    return name != name.simplified();
}
} // namespace

void EMailAddressesDecode(const QString &Text, StringList *Addresses, StringList *Names, StringList *Users,
                          StringList *Domains)
{
    if (!Addresses)
        throw Exception(QStringLiteral("Не указан параметр Addresses в функции DecodeEMailAddresses"));
    Addresses->Clear();
    for (StringList *l : {Names, Users, Domains})
        if (l)
            l->Clear();
    // Every list that was passed gets one line per item, empty fields included, so the same index
    // refers to the same item in all of them.
    for (const Item &it : parseList(Text)) {
        Addresses->Add(it.address);
        if (Names)
            Names->Add(it.name);
        if (Users)
            Users->Add(userOf(it.address));
        if (Domains)
            Domains->Add(domainOf(it.address));
    }
}

void EMailAddressDecode(const QString &Text, QString &Name, QString &Address, int RecNumber)
{
    Item it = itemAt(Text, RecNumber);
    Name = it.name;
    Address = it.address;
}

void EMailAddressDecode1(const QString &Text, QString &Name, QString &Address, QString &User, QString &Domain,
                         int RecNumber)
{
    Item it = itemAt(Text, RecNumber);
    Name = it.name;
    Address = it.address;
    User = it.address.isEmpty() ? QString() : userOf(it.address);
    Domain = domainOf(it.address);
}

QString EMailAddressGetName(const QString &Text, int RecNumber) { return itemAt(Text, RecNumber).name; }
QString EMailAddressGetAddress(const QString &Text, int RecNumber) { return itemAt(Text, RecNumber).address; }
QString EMailAddressGetUser(const QString &Text, int RecNumber) { return userOf(itemAt(Text, RecNumber).address); }
QString EMailAddressGetDomain(const QString &Text, int RecNumber) { return domainOf(itemAt(Text, RecNumber).address); }

QString EMailAddressEncode(const QString &Name, const QString &Address)
{
    if (Name.isEmpty())
        return Address;
    QString name = Name;
    if (needsQuotes(Name)) {
        // Backslashes are doubled first; in the other order the ones added before quotes would be
        // doubled too. The name A "B" becomes "A \"B\"".
        name.replace(u'\\', QStringLiteral("\\\\"));
        name.replace(u'"', QStringLiteral("\\\""));
        name = u'"' + name + u'"';
    }
    return name + QStringLiteral(" <") + Address + u'>';
}

QString EMailAddressEncode1(const QString &Name, const QString &Domain, const QString &User)
{
    // Domain comes before User in the parameters, the reverse of their order in the address.
    return EMailAddressEncode(Name, User + u'@' + Domain);
}

void EMailAddressesSplit(const QString &Text, StringList &AddressList)
{
    AddressList.Clear();
    for (const Item &it : parseList(Text))
        AddressList.Add(EMailAddressEncode(it.name, it.address));
}

QString EMailAddressesMerge(const StringList &AddressList)
{
    QStringList parts;
    // A line may itself hold several addresses, and blank lines add nothing. Names with commas are
    // quoted again, which keeps the joined text divisible into the same items.
    for (int i = 0; i < AddressList.Count(); ++i)
        for (const Item &it : parseList(AddressList[i]))
            parts << EMailAddressEncode(it.name, it.address);
    return parts.join(QStringLiteral(", "));
}
