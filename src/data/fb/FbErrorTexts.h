#pragma once
// The engine's refusals as the user reads them: one Russian text for each kind of failure users
// meet, made from the error's codes and the names its message carries (the table, the field and
// the value of a key). The engine's own message is left untouched where it is made (handlers
// look at it); windows and answers show this text in its place.
// - a lost connection (oeLostConnect): "Нет подключения к базе данных …";
// - an update conflict, a lock conflict, a deadlock: "Запись изменяется на другом рабочем месте …";
// - a numeric overflow or a string truncation, naming the document of the trigger;
// - a foreign key (oeForeignKey) and a unique key (oeUniqueViolation) naming the document and
//   the field, a check constraint (oeCheck);
// - the embedded database file held by another program on this computer;
// - an account of the database the server does not know, or that was never given the rights of
//   the schema (the administrator's "vexctl db account").
// Each kind asked by an option of the error handler is translated only while that option is on
// (the data module sets them all); the others always. Empty when the error is none of these.
#include "Exceptions.h"

#include <QString>
#include <exception>

namespace fb {

QString UserErrorText(const EFbError &e);
// The text of any exception for the user: the translation of an engine error, else its message.
QString UserErrorText(const std::exception &e);

} // namespace fb
