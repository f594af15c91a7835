#pragma once
// "Выбрать склад:" (TGetRosnStorageForm): the cash window's choice between the workstation's
// current storage and its additional storages.
#include "RosnStorageChoices.h"

#include <QDialog>

class QListWidget;

class TGetRosnStorageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetRosnStorageForm(QWidget *parent = nullptr);

    QListWidget *EditStorages = nullptr;
    // Fills the list from the workstation's settings and selects the first item of ID.
    void Fill(qint64 ID);
    // The first selected item's ID, or Given when nothing is selected.
    qint64 Selected(qint64 Given) const;

private:
    QList<TRosnStorageChoice> FChoices;
};

// Shows the dialog on ID: the chosen storage after "Принять", else ID.
qint64 GetRosnStorage(qint64 ID);
