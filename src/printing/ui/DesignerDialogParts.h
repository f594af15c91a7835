#pragma once
// Pieces the layout designer's dialogs share.
#include <QString>

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// A button that ends the dialog with a modal result.
QPushButton *ResultButton(QDialog *dialog, const char *name, const QString &caption, int result);
// A dialog of a caption, a label over a line edit, and the two buttons "Принять" (1) and
// cancelText (2); returns the edit.
QLineEdit *BuildNameDialog(QDialog *dialog, const QString &caption, const QString &label, const QString &cancelText);
