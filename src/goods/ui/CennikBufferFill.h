#pragma once
// How a list of rows fills the price-tag buffer (the windows' side of the buffer's contract):
// when the buffer window does not exist yet the print options are asked for price tags (the
// one/selected choice allowed, DefaultChoice preselected); a choice creates the buffer and
// repaints the windows. When it exists and the caller keeps no choice, the choice is 3 (the
// current or selected rows) without asking. Choice 1 adds every row, 2 the rows whose balance
// column is above 0, 3 the selected rows, skipping prescription goods among them when the
// dialog said so; with choice 3 and nothing selected the current row alone is added. The buffer is shown when hidden and
// the kept choice is forgotten after a run without error; an error is shown as an error alert
// under ErrorHeader and the choice is kept.
#include <QString>
#include <functional>

class DataSet;

struct TCennikFillState
{
    int PrintKartResult = 0;           // 0 not asked, 1 all, 2 with a balance, 3 current/selected
    bool PrintOnlyNotRecepted = false;
};

struct TCennikFillRows
{
    DataSet *Rows = nullptr;           // visited from the first row; the current row is restored
    QString IDField = QStringLiteral("ID");
    QString BalanceField = QStringLiteral("BALANCE_FUTURE");
    QString ReceptedField = QStringLiteral("ISRECEPTED");
    int DefaultChoice = 1;
    bool AnySelected = false;
    std::function<bool(const DataSet &row)> IsSelected;
    QString ErrorHeader = QStringLiteral("Ошибка размещения ценников");
};

// IsIncoming: the IDs are incoming rows (else outgoing rows, replaced by their incoming row).
void FillCennikBuffer(const TCennikFillRows &Rows, TCennikFillState &State, bool IsIncoming);
// The invoices' form: DefaultChoice 1, balance BALANCE_FUTURE, prescription flag ISRECEPTED.
void FillCennikBufferFromInvoice(TCennikFillRows Rows, TCennikFillState &State, bool IsIncoming);
