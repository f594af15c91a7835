#include "zvFiles.h"

namespace {
bool allowedNameChar(QChar c, bool withPath)
{
    static const QString allowed = QStringLiteral(" .$%-_@~`!(){}^#&+,;=[]'");
    if (c.isLetterOrNumber() || allowed.contains(c))
        return true;
    return withPath && (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == QLatin1Char('/'));
}
} // namespace

QString CorrectFilename(const QString &fileName, bool withPath)
{
    QString s = fileName;
    if (s.length() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) && s.back() == s.front())
        s = s.mid(1, s.length() - 2);
    for (QChar &c : s)
        if (!allowedNameChar(c, withPath))
            c = QLatin1Char('_');
    return s;
}
