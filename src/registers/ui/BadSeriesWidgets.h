#pragma once
// Small makers the register windows share: named edit fields, date fields that may stay empty
// (0 = no bound), the two-button row of their dialogs, named actions and radio buttons, and the
// captions of the outside sources the import dialogs offer.
#include <QKeySequence>

class DateEdit;
class QAction;
class QBoxLayout;
class QRadioButton;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QString;
class QWidget;

QLineEdit *MakeNamedEdit(QWidget *Parent, const char *Name, bool ReadOnly = false);
DateEdit *MakeEmptyDate(QWidget *Parent, const char *Name);
// OK (default) and Cancel with the given captions, wired to the dialog's accept and reject.
QDialogButtonBox *MakeDialogButtons(QDialog *Dialog, const QString &Ok, const QString &Cancel);
// An action of the window, named and with its hint (and shortcut).
QAction *MakeNamedAction(QWidget *Owner, const char *Name, const QString &Caption, const QString &Hint,
                         const QKeySequence &Key = {});
// A radio button added to the layout.
QRadioButton *AddNamedRadio(QWidget *Parent, QBoxLayout *Layout, const char *Name, const QString &Text);
// The captions of the import dialogs' outside file, Farmnet and MedZakaz choices.
QString OutsideFileImportCaption();
QString FarmnetImportCaption();
QString MedZakazImportCaption();
