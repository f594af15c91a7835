#pragma once
// The stock operations' start-up: the inventory sheet window as a known form, its script
// module (OpenInventory) and the rights keys of inventory sheets; the distribution, sales-speed
// and invoice distribution windows with their keys and the sales-speed script module.
#include <QtGlobal>

class TInventarForm;

// The stock subsystem's start-up line.
void RegisterStock();
void RegisterStockWindows();
// The script procedure OpenInventory: in form, or in a new window when form is null; ID 0
// lets the user choose or create a sheet. Returns the window used.
TInventarForm *OpenInventory(qint64 ID, TInventarForm *form = nullptr);
