#pragma once
// The bottom of the exchange dialogs: the controls' layout above an OK button (named "BtnOK",
// caption okText) and "Отмена" ("BtnCancel"). OK runs beforeAccept (when given) and accepts the
// dialog; an exception from it leaves the dialog open and passes on.
#include <QString>

#include <functional>

class QDialog;
class QLayout;

void FinishExchangeDialog(QDialog *dialog, QLayout *controls, const QString &okText, std::function<void()> beforeAccept = {});
