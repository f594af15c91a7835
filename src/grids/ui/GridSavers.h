#pragma once
// Stand-ins of the grid's layout saver and table saver: they keep the switches the grid
// forwards and have their loading and saving steps, but store nothing and add no menu items
// until the layout files and the export dialog are there.
#include <QObject>

class TzvDBGrid;

class TDBGridSaver : public QObject
{
    Q_OBJECT
public:
    explicit TDBGridSaver(QObject *AOwner = nullptr) : QObject(AOwner) {}
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    bool SaveWidthOnly() const { return FSaveWidthOnly; }
    void SetSaveWidthOnly(bool v) { FSaveWidthOnly = v; }
    bool CannotAddColumns() const { return FCannotAddColumns; }
    void SetCannotAddColumns(bool v) { FCannotAddColumns = v; }
    // Restores the saved layout (nothing is saved yet).
    void Loaded() { FLoaded = true; }
    // Saves the layout (nothing to save to yet).
    void Save() {}
    bool IsLoaded() const { return FLoaded; }

private:
    bool FEnabled = true;
    bool FAutoPopup = true;
    bool FSaveWidthOnly = false;
    bool FCannotAddColumns = false;
    bool FLoaded = false;
};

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
