#pragma once
// The XML highlighting of the program's read-only XML views: tags in bold, attribute names,
// quoted values, and comments (also those running over several lines) in italics.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TXmlHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit TXmlHighlighter(QTextDocument *Document);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat FTag, FAttr, FValue, FComment;
};

// Highlights the document's text as XML (the highlighter is owned by the document).
void HighlightXML(QTextDocument *Document);
