#pragma once
// Pieces shared by the small dialogs: the "Принять"/"Отмена" row, the screen a dialog opens
// on, the timer that keeps a dialog in front, and date edits in the program's date format.
#include "DateTime.h"

#include <QRect>
#include <QString>

class QDateEdit;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace dialogparts {
// The screen of the main window (else the primary screen): its full rectangle.
QRect DialogScreenRect();
// Adds "Принять" (BtnOk, default, accepts) and "Отмена" (BtnCancel, rejects) to the dialog.
QHBoxLayout *AddAcceptCancelRow(QDialog *dialog);
// The same row with the buttons named as given and handed back, connected to nothing (the
// dialog decides what its buttons do).
QHBoxLayout *AddAcceptCancelRow(QDialog *dialog, QPushButton *&Ok, QPushButton *&Cancel, const char *OkName = "BtnOk",
                                const char *CancelName = "BtnCancel");
// Raises and activates the dialog every second while it is visible.
void KeepInFront(QDialog *dialog);
// A date edit in the short date format of the process settings, any date from year 100 on.
QDateEdit *NewDateEdit(QWidget *parent, const QString &objectName);
void SetEditDate(QDateEdit *edit, DateTime value);
DateTime EditDate(const QDateEdit *edit);
// The process short date format as a Qt display format.
QString QtShortDateFormat();
// A label's size for its text: on one line when it fits maxWidth, else wrapped at maxWidth;
// never below minWidth × minHeight. Switches word wrap on when needed.
QSize FitLabel(QLabel *label, int maxWidth, int minWidth, int minHeight);
// Width of a vertical scroll bar.
int ScrollBarWidth();
} // namespace dialogparts
