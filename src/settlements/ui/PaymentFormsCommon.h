#pragma once
// Small pieces the payment windows share: the chosen record of a bound organisation field,
// money in labels and edits, the payment right and the colours of the settings.
#include "Currency.h"
#include "Variant.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class MemDataSet;
class TDBThread;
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

// Runs the statement with its named parameters on a query thread that fills target, behind a
// wait window with Stop over owner; owner's controls stay disabled until the end, when onEnd
// runs on the main thread (not after owner is gone). An error while starting is shown under
// errorHeader, the controls come back and null is returned. A thread of the caller's kind
// (not started) may be given in prepared; it is taken over either way.
TDBThread *StartPaymentQuery(QWidget *owner, MemDataSet *target, const QString &waitText, const QString &sql, const QStringList &names,
                             const std::vector<Variant> &params, const QString &errorHeader, std::function<void(TDBThread *)> onEnd,
                             TDBThread *prepared = nullptr);
// Whether the thread ended with rows in target (not stopped, no error).
bool PaymentQueryShown(TDBThread *thread, MemDataSet *target);
// Stops a running query thread and waits for it, so that its target can go.
void StopPaymentQuery(TDBThread *thread);
// Waits, letting events run, while the thread is running.
void WaitPaymentQuery(const std::function<bool()> &running);
