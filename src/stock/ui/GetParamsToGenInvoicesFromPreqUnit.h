#pragma once
// "Укажите параметры генерации накладных:": the storages to ship from (a check list filled by
// the caller, each item's data the storage ID), the buyer, consignee and reason, and the choice
// between direct shipment from each storage and gathering the goods on one storage first
// (its storage, the reasons of the intermediate outgoing and incoming invoices, the supplier of
// the incoming ones, the mark-up or discount of the outgoing ones). CheckControls enables the
// gathering block for the second variant only, and its incoming side only when the outgoing
// reason is a sale (neither a return nor a transfer). The caller validates the values.
#include <QDialog>
#include <QList>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TzvComboEdit;
class TzvRefElement;

class TGetParamsForGenInvoicesFromPreqForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetParamsForGenInvoicesFromPreqForm(QWidget *parent = nullptr);

    QListWidget *ListStorages = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditConsignee = nullptr, *EditReason = nullptr, *EditPrimaryStorage = nullptr,
                 *EditReasonOut = nullptr, *EditREasonIn = nullptr, *EditSupplier = nullptr;
    QDoubleSpinBox *EditPercent = nullptr;
    QCheckBox *CheckCloseInvoices = nullptr, *CheckIncludeMarks = nullptr;
    QRadioButton *RadioBVar1 = nullptr, *RadioBVar2 = nullptr;
    QLabel *LabPrimaryStorage = nullptr, *LabReasonOut = nullptr, *LabReasonIn = nullptr, *LabSupplier = nullptr,
           *LabPercent = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

    // The reference elements behind the fields.
    TzvRefElement *Org() const { return FOrg; }
    TzvRefElement *Consignee() const { return FConsignee; }
    TzvRefElement *Reason() const { return FReason; }
    TzvRefElement *PrimaryStorage() const { return FPrimary; }
    TzvRefElement *ReasonOut() const { return FReasonOut; }
    TzvRefElement *ReasonIn() const { return FReasonIn; }
    TzvRefElement *Supplier() const { return FSupplier; }

    void AddStorage(qint64 id, const QString &name, bool checked = true);
    QList<qint64> CheckedStorages() const;
    void CheckControls();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TzvRefElement *FOrg = nullptr, *FConsignee = nullptr, *FReason = nullptr, *FPrimary = nullptr, *FReasonOut = nullptr,
                  *FReasonIn = nullptr, *FSupplier = nullptr;
};
