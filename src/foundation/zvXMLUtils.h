#pragma once
// Finding elements of an XML document by name and by path, and loading a document from
// outside bytes safely.
//
// The three search routines compare names upper-cased, so "Result" is found when "result" is
// asked for. An element's name is its tag name without a namespace prefix ("ns:result" is
// "result"); a wanted name written with its prefix matches the whole tag name as well. They
// never raise for a missing element: they give a null element.
//
// XMLLoadBytes decodes the text by its byte-order mark, else by the encoding of its declaration
// (Windows-1251, 866 and KOI8-R through the code-page helper, UTF-8 otherwise), or as the caller
// says. A DOCTYPE that declares entities is refused ("В XML недопустимы объявления сущностей
// (DOCTYPE)"): they would expand past the depth limit, and no format read from outside needs
// them. Nesting deeper than XMLMaxDepth (1,000) levels is refused before the parser sees it; no
// external entity is resolved and no file or address named by the document is read (the parser
// has no such reader). Namespace prefixes stay part of the tag names.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include "zvXMLEntities.h"

constexpr int XMLMaxDepth = 1000;

// The first child element of parent whose name equals name; null when parent is null or has none.
QDomElement XMLFindChild(const QDomElement &parent, const QString &name);
// The next element after elem among its parent's children with the same name as elem; null when
// elem is null, has no parent element or no later child of that name.
QDomElement XMLNextSibling(const QDomElement &elem);
// Follows the names of path (split at every character of separators, not trimmed) one level
// down each, starting at the children of parent; null when parent is null, the path is empty or a
// step finds no child.
QDomElement XMLFindPath(const QDomElement &parent, const QString &path, const QString &separators = QStringLiteral(";"));

// The name the search routines compare: the tag name without its prefix.
QString XMLLocalName(const QDomNode &node);

enum class XMLEncoding { Ansi, UTF8, UTF16, Auto };

// The text of a document's bytes in the given encoding (Auto: the mark, then the declaration).
QString XMLDecode(const QByteArray &bytes, XMLEncoding encoding = XMLEncoding::Auto);
// The greatest element nesting of the text, stopping once it passes limit.
int XMLNestingDepth(const QString &text, int limit = XMLMaxDepth);
// Loads the document from the bytes; false and the error text (Russian, with line and column)
// when the text is no well-formed XML or nests too deep.
bool XMLLoadBytes(QDomDocument &doc, const QByteArray &bytes, XMLEncoding encoding = XMLEncoding::Auto,
                  QString *error = nullptr);
bool XMLLoadText(QDomDocument &doc, const QString &text, QString *error = nullptr);
