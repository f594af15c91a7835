#pragma once
// The rejected-series windows' start-up line: the goods lists reach the type names, the type
// colours, the type items of their menus, the register of detected series and the synonym
// window through the goods library's port; the registers' windows become known by class name
// and the main window's full stock scan gets its handler.
void RegisterRegistersWindows();
