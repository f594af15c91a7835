#pragma once
// Small makers the rejected-series windows share: named edit fields, date fields that may stay
// empty (0 = no bound), and the two-button row of their dialogs.
class DateEdit;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QString;
class QWidget;

QLineEdit *MakeNamedEdit(QWidget *Parent, const char *Name, bool ReadOnly = false);
DateEdit *MakeEmptyDate(QWidget *Parent, const char *Name);
// OK (default) and Cancel with the given captions, wired to the dialog's accept and reject.
QDialogButtonBox *MakeDialogButtons(QDialog *Dialog, const QString &Ok, const QString &Cancel);
