#pragma once
// Registration of the outside names of the import dataset in our reference books, without
// dialogs: each unmatched row's producer, goods and certifying bodies are looked up through the
// registration of outside names (TxpRegister with NoDialog, which asks the books' FIND_ID_
// procedures), every value bound. NRegAllWithoutDialogClick fills the codes found and skips (counts) the rest;
// NNewCodesClick also creates what is found nowhere: a country and a producer, goods (the name
// without the form, the row's VAT rate), certifying bodies. Each created record is committed at
// once; an error stops the run, what was created keeps its codes, and a second run creates only
// what is still missing.
class TImportInvoice;

void NRegAllWithoutDialogClick(TImportInvoice &imp);
void NNewCodesClick(TImportInvoice &imp);
