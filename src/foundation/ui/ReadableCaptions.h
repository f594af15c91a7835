#pragma once
// Captions as a person reads them. Many windows keep their captions as first written, with a
// leading "-" that marked a filter's sub-item ("- склад", "-ИНН") or "->" for "over to"
// ("->Расход"). The program shows them without the mark: an application event filter tidies the
// text of a label, a button (and the action behind a tool button) and a group box's title when
// the widget is first polished and each time it is shown. "- склад" reads "склад", "->Расход"
// reads "→ Расход"; a label that shows a value ("-", "-5,00") keeps it, and so does any text
// whose dash is followed by a digit or another dash.
#include <QString>

class QWidget;

// The caption without its leading mark; any other text as it is.
QString ReadableCaption(const QString &text);
// Applies ReadableCaption to the widget's own caption; true when it changed.
bool TidyCaption(QWidget *w);
// Installs the filter once for the application.
void InstallReadableCaptions();
