#pragma once
// Printing's one start-up line: its logic's registrations (RegisterPrintingServices), then the
// print manager dialog with the system printers and the layout runs' printers and preview.
void RegisterPrinting();
