#pragma once
// The simple tree the EGAIS documents are read with, over QDomDocument.
//
// Paths are written with "/"; each step finds the first child element of that name, compared
// without regard to letter case and to a namespace prefix ("ns:Documents" is "Documents").
// Nothing here raises for a missing element: a null element comes back. Documents are loaded
// from the transport module's bytes as UTF-8 (or by their mark or declaration) with the
// foundation's safe loader: no external entity is resolved and nesting is limited.
//
// Dates in EGAIS documents are read from fixed positions: year = characters 1-4, month = 6-7,
// day = 9-10; a time after a "T" is hours = 1-2, minutes = 4-5, seconds = 7-8 of the part after
// the "T". A part that is not a number, or a date or time that does not exist, raises
// EConvertError with the conversion's text.
#include "DateTime.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace egais {

// Loads a document; false with the loader's error text when the bytes are no XML.
bool LoadDocument(QDomDocument &doc, const QByteArray &bytes, QString *error = nullptr);
// The element at the "/"-separated path below parent; null when a step is missing.
QDomElement Child(const QDomElement &parent, const QString &path);
// The text of the element at the path; found (when given) tells whether it exists.
QString Text(const QDomElement &parent, const QString &path, bool *found = nullptr);
// The first child element whatever its name (the organisation element under Shipper …).
QDomElement FirstChildElement(const QDomElement &e);
// Child elements of e whose name is name (case and prefix ignored); every child when name is empty.
QList<QDomElement> Children(const QDomElement &e, const QString &name = QString());
// The name compared by the paths: the tag name without its prefix.
QString LocalName(const QDomElement &e);

// A date "YYYY-MM-DD…" read from its fixed positions.
DateTime ReadDate(const QString &text);
// A time "HH:NN:SS" read from its fixed positions.
DateTime ReadTime(const QString &text);
// A date, and the time after a "T" when there is one.
DateTime ReadDateTime(const QString &text);

// The name a received document is stored under: its last folder, "_", its last part, ".xml"
// (".../WayBill_v4/125" gives "WayBill_v4_125.xml"). Only letters, digits, "_", "-" and "."
// are kept, and a name of dots only becomes "_", so the name never leaves an archive's root.
QString StoredFileName(const QString &address);
// Keeps a file name inside an archive or folder: letters, digits, "_", "-" and "." only.
QString SafeFileName(const QString &name);
// The replyId of an element of the module's list: the value of its attribute whose name,
// upper-cased, is "REPLYID"; empty when it has none.
QString ReplyId(const QDomElement &listElement);

} // namespace egais
