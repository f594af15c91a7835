#pragma once
// "Марки в расходных документах (внешние)": the marks of the outgoing invoices to other
// participants (sales, returns to suppliers) with their exchange state and last document.
// The document condition and the identifier rule are the pieces the other outgoing lists
// replace.
#include "MarkSendButtons.h"
#include "MarksListForm.h"

class DateEdit;
class TzvComboEdit;

class TCheckMarksOutExternalForm : public TMarksListForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutExternalForm(QWidget *parent = nullptr);

    OutgoingMarksFilter Filter() const;

    QCheckBox *CheckShowAllTypes = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr;
    QLineEdit *EditNumDoc = nullptr, *EditID_INVOICE = nullptr, *EditID_GOODS = nullptr, *EditCODE_GOODS = nullptr,
              *EditNameGoods = nullptr, *EditSGTIN = nullptr, *EditSSCC = nullptr;
    QComboBox *EditIsMarking = nullptr, *EditIOStatus = nullptr, *EditSent_type = nullptr, *EditMarksGroups = nullptr;
    ColorBox *EditColorBadOrgs = nullptr, *EditColorBadOrgsBG = nullptr;
    MarkSendButtons SendButtons;
    QCheckBox *CheckFixMinDate = nullptr, *CheckFixIsMarking = nullptr, *CheckFixIOSTATUS = nullptr, *CheckFixSend_Type = nullptr,
              *CheckFixMarksGroups = nullptr;

protected:
    TCheckMarksOutExternalForm(QWidget *parent, const QString &caption);
    MarksQuery BuildQuery() override;
    virtual OutgoingMarksPieces Pieces() const { return {}; }
    MarksListKind Kind() const override { return MarksListKind::Outgoing; }
    QString WaitText() const override { return QStringLiteral("Идет сбор данных по маркам в перебросах"); }
    QString OpenErrorHeader() const override { return QStringLiteral("Ошибка при открытии реестра исходящих документов МДЛП"); }
    QString EndErrorHeader() const override { return QStringLiteral("Ошибка вывода марок в исходящих документах"); }
    void SetPrintVariables() override;
    void ReadSettings() override;
    std::vector<MarksStoredIndex> StoredIndexes() const;
    void WriteSettings() override;
    void SetDisplayFormats() override;
    void Recolour() override;
    void UpdateActions() override;
};
