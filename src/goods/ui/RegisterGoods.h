#pragma once
// What the goods subsystem registers at start-up: its rights keys, the goods list as a known
// form and as the goods element's picker, and the refresh of shown balances that documents
// post after a save.
void RegisterGoods();
