#pragma once
// The documents' start-up line: the incoming invoice window and its rights, the incoming
// invoices' register, then the outgoing invoice window and its rights. Neither folder's library
// links the other, so this file is built into a small library that only the program links.
void RegisterDocuments();
