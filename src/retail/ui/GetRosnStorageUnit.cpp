/*
 * Lets the user choose the storage for a retail receipt and returns its ID. Fill loads the choices
 * into FChoices and adds one row for each in the same order, so a row number is also an index into
 * FChoices; Selected relies on this to get from the row back to the ID. When nothing is chosen,
 * the ID passed in comes back unchanged.
 */
#include "GetRosnStorageUnit.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TGetRosnStorageForm::TGetRosnStorageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetRosnStorageForm"));
    setWindowTitle(QStringLiteral("Выбрать склад:"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите текущий склад для чека розницы:"), this));
    EditStorages = new QListWidget(this);
    EditStorages->setObjectName(QStringLiteral("EditStorages"));
    layout->addWidget(EditStorages);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click presses the button, so it takes the same way to accept as "Принять".
    connect(EditStorages, &QListWidget::itemDoubleClicked, ok, &QPushButton::click);
    layout->addWidget(buttons);
}

void TGetRosnStorageForm::Fill(qint64 ID)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EditStorages->setUpdatesEnabled(false);
    EditStorages->clear();
    try {
        TAppIniFile *app = GetAppIniFile();
        // Without settings the choices are built from storage 0 and an empty list of additional
        // ones.
        FChoices = RosnStorageChoices(app ? app->CurrentStorage() : 0, app ? app->AdvStorages() : QString());
        for (const TRosnStorageChoice &c : FChoices)
            EditStorages->addItem(c.Name);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы выбора складов"));
    }
    // An Exception has been caught above, so repainting and the cursor are restored after a failed
    // load too.
    EditStorages->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    const int i = RosnStorageIndex(FChoices, ID);
    // A negative index means that ID is not among the choices; no row is selected then, and
    // accepting without a choice returns ID itself.
    if (i >= 0)
        EditStorages->setCurrentRow(i);
    EditStorages->setFocus();
}

qint64 TGetRosnStorageForm::Selected(qint64 Given) const
{
    const QList<QListWidgetItem *> items = EditStorages->selectedItems();
    if (items.isEmpty())
        return Given;
    const int i = EditStorages->row(items.first());
    // The bounds are checked against FChoices, not the widget, because that is the list being
    // indexed.
    return i >= 0 && i < FChoices.size() ? FChoices.at(i).ID : Given;
}

qint64 GetRosnStorage(qint64 ID)
{
    TGetRosnStorageForm f(QApplication::activeWindow());
    f.Fill(ID);
    if (f.exec() != QDialog::Accepted)
        return ID;
    return f.Selected(ID);
}
