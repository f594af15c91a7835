#pragma once
// What the goods subsystem registers at start-up: its books, then the lot picker's window and
// dialog (RegisterLotPicker), the stock lots browser with the goods sets and the price-tag buffer
// (RegisterCardsBrowser), the goods journals, the barcode window and the plan books
// (RegisterPlansBooks).
void RegisterGoods();
// The goods books: their rights keys, the goods list as a known form and as the goods
// element's picker, and the refresh of shown balances that documents post after a save.
void RegisterGoodsBooks();
