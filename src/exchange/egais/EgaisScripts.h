#pragma once
// The script functions of the EGAIS unit (module class Tcallmethodclass, category "Peloria"):
// ImportEgaisDocuments and ExportEGAISInvoiceConfirm. Added to the list of function modules
// once, so every script host made afterwards offers both.
void RegisterEgaisScripts();
