#pragma once
// The exchange subsystem's start-up line: the import of suppliers' invoices (its window, right
// and the generation's hooks).
void RegisterExchange();
