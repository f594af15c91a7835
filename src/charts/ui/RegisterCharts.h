#pragma once
// Registers the four chart windows as known forms ("TGraphForm", "THorBarGraphForm",
// "TPieGraphForm", "TLineGraphForm"); callers create them by name and use IInterfaceGraph.
void RegisterCharts();
