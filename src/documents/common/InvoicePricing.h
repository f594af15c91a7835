#pragma once
// Pricing of an invoice's rows in memory: one engine for the incoming invoice (which sets the
// sale price PRICE_OUT) and the outgoing invoice (which sets its selling price PRICE). The two
// differ only in what TInvoicePricingProfile holds: the target field, the base of each CenaIndex,
// whether row rounding rounds to hundredths first, the storage whose fixed prices apply, the
// maximum-discount limit and the partial-discount skip of the outgoing invoice, and how a row
// is refilled after its price changed.
//
// Every run walks the rows, honours the document's selection where the rule says so (with rows
// selected only those change; the purchase-price, register-price and fixed mark-up runs treat
// every row), and on every exit, an exception included, restores the dataset's controls, the
// calculated-field counter and the automatic totals, then shows the totals once. Nothing is
// written to the database: the document's own save stores the rows. A database error ends a
// run where it occurs and leaves the rows priced so far.
//
// Rounding: "row rounding" is GetRoundingMoney with the row's variant and up flag (the vital-drug
// pair for a row with ISLIVENEED) and, with the database setting CheckDivnRound, the divisor
// GOODS_DNMR; the incoming profile rounds to hundredths (zvRoundTo, default mode) first.
// Percent arithmetic runs in double and lands in Currency; prices are never negative here
// except where a base is.
#include "Currency.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DataSet;
class Field;
class TDM;
class TMyWait;
namespace uib { class TUIBPreparedQ; }

// The pricing choices an invoice keeps while its document is open.
struct TInvoicePricingState
{
    int ActiveRounding = -1, ActiveRoundingIsLiveneed = -1;
    bool ActiveRoundingUp = false, ActiveRoundingUpIsLiveneed = false;
    bool activepartialdiscount = false;
    qint64 ActiveNacGroup = 0;
    double ActiveInvoicePercent = 0;
    bool NacAltGrChecked = false;
    bool NacFromFDSCChecked = false;   // outgoing only
};

// The mark-up dialog's parameters (TNaklNacForm.GetParams).
struct TNaklNacParams
{
    double Nacen = 0;
    bool Partial = false;
    int ForNotBlankAltGr = 0;   // 0 none, 1 skip, 2 own rules, 3 own rules (variant 2)
    bool ForNullCens = false;
    bool CheckMaxCenaIsLiveneed = false;
    bool CheckMaxCena = false;
    qint64 NacGroup = 0;
    int CenaIndex = 0;          // 0 from the row's price, 1 from the purchase price, 2 by the rules
    bool RovnUpIsLiveneed = false;
    int RovnIsLiveneed = -1;
    bool RovnUp = false;
    int Rovn = -1;
};

struct TInvoicePricingProfile
{
    bool IsOutput = false;
    QString Target;             // PRICE_OUT (incoming) or PRICE (outgoing)
    bool HundredthsFirst = true;
    // The document's refill of the current row after its price changed (SetRecordF / SetRecord).
    std::function<void()> Refill;

    static TInvoicePricingProfile Incoming(std::function<void()> refill);
    static TInvoicePricingProfile Outgoing(std::function<void()> refill);
};

// What the engine reads and drives of its document.
struct TInvoicePricingHost
{
    TDM *DM = nullptr;
    DataSet *Rows = nullptr;
    TInvoicePricingState *State = nullptr;
    const QSet<qint64> *SelectedRows = nullptr;   // by IDPRIMARY
    qint64 Storage = 0, Org = 0, DocReason = 0, Contract = 0;
    qint16 IsWHSStorage = 0, FirstNacenType = 0, FirstPercentFormulaGNVLS = 0;
    int *CalcFieldsDisabled = nullptr;
    std::function<bool()> AutoShowSumma;
    std::function<void(bool)> SetAutoShowSumma;
    std::function<void()> ShowSummary;
    std::function<void()> MarkChanged;
    // The current row's sums after one of its prices changed (SetRecordSummary).
    std::function<void()> RecalcRow;
};

// The host over the members both invoice documents share; the document adds its own
// first-markup fields, change mark and refill.
template <class TDoc>
TInvoicePricingHost InvoicePricingHostOf(TDoc &d)
{
    TInvoicePricingHost host;
    host.DM = d.DM();
    host.Rows = &d.TaThis;
    host.State = &d;
    host.SelectedRows = &d.SelectedRows;
    host.Storage = d.IDStorage;
    host.Org = d.IDOrg;
    host.DocReason = d.IDDocReason;
    host.Contract = d.FID_CONTRACTS;
    host.IsWHSStorage = d.FIsWHSStorage;
    host.CalcFieldsDisabled = &d.CalcFieldsDisabled;
    host.AutoShowSumma = [&d] { return d.AutoShowSumma(); };
    host.SetAutoShowSumma = [&d](bool v) { d.SetAutoShowSumma(v); };
    host.ShowSummary = [&d] { d.ShowSummary(); };
    host.RecalcRow = [&d] { d.SetRecordSummary(); };
    return host;
}

class TPrices;

class TInvoicePricing
{
public:
    TInvoicePricing(TInvoicePricingProfile profile, TInvoicePricingHost host);
    ~TInvoicePricing();
    TInvoicePricing(TInvoicePricing &&) noexcept;

    const TInvoicePricingProfile &Profile() const { return FProfile; }

    // Row rounding of P for the current row.
    Currency RowRounding(Currency P);
    // The dialog's answer into the document's state: the rounding fields, the partial flag, the
    // group and ActiveInvoicePercent (Nacen for CenaIndex 0, else 0).
    void ApplyParams(const TNaklNacParams &p);
    // The state as SetParams shows it (CenaIndex -1: the remembered base).
    TNaklNacParams ParamsFromState() const;

    // The standard mark-up (after the dialog's OK; calls ApplyParams): the number of rows priced.
    int StdNac(const TNaklNacParams &p);
    // Fixed prices and group percents (variant 0 or 1); every row passing the selection.
    int NacAltGr(int variant, TMyWait *wait = nullptr);

    // Incoming: the purchase price (PRICE, producer false) or the producer's price (PRICE_FIRST)
    // back from the sale price at Percent, rounded to Digits decimals; every row.
    int ZakupNac(double Percent, int Digits, bool Producer);
    // Incoming: PRICE_FIRST := the first of PRICE_REGISTRY, PRICE_RP above 0, else 0; every row.
    int SetReestrCens();

    // Outgoing: the reason's fixed mark-ups and discounts; -1 when the reason has none (warning
    // shown), else the number of rows changed (information alert shown).
    int NacFromFDSC();
    // Outgoing: the agreed price of the contract's (or counterparty's) goods list; -1 when
    // the document has neither (warning shown), else the number of rows priced.
    int NacFromSpec();

    // A pricing script by its configured name: false when the name is refused, the script is
    // missing or does not compile (each shown), or it fails while running (the alert
    // "Ошибка при выполнении скрипта"; rows it changed stay changed).
    bool RunPriceScript(const QString &ConfiguredName, const QString &Caption);

private:
    struct Guard;
    TInvoicePricingProfile FProfile;
    TInvoicePricingHost FHost;
    std::unique_ptr<uib::TUIBPreparedQ> FPrepared;
    bool FCheckDivnRound = false;

    Field *F(const char *name) const;
    // The fields found during a walk (the dataset keeps its fields while a run walks it); empty
    // outside a walk, where every name is looked up anew.
    struct TFoundField
    {
        std::string Name;
        Field *F;
    };
    mutable std::vector<TFoundField> FFound;
    bool FWalking = false;
    bool passesSelection() const;
    bool isLive() const;
    int divisor() const;
    Currency roundHundredths(Currency P) const;
    Currency getRounding(Currency P, bool trimValue);
    Currency capExact(Currency P);
    Currency priceFromGroups(int variant);
    // Asked once per pricing object: the document's storage, reason and buyer are fixed for its life.
    qint64 groupStorage() const;
    mutable std::optional<qint64> FGroupStorage;
    // The group rules of this pass (made on first use).
    std::unique_ptr<TPrices> FPrices;
    bool hasGroups(qint64 goods);
    bool maxDiscount(qint64 goods, double &L);
    void setTarget(Currency P);
    void recalcRow();
    void calcRow();
    void markChanged();
    // Every row (or those of the selection) under the guard; priceRow edits and posts the
    // current row and tells whether it priced it. The number priced.
    int walk(bool followSelection, const std::function<bool()> &priceRow, TMyWait *wait = nullptr);
};
