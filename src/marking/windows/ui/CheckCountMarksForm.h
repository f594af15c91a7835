#pragma once
// The frame of the two mark-count checks over the frame of the marks lists: the tool bar
// ("Открыть", "Печать", "Накладная") with the record counter, the pages "Данные", "Общие" and
// "Цвета", the popup menu ("Накладная" and the four selection items), the filters both windows
// share and their remembered values. The marks lists' log, scanner and MDLP commands are not
// part of these windows. The statement comes from BuildCheckCountMarksQuery.
#include "CheckCountMarksQuery.h"
#include "MarksListForm.h"

class TCheckCountMarksForm : public TMarksListForm
{
    Q_OBJECT
public:
    CheckCountMarksFilter Filter() const;

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr;
    QLineEdit *EditDocNum = nullptr, *EditDocNumOrg = nullptr, *EditID_INVOICE = nullptr;
    QComboBox *EditIsMarking = nullptr, *EditMarksCount = nullptr;
    QCheckBox *CheckFixMinDataPrih = nullptr, *CheckFixIsMarking = nullptr, *CheckFixMarksCount = nullptr;
    ColorBox *EditColorReturnReason = nullptr, *EditColorReturnReason_BG = nullptr, *EditColorTransferReason = nullptr,
             *EditColorTransferReason_BG = nullptr;

protected:
    // outgoing: the buyer's labels, pickers and number field.
    TCheckCountMarksForm(QWidget *parent, const QString &caption, bool outgoing);
    // The derived window's columns, then the pickers bound and the settings restored.
    void FinishCountCreate(const char *const (*columns)[2], int count);
    virtual void FillFilter(CheckCountMarksFilter &) const {}

    MarksQuery BuildQuery() override;
    MarksListKind Kind() const override { return FOutgoing ? MarksListKind::Outgoing : MarksListKind::Incoming; }
    void SetPrintVariables() override;
    void ReadSettings() override;
    void WriteSettings() override;
    void Recolour() override;

private:
    std::vector<MarksStoredIndex> storedIndexes() const;
    bool FOutgoing;
};

// The columns of the two windows, (field, title).
extern const char *const CheckCountInColumns[23][2];
using CheckCountOutColumnTable = const char *[22][2];
const CheckCountOutColumnTable &CheckCountOutColumns();
