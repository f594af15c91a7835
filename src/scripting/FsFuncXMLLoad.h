#pragma once
// Loading bytes into a script's XML object (TJclSimpleXML) from outside the XML module, which
// alone sees Qt's XML headers.
#include <QByteArray>

class QObject;

// Parses bytes (the encoding as the document declares it) into the object, as its own
// LoadFromStream does; raises its parse error, and "Не задан объект XML" for an object that is
// none or no TJclSimpleXML.
void LoadScriptXMLBytes(QObject *xmlObject, const QByteArray &bytes);
