#pragma once
// Registers the four chart windows, linked in, as known forms ("TGraphForm", "THorBarGraphForm",
// "TPieGraphForm", "TLineGraphForm"); callers create them by name and use IInterfaceGraph.
void RegisterChartsWindows();
