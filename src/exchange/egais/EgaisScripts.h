#pragma once
// The script functions of the EGAIS unit (module class Tcallmethodclass, category "Peloria"):
// ImportEgaisDocuments and ExportEGAISInvoiceConfirm. Added to the list of function modules
// once, so every script host made afterwards offers both.
void RegisterEgaisScripts();

// Installs the EGAIS calls of the cash desk and the invoice windows (EgaisHooks.h) over the data
// module and the module's address of the local settings: the cheque, the write-off act, the
// return or shipment waybill and the (empty) barcode fixing act. The window hook is the window
// library's.
void InstallEgaisHooks();
