#pragma once
// Values read from the documents of the EGAIS transport module, shared by the waybill parser
// and the import passes.
#include "DateTime.h"

#include <QDomElement>
#include <QString>

class Variant;

namespace egais::doc {

inline const QString kSysTag = QStringLiteral("ЕГАИС");
inline const QString kCrLf = QStringLiteral("\r\n");
inline const QString kContentMissing = QStringLiteral("Неожиданный формат состава документа: не найдено поле ");

QString quoted(const QString &s);
// Numbers of the documents: "." or "," as the decimal separator.
double number(QString text);
Variant numberOrNull(const QDomElement &parent, const QString &path);

// The four organisation values of the first child of an element (Shipper, Consignee, Producer).
struct Org
{
    QString Name, Code, Inn, Kpp;
    bool HasCode = false;
};
Org orgOf(const QDomElement &holder);

// A date element of a header: Error empty when it was read (or is absent and optional).
struct DateRead
{
    bool Present = false;
    DateTime Value = 0;
    QString Error;  // "" when read; the text of the conversion error otherwise
    bool BadLength = false;
};
DateRead readHeaderDate(const QDomElement &header, const QString &name);

// The text of an element a row cannot do without; raises the content line naming it as shown.
QString required(const QDomElement &parent, const char *path, const char *shown);

} // namespace egais::doc
