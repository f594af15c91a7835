// A receipt or a return for an amount alone: the amount is printed on the register as one row
// and nothing is stored; the one-row receipt is then cancelled (the cashier's log records it) and
// an empty receipt opened. A receipt already partly printed is never cancelled for it: the
// register holds a sale of it that would be lost.
#include "CashRegister.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "CashDeskPrivate.h"
#include "Exceptions.h"
#include "Field.h"
#include "zvShowHintUnit.h"

using namespace cashdesk;

namespace {

const TSaleModeKind kPayActions[] = {smNal, smBeznal, smKredit, smSert};

// The dialog until it is accepted with an amount and a section, or cancelled.
bool AskEntry(const std::function<bool(TCashRegister::TSumWithoutGoods &)> &ask, TCashRegister::TSumWithoutGoods &e)
{
    for (;;) {
        if (!ask || !ask(e))
            return false;
        if (e.Sum.isZero()) {
            CreateHintW(QStringLiteral("Нельзя пробить нулевую сумму"), QString(), 10);
            continue;
        }
        if (e.Section == 0) {
            CreateHintW(QStringLiteral("Необходимо указать отдел"), QString(), 10);
            continue;
        }
        return true;
    }
}

} // namespace

void TCashRegister::ActionSummaWithoutTovarExecute() { sumWithoutGoods(false); }

void TCashRegister::ActionVozvratWithoutTovarExecute() { sumWithoutGoods(true); }

void TCashRegister::sumWithoutGoods(bool Return)
{
    TSumWithoutGoods e;
    if (PartlyPrinted()) {
        CreateHintW(PartlyPrintedText());
        return;
    }
    if (AskEntry(AskSumWithoutGoods, e))
        PrintSumWithoutGoods(e, Return);
}

void TCashRegister::PrintSumWithoutGoods(const TSumWithoutGoods &Entry, bool Return)
{
    if (PartlyPrinted()) {
        CreateHintW(PartlyPrintedText());
        return;
    }
    if (!(Entry.Sum > Currency()))
        return;
    TAppIniFile *app = GetAppIniFile();
    const int taxType = Entry.TaxTypeNum == 1 ? (app ? app->CashTaxTypeDefault() : 0)
                        : Entry.TaxTypeNum == 2 ? (app ? app->CashTaxTypeAdv() : 0)
                                                 : 0;
    FSteps.ActionCancelExecute();
    auto pay = [&] {
        if (Entry.CheckType >= 1 && Entry.CheckType <= 3)
            FSaleModes.ActionDiskontExecute(kPayActions[Entry.CheckType]);
    };
    auto client = [&] {
        FHead.ClientID = Entry.Agent;
        FHead.EditAgentText = Entry.Agent == 0 ? QString()
                                         : DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"),
                                                            {Variant(Entry.Agent)})
                                               .toString();
    };
    if (Return) {
        client();
        pay();
    } else {
        pay();
        client();
    }
    QString name = Entry.GoodsName.trimmed();
    if (name.isEmpty() && app)
        name = app->KKMNullCheckName().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("товары");
    while (!FReceipt.Table().IsEmpty()) {
        FReceipt.Table().First();
        FReceipt.Table().Delete();
    }
    FReceipt.Table().Append();
    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    f("ID")->SetAsLargeInt(0);
    f("CODE")->SetAsString(QStringLiteral("---"));
    f("NAME")->SetAsString(name);
    PutRational(FReceipt.Table(), QStringLiteral("QUANTITY"), RationalInit(1));
    f("PRICE")->SetAsCurrency(Entry.Sum);
    f("SECTION")->SetAsInteger(Entry.Section);
    if (taxType != 0)
        f("TAXTYPE")->SetAsInteger(taxType);
    FReceipt.Table().Post();
    if (Return)
        FIsVozvrat = true;
    try {
        PrintCash();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString(), 10);
    }
    FIsVozvrat = false;
    // Whatever the register did, the one-row receipt is recorded as cancelled and emptied.
    FPrintedPasses.clear();
    FSteps.ActionCancelExecute();
}
