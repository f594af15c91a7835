#pragma once
// The lines of a document as the stand-in of the marking service received it: the declaration
// and the scheme element around a body, one element on a line, the order_details of bare codes.
#include "MdlpStandIn.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>
#include <QStringList>

inline QString sentDoc(const QString &token, const QString &element, const QString &action, const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<documents session_ui=\"%1\" version=\"1.38\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
                          "\t<%2 action_id=\"%3\">\r\n")
               .arg(token, element, action)
           + body + QStringLiteral("\t</%1>\r\n</documents>\r\n").arg(element);
}
// An element on its line at the depth (tabs).
inline QString el(const char *name, const QString &value, int depth = 2)
{
    return QString(depth, QLatin1Char('\t')) + QStringLiteral("<%1>%2</%1>\r\n").arg(QLatin1String(name), value);
}
inline QString unions(const QString &inner)
{
    return QStringLiteral("\t\t<order_details>\r\n") + inner + QStringLiteral("\t\t</order_details>\r\n");
}
// Bare sgtin (or, for 18 characters, sscc) lines.
inline QString bare(const QStringList &codes)
{
    QString out;
    for (const QString &c : codes)
        out += el(c.length() == 18 ? "sscc" : "sgtin", c, 3);
    return unions(out);
}

// The last document sent to the stand-in (its signature checked there), empty when none.
inline QString lastSentDocument(const MdlpStandIn &service)
{
    const auto sends = service.Requests(QStringLiteral("/api/v1/documents/send"));
    if (sends.empty())
        return QString();
    EXPECT_EQ(sends.back().Note, QStringLiteral("verified"));
    const QJsonObject body = QJsonDocument::fromJson(sends.back().Body).object();
    return QString::fromUtf8(QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1()));
}
