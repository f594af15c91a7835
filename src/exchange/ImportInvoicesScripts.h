#pragma once
// The script functions of the supplier-file import (category "Peloria"): ImportInvoice and
// AutoSaveInvoices, with the constants MARKS_ARRAY_DELIMITER (CR LF, between the marks of a row)
// and MARKS_ARRAY_INTERNAL_DELIMITER ("<DELIM>", between the parts of one mark). Added to the
// list of function modules once, so every script host made afterwards offers them.
void RegisterImportInvoicesScripts();
