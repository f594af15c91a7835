#pragma once
// The date of a document as printed forms and window titles show it: "dd.mm.yyyy", whatever the
// workstation's short date format is. No date (0, and anything before the first day of 1900 that a
// zero field or an empty cell turns into) prints as an empty text, never as 30.12.1899.
#include "DateTime.h"
#include <QString>

QString DocDateText(DateTime d);
