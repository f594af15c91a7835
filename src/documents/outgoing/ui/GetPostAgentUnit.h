#pragma once
// "Укажите контрагентов:": the supplier, the receiver, the reason and the consignee of an
// incoming invoice generated from an outgoing one that is not a transfer. "Зафиксировать
// основание для следующих сеансов" (CheckFixDocReason, kept in the local settings) keeps the
// chosen reason (section "TGetPostAgentForm", key "docreason") for the next time.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class TzvComboEdit;
class TzvRefElement;

class TGetPostAgentForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetPostAgentForm(QWidget *parent = nullptr);
    ~TGetPostAgentForm() override;
    TzvComboEdit *EditKto = nullptr, *EditKomu = nullptr, *EditOsn = nullptr, *EditKomu2 = nullptr;
    TzvRefElement *FKto = nullptr, *FKomu = nullptr, *FOsn = nullptr, *FKomu2 = nullptr;
    QLabel *LabKomu2 = nullptr;
    QCheckBox *CheckFixDocReason = nullptr;
};

// The refusal of a chosen reason, empty when it may be taken: "Необходимо указать основание в
// накладной" without one (unless AllowNoReason), "Нельзя выбирать внутренние перемещения" for a
// transfer reason when ForbidTransferReason.
QString CheckPostAgentReason(qint64 Osn, bool AllowNoReason, bool ForbidTransferReason);
// The dialog; a refused reason shows its warning and the dialog again. False when cancelled.
bool GetPostAgent(qint64 &Kto, qint64 &Komu, qint64 &Osn, bool AllowNoReason, bool ForbidTransferReason,
                  bool DisableConsignee);
// The modal run when set (tests), else exec().
extern std::function<bool(TGetPostAgentForm &)> GetPostAgentRunner;
