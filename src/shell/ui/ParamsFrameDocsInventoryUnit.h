#pragma once
// The settings page "Документы: Инвентаризация": the counting sound of this workstation, the
// barcode search of the inventory sheet and the reasons of the invoices it generates.
#include "ParamsFrameDocsBase.h"

class QRadioButton;

class TParamsFrameDocsInventory : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInventory(QWidget *Owner);
    // "тест звука": the chosen sound. The speaker plays the platform beep (its frequency and
    // length cannot be set here; they stay stored for the inventory window); Windows message
    // sounds are refused with a warning; "Не определено" plays nothing.
    void TestSound();

private:
    QRadioButton *FSpeaker = nullptr;
    QRadioButton *FWindows = nullptr;
    QRadioButton *FNone = nullptr;
};
