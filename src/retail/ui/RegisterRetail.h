#pragma once
// The retail subsystem's start-up line: the cash desk window, its rights keys, script modules
// and main-window action.
void RegisterRetail();
// The five rule books of the cash desk: their windows and their rights keys.
void RegisterDiscountBooks();
// The notification book with its prompt, and the related-goods book.
void RegisterCashMessages();
