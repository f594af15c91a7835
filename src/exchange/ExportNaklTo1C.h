#pragma once
// The same invoice as a FoxPro table in the layout 1C accounting programs load, with the packet's
// header file beside it (without the additional organisation, reason and storage texts). What
// differs from the packet export: the settings section "TExportNaklTo1CForm" (no format keys, the
// organisation's keys written in any case, "usenumberasfilename"), the table's name ("<number>.dbf"
// with UseNumberAsFilename, else "naklad.dbf") and its 44 fields computed from the rows data:
//   prodcost  = producer price × (1 + rate / 100), 3 decimals, halves to even;
//   wondcost  = final price × 100 / (rate + 100), 4 decimals;
//   nds       = quantity × final price × rate / (rate + 100), 4 decimals;
//   summa     = quantity × final price, 4 decimals;
//   prodcost1 = producer price, 3 decimals, halves to even.
// Amounts are computed as Currency (1/10,000), so a price like 1.0015 rounds as written.
// "storage_nm" is the storage's name: there is no outside cash-desk database to ask for a short one.
#include "ExportInvoiceRows.h"
#include "ExportNaklToPel.h"

class TExportNaklTo1C : public TExportNaklToPel
{
public:
    explicit TExportNaklTo1C(TDM *DM) : TExportNaklToPel(DM, true) {}

    // The 1C table's fields in order: name, type and text width.
    static const std::vector<TPacketField> &OneCFields();

protected:
    QString WriteRowsFile(const QString &Folder, TMyWait &Wait) override;
    QStringList HeaderLines() const override;
};
