#include "XmlHighlighter.h"

#include <QRegularExpression>
#include <QTextDocument>

TXmlHighlighter::TXmlHighlighter(QTextDocument *Document) : QSyntaxHighlighter(Document)
{
    FTag.setForeground(QColor(0, 0, 160));
    FTag.setFontWeight(QFont::Bold);
    FAttr.setForeground(QColor(160, 0, 0));
    FValue.setForeground(QColor(0, 128, 0));
    FComment.setForeground(Qt::gray);
    FComment.setFontItalic(true);
}

void TXmlHighlighter::highlightBlock(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("</?[\\w:.-]+|/?>|<\\?[\\w:.-]+|\\?>"));
    static const QRegularExpression attr(QStringLiteral("\\s([\\w:.-]+)\\s*="));
    static const QRegularExpression value(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), FTag);
    }
    for (auto it = attr.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), FAttr);
    }
    for (auto it = value.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(int(m.capturedStart()), int(m.capturedLength()), FValue);
    }
    // Comments may run over several lines: block state 1 is "inside a comment".
    int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QLatin1String("<!--")));
    setCurrentBlockState(0);
    while (start >= 0) {
        const int end = int(text.indexOf(QLatin1String("-->"), start));
        const int length = end < 0 ? int(text.length()) - start : end - start + 3;
        if (end < 0)
            setCurrentBlockState(1);
        setFormat(start, length, FComment);
        start = end < 0 ? -1 : int(text.indexOf(QLatin1String("<!--"), start + length));
    }
}

void HighlightXML(QTextDocument *Document) { new TXmlHighlighter(Document); }
