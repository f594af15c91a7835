#pragma once
// The grid's layout saver, and a stand-in of the table saver: it keeps the switches the grid
// forwards and has its loading step, but adds no menu item until the export dialog is there.
#include "zvdbGridSaver.h"

#include <QObject>

class TzvDBGrid;

class TDBTableSaver : public QObject
{
    Q_OBJECT
public:
    explicit TDBTableSaver(QObject *AOwner = nullptr) : QObject(AOwner) {}
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    void Loaded() { FLoaded = true; }
    bool IsLoaded() const { return FLoaded; }

private:
    bool FAutoPopup = true;
    bool FLoaded = false;
};
