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

// A reader's error in Russian with its line and column (the reader's own texts are English);
// an error the caller raised (CustomError) keeps its text.
QString XMLStreamErrorText(const QXmlStreamReader &reader);
