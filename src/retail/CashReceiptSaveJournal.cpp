// The receipt's rows in the reserve journal at the moments the workstation's setting chooses.
#include "CashReceiptSave.h"
#include "CashReceiptRows.h"
#include "CashRegister.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "ReserveJournal.h"
#include "zvShowHintUnit.h"

// Row values come from the cursor passed in, the rest from the receipt, the percents and the
// register, so the caller can walk a clone.
TReserveJournalLine TCashReceiptSave::ReserveJournalLine(const DataSet &Rows) const
{
    auto f = [&](const char *n) { return Rows.FieldByName(QString::fromLatin1(n)); };
    TReserveJournalLine l;
    l.IdStorage = FReceipt.CurrStorage();
    l.DiscountPercInv = FPercents.ActiveNakladNacenka;
    l.Code = f("ID_GOODS")->AsLargeInt();
    l.Amount = f("QUANTITY")->AsLargeInt();
    // A denominator of 0 or null becomes 1, as in the stored document.
    const int dnmr = f("QUANTITY_DNMR")->AsInteger();
    l.AmountDnmr = dnmr == 0 ? 1 : dnmr;
    l.Price = f("PRICE")->AsCurrency();
    l.Name = f("NAME")->AsString();
    // The row's discount percent as the receipt table calculates it.
    if (const Field *d = Rows.FindField(QStringLiteral("DISCOUNTPERCENT")))
        l.DiscountPerc = d->AsFloat();
    else if (const double out = f("PRICE_OUT")->AsCurrency().toDouble(); out != 0)
        l.DiscountPerc = (l.Price.toDouble() / out - 1) * 100;
    l.Card = f("ID_CARDS")->AsLargeInt();
    l.Seria = f("SERIA")->AsString();
    l.IdInoutRows = f("ID")->AsLargeInt();
    l.IsOut = !FRegister.IsVozvrat();
    l.Mark = f("MARKS_BARCODES")->AsString();
    // The SGTIN marks stand in just when the row has no barcode marks.
    if (l.Mark.isEmpty())
        l.Mark = f("MARKS_SGTIN")->AsString();
    l.DiscountWithSummaryInv = FPercents.ActiveNakladNacenkaWithSummary;
    return l;
}

// True means no failure, which includes a closed table and a setting for another mode, where
// nothing is written. The walk ends at the first row that fails.
bool TCashReceiptSave::WriteReserveJournalRows(int Mode)
{
    if (!FReceipt.Table().Active() || GetAppIniFile()->CheckRosnJournal() != Mode)
        return true;
    try {
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        for (c.First(); !c.Eof(); c.Next())
            WriteReserveJournal(ReserveJournalLine(c));
        return true;
    } catch (const Exception &e) {
        const QString header = QStringLiteral("Резервный журнал (") + QString::number(Mode) + QLatin1Char(')');
        // In mode 1 the error goes to the log without a hint; the caller learns of it from the
        // false result.
        if (Mode != 1)
            CreateHintE(e.message(), header, 10);
        FRegister.WriteCashLog(header + QStringLiteral(": ") + e.message());
    }
    return false;
}
