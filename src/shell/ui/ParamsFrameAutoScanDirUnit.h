/*
 * Declares a page that edits folder rows in its own memory table and saves them itself.
 */
#pragma once
// The settings page "Автоматизация: Сканирование каталогов".
#include "ParamsFrameBase.h"
#include "MemDataSet.h"

#include <memory>

class TParamsFrameAUTOScanDir : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOScanDir(QWidget *Owner);
    ~TParamsFrameAUTOScanDir() override;
    void Save() override;
    // The page keeps ownership; the pointer is valid only while the page lives.
    MemDataSet *CDSAutoScanDir() const { return FTable.get(); }

private:
    std::unique_ptr<MemDataSet> FTable;
};
