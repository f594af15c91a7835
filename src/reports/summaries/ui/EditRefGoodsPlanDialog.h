#pragma once
// The dialog both per-goods plan editors share: the start (moved to the first of its month when
// picked), the number of months and the counterparty of one plan header (GoodsPlanHeader).
//
// - Writing ID loads that header (cleared fields when it is 0 or no longer stored); after OK, ID is
//   the saved header's. A failed check keeps the dialog open with the values entered; a database
//   error during the save is shown as an error alert and keeps it open too.
// - The months come back from the key "months" of the section named after the class, written
//   when the dialog is destroyed whatever its result.
// - OrgID presets the counterparty (the statements pass their buyer or supplier).
#include "GoodsPlanHeader.h"

#include <QDialog>
#include <memory>

class DateEdit;
class QPushButton;
class QSpinBox;
class TzvComboEdit;
class TzvRefElement;

class TEditRefGoodsPlanForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID READ ID WRITE SetID)
    Q_PROPERTY(qint64 OrgID READ OrgID WRITE SetOrgID)
public:
    ~TEditRefGoodsPlanForm() override;

    qint64 ID() const;
    void SetID(qint64 Value);
    qint64 OrgID() const;
    void SetOrgID(qint64 Value);
    // Sets the start to the first day of its month, or of today's month.
    void SetMonthStart(bool Today);
    void BtnOkClick();
    void EditDateStartAcceptDate();
    GoodsPlanHeader &Header() { return *FHeader; }

    DateEdit *EditDateStart = nullptr;
    QSpinBox *EditMonthsCount = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

protected:
    TEditRefGoodsPlanForm(QWidget *parent, TGoodsPlanKind Kind);
    // The creation steps after the subclass has set its name; subclasses call it last.
    void FormCreate();

private:
    QString section() const;
    void showHeader();
    std::unique_ptr<GoodsPlanHeader> FHeader;
    TzvRefElement *FOrg = nullptr;
    bool FCreated = false;
};
