#pragma once
// Pieces the incoming and outgoing invoice windows build the same way: the New and Save actions
// of the tool bar, the bar of the additional header fields, and the colour of the user label
// that shows whether the open document is changed.
#include "Variant.h"

#include <QString>
#include <functional>

class DataSet;
class QAction;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QToolBar;
class QWidget;

namespace docform {

// "Новая" (Ctrl+F3, ActionNew) and "Сохранить" (F3, ActionSave) on the bar; the window connects them.
void AddNewSaveActions(QToolBar *bar, QAction *&actionNew, QAction *&actionSave);
// The empty bar of the additional fields (its editors come with the document's reason), added to
// the layout; the document's PutAdvInfoValue puts a loaded value into its editor.
QWidget *AddAdvBar(QWidget *owner, QBoxLayout *layout, const QString &objectName,
                   std::function<bool(qint64 id, const Variant &value)> &putAdvInfoValue);
// No colour without an open document, red when it is changed, navy when not.
void ShowChangedColour(QLabel *label, bool opened, bool changed);

// The "Отделить:" panel of the totals line (PanelDivInvoice with the bold LabSumDivInvoice),
// hidden until a row is marked for splitting off; ShowDivInvoice shows the sum or hides it.
QWidget *AddDivInvoicePanel(QWidget *owner, QBoxLayout *layout);
void ShowDivInvoice(QWidget *panel, bool visible, const QString &sum);

// The barcode editor "Редактор штрих-кода" (TBarCodeDialogForm) on a text: that of a cell
// editor when Text is given, else the current row's BarCode. On OK the edited code goes back
// (the row put into edit state when needed); Cancel keeps it.
void EditBarcode(QWidget *owner, DataSet &rows, QString *text);

// "Принять" (BtnOk) and the cancel button (BtnCancel) with that caption, wired to the dialog.
QDialogButtonBox *AddAcceptButtons(QDialog *dialog, const QString &cancelCaption);

} // namespace docform
