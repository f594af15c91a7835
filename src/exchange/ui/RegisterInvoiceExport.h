#pragma once
// The invoice exports' part of the exchange windows' start-up: the exchange hooks, the sibling
// synchronisation dialog, the main window's actions "Синхронизация с торг. программой" and
// "Создать обновления для всех организаций", and the script module.
void RegisterInvoiceExport();
