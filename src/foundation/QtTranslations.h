#pragma once
// Qt's own Russian texts (the file dialogs, the standard buttons, the context menus of the
// edits): the translations of the Qt libraries, installed on the application object before the
// first window is made. Missing translation files leave Qt's English texts.

// Installs "qtbase_ru" from Qt's translations folder; true when it was found and installed.
// Call once, after the application object exists.
bool InstallQtRussianTranslations();
