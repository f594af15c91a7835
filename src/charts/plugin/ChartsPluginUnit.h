#pragma once
// The chart windows ("TGraphForm", "THorBarGraphForm", "TPieGraphForm", "TLineGraphForm") as the
// program knows them: known forms made by the plugin vexlager_charts, loaded when the first chart
// window opens (Qt Charts is not loaded at start-up). Callers create them by name and use
// IInterfaceGraph, as with RegisterChartsWindows(), which registers the same windows linked in.
inline const char *const ChartsPluginName = "vexlager_charts";

void RegisterCharts();
