#pragma once
// The purchasing windows: the price-list header list (a known form of the main window's
// catalogue and the element's picker) and the header dialog.
void RegisterPurchasingWindows();
// The purchasing subsystem's start-up line.
void RegisterPurchasing();
