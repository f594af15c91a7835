#pragma once
// The shared shell of the two small link windows ("Список оплат к документу", "Список
// оплаченных документов"): on top of the others, size and place kept, Esc closes and frees
// it, a read-only grid over the links list with its two totals. A load asked for while one
// runs is remembered (NeedNewRefresh) and made once more when the running one ends, with the
// fields as they are then.
#include "PaymentLinks.h"
#include "zvFormSaver.h"

#include <QPointer>

class DataSource;
class QAction;
class QLabel;
class TDBThread;
class TzvDBGrid;

class TSeeOplatForm : public TForm
{
    Q_OBJECT
public:
    explicit TSeeOplatForm(QWidget *parent = nullptr);
    ~TSeeOplatForm() override;

    TPaymentLinks Links;
    qint64 CurrID_Org = 0;
    bool NeedNewRefresh = false;
    // Loads started so far.
    int LoadsStarted = 0;

    void Open();
    bool IsRunning() const { return !FThread.isNull(); }
    void ShowSummary();
    // Whether the current row is drawn red and bold.
    virtual bool RowIsForeign() const;

    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabSummaryDoc = nullptr, *LabSummaryPay = nullptr, *LabSummary = nullptr;
    QAction *ActionCancel = nullptr;

protected:
    virtual QString BuildSQL(std::vector<Variant> &params) const = 0;
    virtual QString WaitText() const = 0;
    // The name of the statement's one parameter (the document or the payment).
    virtual QString ParamName() const = 0;
    // Lays out the grid's columns and the totals' captions.
    void InitColumns(const QList<QPair<QString, QString>> &columns, const QString &boldField, const QString &payCaption,
                     const QString &allCaption);

private:
    void openTerminate(TDBThread *Sender);
    QPointer<TDBThread> FThread;
    QLabel *FPayCaption = nullptr, *FAllCaption = nullptr;
    QString FBoldField;
};
