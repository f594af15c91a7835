// The receipt window as the target of goods passed on from an incoming invoice.
#include "CashUnit.h"

#include "Exceptions.h"

#include <QLineEdit>

// First of three steps, followed by PerebrosAppendRow for the rows and PerebrosFinish. False means
// no receipt is open after NewOpen, and automatic totals are then still on.
bool TCashForm::PerebrosStart(bool, const TPerebrosHeader &Header)
{
    TCashDesk &d = *FDesk;
    d.Receipt().SetStopRestoreCashSession(true);
    d.NewOpen();
    if (!Header.DocReasonAdv.isEmpty()) {
        d.Head().EditAddInfo = Header.DocReasonAdv;
        EditAddInfo->setText(Header.DocReasonAdv);
    }
    if (!Header.InfoPreq.isEmpty()) {
        d.Head().EditInfoPreq = Header.InfoPreq;
        EditInfoPreq->setText(Header.InfoPreq);
    }
    if (!d.Receipt().ReceiptOpen())
        return false;
    d.Receipt().DisableAutoShowSummary();
    return true;
}

void TCashForm::PerebrosAppendRow(const TPerebrosRow &Row)
{
    MemDataSet &t = FDesk->Receipt().Table();
    auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
    // The ids come before SetRecord and the price and NDS after it, so SetRecord cannot overwrite
    // those values from Row.
    auto append = [&](TRational quantity, const TPerebrosMark *mark) {
        t.Append();
        F("ID")->SetAsLargeInt(Row.ID);
        F("ID_CARDS")->SetAsLargeInt(Row.ID_CARDS);
        F("ID_GOODS")->SetAsLargeInt(Row.ID_GOODS);
        FDesk->Rows().SetRecord();
        F("PRICE")->SetAsCurrency(Row.Price);
        FDesk->Rows().SetQuantity(quantity);
        F("NDS")->SetAsInteger(Row.NDS);
        if (mark) {
            F("MARKS_BARCODES")->SetAsString(mark->BARCODE);
            F("MARKS_SGTIN")->SetAsString(mark->SGTIN);
        }
        t.Post();
    };
    if (!Row.Marked) {
        append(Row.Quantity, nullptr);
        return;
    }
    // Marked goods get one row per mark with quantity 1, and Row.Quantity is not used: three marks
    // give three rows, no marks none.
    for (const TPerebrosMark &mark : Row.Marks)
        append(MakeRational(1, 1), &mark);
}

// Pairs with DisableAutoShowSummary in PerebrosStart: the sum is shown once, after the rows are
// in.
void TCashForm::PerebrosFinish()
{
    FDesk->Receipt().EnableAutoShowSummary();
    FDesk->Receipt().ShowSumma();
    RefreshView();
    show();
}
