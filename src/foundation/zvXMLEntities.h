#pragma once
// For the readers that stream outside XML: their errors in Russian, and the refusal of entity
// declarations (the loaders of
// zvXMLUtils.h refuse them the same way): the text "В XML недопустимы объявления сущностей
// (DOCTYPE)", and whether the reader stands on a DOCTYPE that declares entities (checked at
// each token, before anything expands).
#include <QString>
#include <QXmlStreamReader>

QString XMLEntityDeclarationsRefused();
bool XMLDeclaresEntities(const QXmlStreamReader &reader);
// Whether a whole document declares entities, as the reader itself reads its DOCTYPE (a bracket
// or "<!ENTITY" inside a comment or a quoted value is what it is there): read up to the first
// element only, so a document is told before anything of it expands.
bool XMLDeclaresEntities(const QByteArray &xml);
bool XMLDeclaresEntities(const QString &xml);
// readNext that ends the reading with the refusal above (a CustomError) on a DOCTYPE that
// declares entities.
QXmlStreamReader::TokenType XMLReadNext(QXmlStreamReader &reader);

// A reader's error in Russian with its line and column (the reader's own texts are English);
// an error the caller raised (CustomError) keeps its text.
QString XMLStreamErrorText(const QXmlStreamReader &reader);
