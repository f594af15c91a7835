#pragma once
// The goods movement window "Движение товара": every incoming and outgoing row of one goods
// item with running balances per lot, storage and overall (TDvigNNThread), opened empty from
// the main menu or filled by other windows through its capability interfaces.
//
// - Open(ID, IDRow) without a goods item warns "Не указан товар, движение по которому
//   отображается" and does nothing else; the row to show afterwards is ID, else IDRow, else the
//   current row. Receipt and issue rows take their IDs from different generators, so the row is
//   found by kind and ID: the current row's kind, or for an ID a caller gives (an incoming
//   invoice's row, a lot) a receipt row first, then an issue row.
// - Changing the goods, storage or user picker closes the shown movement.
// - Without the right "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS" the user picker holds the current
//   user and is disabled; with UseOnlyCurrentStorage the storage picker holds the workstation's
//   storage and is disabled.
// - The lot edit takes digits only (the lot number reaches the query as a parameter).
// - Settings (section TDvigNNForm): Sort, checkcardlike, checkserialike, checkbarcodelike and,
//   through the shared component keys, CheckFixMindate and EditMinDate (read back only while
//   the check box is on).
#include "DvigNNThread.h"
#include "InterfaceFindRecordUnit.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfaceSeriaUnit.h"
#include "ReportFormUnit.h"

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TzvComboEdit;
class TzvRefElement;

class TDvigNNForm : public TReportForm,
                    public IInterfaceFindRecord,
                    public IInterfaceSeria,
                    public IInterfaceIDCards,
                    public IInterfaceOpen,
                    public IInterfaceIDStorage,
                    public IInterfaceIDGoods
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDvigNNForm(QWidget *parent = nullptr);
    ~TDvigNNForm() override;

    // IInterfaceFindRecord
    bool FindRecord(const QString &FName, const QString &FValue) override;
    // IInterfaceSeria
    void SetSeria(const QString &Value) override;
    QString GetSeria() override;
    // IInterfaceIDCards
    void SetIDCards(qint64 Value) override;
    qint64 GetIDCards() override;
    // IInterfaceOpen
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return IsShown(); }
    bool IsOpening() override { return IsRunning(); }
    // IInterfaceIDStorage
    void SetIDStorage(qint64 Value) override;
    qint64 GetIDStorage() override;
    // IInterfaceIDGoods
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override;

    void SetMinDate(DateTime Value);
    void SetMaxDate(DateTime Value);
    MemDataSet *MainDS() const { return ResultDataSet(); }
    void DoSort();
    void OnSetid();
    void ActionRefreshExecute() { Open(0, 0); }
    void ActionPrintExecute();
    void NNakladClick();
    void N1Click();
    void NJoinOtherClick();

    TzvComboEdit *EditID_GOODS = nullptr, *EditStorage = nullptr, *EditUser = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckCardLike = nullptr, *CheckSeriaLike = nullptr, *CheckBarcodeLike = nullptr,
              *CheckFullDvig = nullptr;
    QLineEdit *EditCard = nullptr, *EditSeria = nullptr, *EditBarCode = nullptr;
    QComboBox *EditSort = nullptr;
    QLabel *LabQuantity1 = nullptr, *LabQuantity2 = nullptr, *LabIn = nullptr, *LabOut = nullptr;
    // Words under the totals when they do not add up to the closing balance.
    QLabel *LabNote = nullptr;
    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr, *NNaklad = nullptr, *N1 = nullptr, *NJoinOther = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("движению товара"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    QString WaitText() const override { return QStringLiteral("Сбор данных.."); }
    bool HasSelection() const override { return false; }
    void DefaultColumns() override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;
    bool LocateShownRow(const Variant &id) override;

private:
    TzvRefElement *element(TzvComboEdit *edit) const;
    qint64 FOpenRowID = 0;
    int FOpenRowPO = -1;   // the kind of FOpenRowID (po: 0 receipt, 1 issue), -1 when a caller gave it
    TRational FQuantityIn, FQuantityOut, FBalance1, FBalance2, FUnshippedIn, FUnshippedOut;
};
