#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Периферия": the fiscal-register script and
// its device, passwords, departments by VAT rate, tax types, the scripts after a save and after
// a row is chosen, and the routing of goods groups to register departments and devices.
//
// The routing grid edits local [CashDevices] CashCheckDeviceGroupN … CashTaxTypeGroupN: rows
// whose group list is blank are dropped, the others written as rules 0, 1, … and the key after
// the last rule removed, which ends the list (keys of a longer former list stay, uncounted).
// Check refuses a department or device cell that is not a whole number before anything of any
// page is written, so a list is never saved by halves.
#include "ParamsFrameBase.h"

#include <memory>

class MemDataSet;

class TParamsFrameDocsInvoicesCashHardware : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashHardware(QWidget *Owner);
    ~TParamsFrameDocsInvoicesCashHardware() override;
    void Check() override;
    MemDataSet *CashFromGroups() const { return FGroups.get(); }

private:
    std::unique_ptr<MemDataSet> FGroups;
    void loadGroups();
    void saveGroups();
};
