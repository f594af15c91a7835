#pragma once
// Registration of the outside names of the import dataset in our reference books, through the
// registration of outside names (TxpRegister: the books' FIND_ID_ procedures, then, unless the
// import runs without dialogs, the code search dialog), one registration object per command and
// every value bound.
//
// The analysis passes walk the rows not yet matched (a code and our name both filled): rgOk
// fills the code, rgPass skips the row and counts it, any other answer stops the pass at once
// (FStopped, no completion alert; the codes set so far stay). The goods pass first looks the full
// key up silently and, failing that, the name alone (producer and country cleared), with the
// dialog; a row without producer name is skipped without a dialog. The passes end with the alert
// "Регистрация …" headed "Регистрация", with " (пропущено N позиций) " when rows were skipped.
// NRegAllClick runs producers, goods, then both body passes while none is stopped;
// NRegAllWithoutDialogClick does the same with FNoDialog on (restored also after an error).
// NNewCodesClick also creates what is found nowhere: a country and a producer, goods (the name
// without the form, the row's VAT rate), certifying bodies, each committed at once; a second run
// creates only what is still missing.
//
// ActionRegArticlesExecute matches rows by our goods' article. BtnChangeNamesClick (after the
// confirmation) writes the outside goods and producer names into our books in one transaction,
// committed also when the walk fails on the way (each row's rename is complete in itself);
// countries are not renamed. NAddBarcodeClick and N7Click keep the producers' barcode register;
// their checks are alerts, not exceptions; moving a registered barcode to other goods deletes the
// old row and inserts the new one as one unit of work.
class TImportInvoice;

void NRegProducerClick(TImportInvoice &imp);
void NRegTovarClick(TImportInvoice &imp);
void NRegSertifClick(TImportInvoice &imp);
void NRegAllClick(TImportInvoice &imp);
void NRegAllWithoutDialogClick(TImportInvoice &imp);
void NNewCodesClick(TImportInvoice &imp);
void ActionRegArticlesExecute(TImportInvoice &imp);
// False when the confirmation was refused or the table is closed.
bool BtnChangeNamesClick(TImportInvoice &imp);
// Gtin: the item "Сохранить GTIN …" (the 13 characters from the GTIN's second), else the barcode.
void NAddBarcodeClick(TImportInvoice &imp, bool Gtin);
void N7Click(TImportInvoice &imp);
