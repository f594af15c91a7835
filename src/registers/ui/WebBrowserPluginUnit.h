#pragma once
// The embedded browser window ("TMyWebBrowserForm") as the program knows it: a known form made
// by the plugin vexlager_web, loaded when the first browser window opens (Qt WebEngine is not
// loaded at start-up).
#include <QString>

inline const char *const WebBrowserPluginName = "vexlager_web";

// Registers the window as a known form (the main window's action and the search's browser).
void RegisterWebBrowserPlugin();
