/*
 * Builds small shared widgets for the document windows and keeps their state in step with the
 * document. The builders hand ownership to Qt through the parent they are given, and the later
 * calls find a piece again by pointer or by object name, so the names set here are part of the
 * contract. The barcode editor is the one piece that writes data, either into a text or into a
 * dataset row.
 */
#include "DocFormTools.h"

#include "AdvInfoToolBar.h"
#include "DataSet.h"
#include "BarCodeDialogUnit.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace docform {

QWidget *AddDivInvoicePanel(QWidget *owner, QBoxLayout *layout)
{
    auto *panel = new QWidget(owner);
    panel->setObjectName(QStringLiteral("PanelDivInvoice"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Отделить:"), panel));
    auto *sum = new QLabel(panel);
    sum->setObjectName(QStringLiteral("LabSumDivInvoice"));
    QFont bold = sum->font();
    bold.setBold(true);
    sum->setFont(bold);
    row->addWidget(sum);
    panel->setVisible(false);
    layout->addWidget(panel);
    return panel;
}

void ShowDivInvoice(QWidget *panel, bool visible, const QString &sum)
{
    if (!panel)
        return;
    // The label is looked up by the name AddDivInvoicePanel gave it, so the two strings have to
    // stay equal. Hiding also empties it, which keeps an old sum from showing up later.
    if (auto *l = panel->findChild<QLabel *>(QStringLiteral("LabSumDivInvoice")))
        l->setText(visible ? sum : QString());
    panel->setVisible(visible);
}

void EditBarcode(QWidget *owner, DataSet &rows, QString *text)
{
    TBarCodeDialogForm dialog(owner);
    dialog.EditBAR->setText(text ? *text : rows.FieldByName(QStringLiteral("BarCode"))->AsString());
    if (!dialog.Execute())
        return;
    // A given text takes the result and the row stays untouched. Otherwise the code goes into the
    // current row and is not posted here, so posting is left to the caller.
    if (text) {
        *text = dialog.EditBAR->text();
    } else if (rows.Active() && !rows.IsEmpty()) {
        // A row already being edited or inserted keeps its state and its other unposted values.
        if (rows.State() != dsEdit && rows.State() != dsInsert)
            rows.Edit();
        rows.FieldByName(QStringLiteral("BarCode"))->SetAsString(dialog.EditBAR->text());
    }
}

void AddNewSaveActions(QToolBar *bar, QAction *&actionNew, QAction *&actionSave)
{
    actionNew = bar->addAction(QStringLiteral("Новая"));
    actionNew->setObjectName(QStringLiteral("ActionNew"));
    actionNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    actionSave = bar->addAction(QStringLiteral("Сохранить"));
    actionSave->setObjectName(QStringLiteral("ActionSave"));
    actionSave->setShortcut(QKeySequence(Qt::Key_F3));
}

QWidget *AddAdvBar(QWidget *owner, QBoxLayout *layout, const QString &objectName,
                   std::function<bool(qint64 id, const Variant &value)> &putAdvInfoValue)
{
    auto *bar = new QWidget(owner);
    bar->setObjectName(objectName);
    auto *advLayout = new QHBoxLayout(bar);
    advLayout->setContentsMargins(0, 0, 0, 0);
    advLayout->addStretch();
    layout->addWidget(bar);
    // The lambda holds the bar as a plain pointer, so putAdvInfoValue may be called only while the
    // bar exists.
    putAdvInfoValue = [bar](qint64 id, const Variant &value) {
        SetAdvInfoValue(bar, id, value);
        return true;
    };
    return bar;
}

void ShowChangedColour(QLabel *label, bool opened, bool changed)
{
    if (!label)
        return;
    // Setting a sheet polishes the label again even when it is the same one; a document reports
    // its changes often, mostly without changing the colour.
    const QString sheet = !opened ? QString() : changed ? QStringLiteral("color: red") : QStringLiteral("color: navy");
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

} // namespace docform

// The box gets the dialog as parent but no place in a layout; the caller adds it where it belongs.
QDialogButtonBox *docform::AddAcceptButtons(QDialog *dialog, const QString &cancelCaption)
{
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(cancelCaption, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
