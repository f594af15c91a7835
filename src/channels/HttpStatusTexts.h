#pragma once
// Readable texts of HTTP status codes for error messages: the name of the code's constant in
// the Windows HTTP services header, a colon, one blank (two for 100) and that constant's
// description, for the 40 codes those services name; an empty text for any other code.
#include <QString>

QString HttpStatusText(int Code);
