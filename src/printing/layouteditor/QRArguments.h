#pragma once
// The argument readings shared by the element functions and the built-in functions of report
// expressions.
#include "QREvaluator.h"

// "The integer value" of an argument: an integer as it is, other numbers truncated.
qint64 qrArgInt(const TQREvResult &a);
// The value "as for Absolute value": an integer by its integer value, any other by its real one.
double qrArgValue(const TQREvResult &a);
// Text of an argument for QUOTED and the EAN-13 text.
QString qrArgText(const TQREvResult &a, bool booleanWords);
