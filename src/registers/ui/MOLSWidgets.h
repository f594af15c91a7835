#pragma once
// Small pieces the monitoring windows and dialogs share: a read-only grid with its columns, a
// row of buttons, and work under the wait cursor.
#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class DataSource;
class QBoxLayout;
class QPushButton;
class QWidget;
class TzvDBGrid;

using TMolsColumns = std::vector<std::pair<const char *, const char *>>;
// A read-only grid named "Grid" over a new data source (returned in ds), the first column
// FirstWidth wide, the others Width.
TzvDBGrid *MolsGrid(QWidget *parent, const TMolsColumns &cols, int FirstWidth, int Width, DataSource **ds);
// Buttons (object name, caption) added to the layout; none is a default button.
QList<QPushButton *> MolsButtonRow(QWidget *parent, QBoxLayout *into, const std::vector<std::pair<const char *, QString>> &buttons);
// Runs fn under the wait cursor (restored also when fn raises).
void MolsWithWaitCursor(const std::function<void()> &fn);
