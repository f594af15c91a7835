/*
 * Declares a marks list window that also acts as the dialog provider for the sending runs. It
 * inherits the list frame and implements IMarkSendDialogs, so a run can ask for its parameters
 * through that interface without knowing the window. The control pointers start as null and are
 * filled by the constructor, after which Filter and the settings methods may use them.
 */
#pragma once
// "Марки в приходных документах": the marks of the incoming invoices with their exchange
// state and last document, over the frame of the marks lists.
#include "MarkSendButtons.h"
#include "MarkSendRun.h"
#include "MarksListForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class DateEdit;
class TzvComboEdit;

class TCheckMarksInStoragesForm : public TMarksListForm, public IMarkSendDialogs
{
    Q_OBJECT
public:
    // Filled by the constructor and read by UpdateActions whenever the button states are
    // refreshed.
    MarkSendButtons SendButtons;
    explicit TCheckMarksInStoragesForm(QWidget *parent = nullptr);

    // The runs' dialogs: the 702 parameters and the reason of withdrawal.
    bool Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable) override;
    bool QueryWithdrawalReason(QString &Code, const QString &Caption) override;

    // Reads the controls at the moment of the call, so later edits do not affect a filter already
    // taken.
    IncomingMarksFilter Filter() const;

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr;
    QLineEdit *EditNumDoc = nullptr, *EditNumDocOrg = nullptr, *EditID_INVOICE = nullptr, *EditID_GOODS = nullptr,
              *EditCODE_GOODS = nullptr, *EditNameGoods = nullptr, *EditSGTIN = nullptr, *EditSSCC = nullptr;
    QComboBox *EditIOStatus = nullptr, *EditSent_type = nullptr, *EditIsMarking = nullptr, *EditMarksGroups = nullptr,
              *EditStatusOutInvoice = nullptr, *EditStatusInTransferInvoice = nullptr;
    ColorBox *EditColorReturnReason = nullptr, *EditColorReturnReason_BG = nullptr, *EditColorTransferReason = nullptr,
             *EditColorTransferReason_BG = nullptr;
    // Each of these boxes enables one status list together with its fix box.
    QCheckBox *CheckFindOutInvoice = nullptr, *CheckFindInTransferInvoice = nullptr;
    // A fix box says whether the saved value of its filter is to be restored.
    QCheckBox *CheckFixMinDate = nullptr, *CheckFixIsMarking = nullptr, *CheckFixIOSTATUS = nullptr, *CheckFixSend_Type = nullptr,
              *CheckFixMarksGroups = nullptr, *CheckFixStatusOutInvoice = nullptr, *CheckFixStatusInTransferInvoice = nullptr;

protected:
    MarksQuery BuildQuery() override;
    MarksListKind Kind() const override { return MarksListKind::Incoming; }
    QString WaitText() const override { return QStringLiteral("Идет сбор данных по маркам в приходных документах"); }
    QString OpenErrorHeader() const override { return QStringLiteral("Ошибка при открытии реестра входящих документов МДЛП"); }
    QString EndErrorHeader() const override { return QStringLiteral("Ошибка вывода марок во входящих документах"); }
    void SetPrintVariables() override;
    void ReadSettings() override;
    // Not virtual: a helper shared by ReadSettings and WriteSettings.
    std::vector<MarksStoredIndex> StoredIndexes() const;
    void WriteSettings() override;
    void Recolour() override;
    void UpdateActions() override;

private:
    void linkBoxesChanged();
};
