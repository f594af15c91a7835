#pragma once
// "Марки в расходных документах (внешние)": the marks of the outgoing invoices to other
// participants (sales, returns to suppliers) with their exchange state and last document.
// The document condition and the identifier rule are the pieces the other outgoing lists
// replace.
#include "MarkSendButtons.h"
#include "MarkSendRun.h"
#include "MarksListRules.h"
#include "MarksListForm.h"

class DateEdit;
class TzvComboEdit;

// What a derived outgoing list changes in the window: its sending buttons and runs, the columns
// it leaves out or adds (after "REGDT_MARKS"), the counterparty picker's filter, the labels'
// hyphen, the colour text and the print group. The derived lists have neither the box of all
// document types nor the sent-type filter nor the scheme change.
struct OutgoingListSpec
{
    const std::vector<MarkSendButtonSpec> *Buttons = nullptr;
    const std::vector<MarkSendAction> *Runs = nullptr;
    QStringList HiddenColumns;
    std::vector<std::pair<const char *, const char *>> ExtraColumns;
    std::vector<std::pair<const char *, const char *>> Titles; // a column's own title
    QString OrgFilter = QStringLiteral("FilterIsInOrgs");
    QString Hyphen = QStringLiteral("- ");
    QString BadOrgsText = QStringLiteral("-неверные типы (или атрибуты) контрагентов");
    QString PrintGroup;
    QStringList PrintFilters; // "VarFilterIsMarking", "VarFilterIOStatus", "FilterMarksGroups" in their order
    QString WaitText;
    OutgoingMarksPieces Query;
    int InitialIsMarking = -1; // the marking filter's item before the remembered one is restored
    bool SSCCDisabled = false; // the SSCC filter takes scanned codes only
};

// The spec of the list of one document kind with its sending buttons and runs.
OutgoingListSpec OutgoingKindSpec(OutgoingMarksKind Kind, const std::vector<MarkSendButtonSpec> &Buttons,
                                  const std::vector<MarkSendAction> &Runs);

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
    TCheckMarksOutExternalForm(QWidget *parent, const QString &caption, const OutgoingListSpec *spec);
    const OutgoingListSpec *Spec = nullptr; // null: the external list itself
    MarksQuery BuildQuery() override;
    virtual OutgoingMarksPieces Pieces() const { return Spec ? Spec->Query : OutgoingMarksPieces{}; }
    MarksListKind Kind() const override { return MarksListKind::Outgoing; }
    QString WaitText() const override
    {
        return Spec && !Spec->WaitText.isEmpty() ? Spec->WaitText : QStringLiteral("Идет сбор данных по маркам в перебросах");
    }
    QString OpenErrorHeader() const override { return QStringLiteral("Ошибка при открытии реестра исходящих документов МДЛП"); }
    QString EndErrorHeader() const override { return QStringLiteral("Ошибка вывода марок в исходящих документах"); }
    void SetPrintVariables() override;
    void ReadSettings() override;
    std::vector<MarksStoredIndex> StoredIndexes() const;
    void WriteSettings() override;
    void SetDisplayFormats() override;
    void Recolour() override;
    void UpdateActions() override;
    bool BadOrgs(const MarksRowValue &row) const override { return Spec ? MarksTransferBadOrgs(row) : MarksBadOrgs(row); }
};
