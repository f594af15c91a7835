#pragma once
// The inventory sheet window "Инвентарная ведомость": an MDI child over a TInventorySheet,
// freed when closed. The toolbar's "Открыть" (right "OPER:INVENTAR") chooses or creates a
// sheet; page "Общие" (shown first) holds the status box, page "Данные" the read-only grid of
// the sheet's rows. The window opens the sheet it showed when a window of this class was
// last closed (local settings, section "TInventarForm", key "ID") and writes it back when it
// goes.
//
// LoadInventory(ID) opens a sheet: 0 runs the selection, a choice of "Создать новую" the
// creation dialog (right "OPER:INVENTAR:NEW"); loading runs under the wait window
// "Открытие инвентарной ведомости" with the grid detached.
#include "InventorySheet.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class QAction;
class QComboBox;
class QDialog;
class QTabWidget;
class TzvDBGrid;

class TInventarForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInventarForm(QWidget *parent = nullptr);
    ~TInventarForm() override;

    // How the window runs its dialogs (modal); tests answer them in place. Returns the
    // dialog's result.
    static std::function<int(QDialog *)> &ExecDialog();

    TInventorySheet &Sheet() { return *FSheet; }
    qint64 ID() const { return FSheet->ID(); }
    qint64 ID_Storage() { return FSheet->ID_Storage(); }
    bool CheckStatus(bool ShowWarning) { return FSheet->CheckStatus(ShowWarning); }

    void LoadInventory(qint64 ID);
    // Runs the selection dialog; true when a sheet (or, with ID 0, a new one) was chosen.
    bool SelectInventory(qint64 &ID);
    // The status box's choice (by the user or a test).
    void StatusBoxChosen(int item);

    QAction *ActionOpen = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabGeneral = nullptr, *TabData = nullptr;
    QComboBox *ComboStatus = nullptr;
    TzvDBGrid *Grid = nullptr;

private:
    std::unique_ptr<TInventorySheet> FSheet;
    DataSource *FDS = nullptr;
    QString FDefaultCaption;
    bool createSheet(qint64 &ID);
    void load(qint64 ID);
    void showStatus(int item);
};
