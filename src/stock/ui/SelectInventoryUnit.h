#pragma once
// The choice of an inventory sheet ("Выберите инвентарную ведомость"): the list of sheets,
// read in a background query at once and again on "Открыть" (F3) or when the storage field
// changes while a list is shown; "Выбрать" (on the toolbar as well) chooses the highlighted
// sheet, "Создать новую" reports a choice with ID 0 (and the storage of the filter),
// "Удалить" deletes the highlighted sheet (rows and marks with it) and reads the list again;
// "Отмена", Esc and closing choose nothing. The caller reads Chosen, ChosenID and
// ChosenStorage after the dialog ends.
#include "MemDataSet.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class QAction;
class QPushButton;
class TDBThread;
class TInventorySheet;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TSelectInventoryForm : public QDialog
{
    Q_OBJECT
public:
    // sheet: the model that deletes; currentID: the sheet to locate in the list.
    TSelectInventoryForm(TInventorySheet *sheet, qint64 currentID, QWidget *parent = nullptr);
    ~TSelectInventoryForm() override;

    MemDataSet List;
    TzvDBGrid *Grid = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QAction *ActionOpen = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;
    QPushButton *BtnSelect = nullptr, *BtnNew = nullptr, *BtnCancel = nullptr;

    bool Chosen = false;
    qint64 ChosenID = 0;
    // "Создать новую": the storage of the list's filter then (0 when none), for the new sheet.
    qint64 ChosenStorage = 0;

    // Starts the list query (the highlighted sheet is located again when it ends).
    void Open();
    bool IsRunning() const { return !FThread.isNull(); }
    qint64 Storage() const;
    void SetStorage(qint64 id);

    void Select();
    void DeleteCurrent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TInventorySheet *FSheet;
    DataSource *FDS = nullptr;
    TzvRefElement *FStorage = nullptr;
    QPointer<TDBThread> FThread;
    qint64 FLocateID = 0;
    bool FOpenedOnce = false;
    bool listUsable() const;
    qint64 currentID() const;
    void openTerminate(TDBThread *Sender);
};
