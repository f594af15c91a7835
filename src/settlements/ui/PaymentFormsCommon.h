#pragma once
// Small pieces the payment windows share: the chosen record of a bound organisation field,
// money in labels and edits, the payment right and the colours of the settings.
#include "Currency.h"
#include "Variant.h"

#include <QColor>
#include <QString>

class TzvComboEdit;
class QWidget;

// The ID of the record chosen in a bound field (0 when none) and choosing one.
qint64 ComboID(TzvComboEdit *edit);
void SetComboID(TzvComboEdit *edit, qint64 id);
// "1 234,50" in the program's format; an empty text and other input read as 0.
QString MoneyText(Currency value);
Currency ParseMoney(const QString &text);
// The right to add, change and delete payments ("MONEYS:PAY").
bool HasPayRight();
// A colour of the local settings' [common] section, in the form 0x00BBGGRR.
QColor IniColor(const QString &key, quint32 def);
// The colour of the local settings as the grid's colour value.
quint32 IniColorValue(const QString &key, quint32 def);
