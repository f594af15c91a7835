// The receipt percents turned into row prices: the sale-mode re-pricing, the receipt percents or
// discount sum of DoNacenka with its mark-up dialog, the hard discount button, and the receipt's
// scripts that take part in pricing (the discount-percent script, the price-script buttons and the
// after-select-goods script).
#include "CashDesk.h"

#include "AppIniFile.h"
#include "CashDeskPrivate.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "Rounding.h"
#include "StringList.h"
#include "zvShowHintUnit.h"

#include <cmath>

using namespace cashdesk;

namespace {

const QString kHardForbidden = QStringLiteral("Жесткая скидка в это время запрещена");
const QString kPercentScriptError = QStringLiteral("Ошибка исполнения скрипта дополнительной обработки");
const QString kPriceScriptError = QStringLiteral("Ошибка при выполнении скрипта");
const QString kAfterSelectError = QStringLiteral("Ошибка при выполнении скрипта после вставки позиции");
// One key serves the whole hard discount: its permitted hours, its two percents and the caption of
// its button are read under it.
const QString kHardKey = QStringLiteral("DefaultSK");

// The installed dialog is a function-local static, built on first use, so it can be installed at
// any moment of start-up, and every desk in the process shares it.
std::function<bool(TCashDesk::TNacenParams &)> &nacenkaDialog()
{
    static std::function<bool(TCashDesk::TNacenParams &)> d;
    return d;
}
std::function<qint64()> &discountOrgDialog()
{
    static std::function<qint64()> d;
    return d;
}

// A script variable or database value as a number. Null, empty and non-numeric values give 0, so
// callers need no check of their own but cannot tell a missing value from a real zero.
double numberOf(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toDouble();
    } catch (const Exception &) {
        return 0;
    }
}

// The sale modes as the scripts name them, with their actions.
struct ScriptMode
{
    const char *Var;
    // The name under which Checked and Mode look the sale mode up.
    const char *Action;
};
// The variable names are a contract with the stored scripts. This table and the next name the same
// ten actions but spell some variables differently, as VARCertif here and VarSert there for
// ActionSert, so merging them would break the scripts of one kind.
const ScriptMode kPercentScriptModes[] = {
    {"VARNAL", "ActionNal"},           {"VARBeznal", "ActionBeznal"}, {"VARKredit", "ActionKredit"},
    {"VARCertif", "ActionSert"},       {"VARDiskont", "ActionDiskont"}, {"VARDiskont1", "ActionDiskont1"},
    {"VARPension", "ActionPension"},   {"VARVIP", "ActionVip"},       {"VARInsurance", "ActionInsurance"},
    {"VARPreq", "ActionPreq"},
};
const ScriptMode kPriceScriptModes[] = {
    {"VarNal", "ActionNal"},         {"VarKredit", "ActionKredit"}, {"VarBeznal", "ActionBeznal"},
    {"VarSert", "ActionSert"},       {"VarDiskont", "ActionDiskont"}, {"VarDiskont1", "ActionDiskont1"},
    {"VarPension", "ActionPension"}, {"VarVIP", "ActionVip"},       {"VarInsurance", "ActionInsurance"},
    {"VarPreq", "ActionPreq"},
};

// A scope that keeps the receipt grid's controls off and switches them on again in every case.
class ControlsOff
{
public:
    explicit ControlsOff(DataSet &ds) : FDs(ds) { FDs.DisableControls(); }
    ~ControlsOff() { FDs.EnableControls(); }
    // Not copyable, because a second object would call EnableControls twice for one
    // DisableControls.
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    // Held by reference, so the data set must outlive the scope.
    DataSet &FDs;
};

} // namespace

void TCashDesk::SetNacenkaDialog(std::function<bool(TNacenParams &)> dialog) { nacenkaDialog() = std::move(dialog); }
void TCashDesk::SetDiscountOrgDialog(std::function<qint64()> dialog) { discountOrgDialog() = std::move(dialog); }
// With no dialog installed the result is false, which DoNacenka treats like a cancelled dialog.
bool TCashDesk::RunNacenkaDialog(TNacenParams &p) { return nacenkaDialog() && nacenkaDialog()(p); }
qint64 TCashDesk::RunDiscountOrgDialog() { return discountOrgDialog() ? discountOrgDialog()() : 0; }

// ---- the sale-mode re-pricing

void TCashDesk::RepriceRows()
{
    // An inactive or empty receipt ends here, before the settings are read or the cursor is moved.
    if (!TaThis.Active() || TaThis.IsEmpty())
        return;
    TMyDBIniFile *ini = Ini();
    // Settled once for all rows, since it depends on the sale mode and not on the row. A request
    // receipt is never rounded here; with DisableRoundForCashPay on, rounding also stops as soon
    // as ActionNal is not checked.
    const bool noRounding = (ini && ini->DisableRoundForCashPay() && !Checked(QStringLiteral("ActionNal"))) || ActionPreq;
    // The loop walks the real cursor of the receipt, so the bound controls are kept off until it
    // ends, also when it ends by an exception.
    ControlsOff off(TaThis);
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        if (TaThis.FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->AsLargeInt() != 0)
            continue;
        TaThis.Edit();
        try {
            // A row without a sale price has nothing to take a percent of. It is still posted, but
            // with its PRICE as it was.
            if (TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency() != Currency())
                repriceRow(noRounding);
            TaThis.Post();
        } catch (...) {
            // A failed row must not stay in edit state, but Cancel is due only if the data set has
            // not already left that state. The error then goes on to the caller and ends the loop.
            if (TaThis.State() != dsBrowse)
                TaThis.Cancel();
            throw;
        }
    }
}

// Prices the current row, which the caller must have put into edit state and must post afterwards.
// The steps build on each other: choose percent or sum, let the script change them, limit the
// percent, compute, round, then pass the two final price checks.
void TCashDesk::repriceRow(bool noRounding)
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    TMyDBIniFile *ini = Ini();
    const int digits = CheckCenaDigits();
    const double priceOut = f("PRICE_OUT")->AsCurrency().toDouble();
    const double priceSup = f("PRICE_SUP")->AsCurrency().toDouble();
    const bool vital = f("ISLIVENEED")->AsInteger() != 0;
    double percent = 0, sum = 0;
    // On a partial-discount receipt a row without the mark starts with percent and sum both 0. The
    // script below still runs for it and may set either.
    if (!(ActiveNakladPartialDiscount && f("ISPARTIALDISCOUNT")->AsInteger() == 0)) {
        const bool hasFixed = !f("FIXED_DISCOUNTS")->IsNull() || !f("FIXED_DISCOUNTS_SUMMARY")->IsNull();
        // DR_DSC_OFF switches the fixed discount off only while one of the two discount modes is
        // on; the row then takes the receipt percent instead.
        const bool fixedOff = f("DR_DSC_OFF")->AsInteger() != 0 && (ActionDiskont || ActionDiskont1);
        // The fixed discount replaces the receipt percent and is not added to it. With -5 fixed
        // and -10 on the receipt the row gets -5.
        if (hasFixed && !fixedOff && DM() && DM()->FixedDiscountsActivatedNow()) {
            percent = f("FIXED_DISCOUNTS")->IsNull() ? 0 : f("FIXED_DISCOUNTS")->AsFloat();
            sum = f("FIXED_DISCOUNTS_SUMMARY")->IsNull() ? 0 : f("FIXED_DISCOUNTS_SUMMARY")->AsCurrency().toDouble();
        } else {
            percent = vital ? ActiveNakladNacenkaIsLiveneed : ActiveNakladNacenka;
        }
    }
    // The script runs before the limit below, so a percent it returns is held to MAXDISCOUNT too,
    // while a sum it returns is not.
    CheckScriptDiscountPercent(percent, sum);
    // Discounts are negative, so the larger number is the smaller discount: percent -15 with
    // MAXDISCOUNT -10 becomes -10, while -5 stays. A percent of 0 is left alone, or the limit
    // itself would turn into a discount.
    if (percent != 0 && !f("MAXDISCOUNT")->IsNull() && f("MAXDISCOUNT")->AsFloat() > percent)
        percent = f("MAXDISCOUNT")->AsFloat();
    double price;
    // The margin percent comes first and overrides percent and sum, the script's included. It cuts
    // only the part above the supplier price: sale price 120, supplier price 100 and -50 give 100
    // + 20 * 0.5 = 110. Without a positive margin the row goes on with its sale price.
    if (ActiveNakladNacenkaMG != 0) {
        const double margin = priceOut - priceSup;
        price = margin > 0 ? zvRoundTo(priceSup + margin * (1 + ActiveNakladNacenkaMG / 100), -digits) : priceOut;
    } else if (sum != 0) {
        // The sum is signed and counts per package: 100 with -7 gives 93.
        price = zvRoundTo(priceOut + sum, -digits);
    } else {
        // With percent -10 a sale price of 200 becomes 180; with percent 0 it is the sale price
        // rounded to the price digits.
        price = zvRoundTo(priceOut * (1 + percent / 100), -digits);
    }
    // Variant 0 means no invoice rounding. Vital goods have their own variant and direction, so
    // both settings must be chosen by the same flag.
    const int variant = noRounding || !ini ? 0 : vital ? ini->DefaultInvoiceRoundIsLiveneed() : ini->DefaultInvoiceRound();
    const bool up = !noRounding && ini && (vital ? ini->DefaultInvoiceRoundUpIsLiveneed() : ini->DefaultInvoiceRoundUp());
    if (variant > 0)
        price = GetRoundingMoney(Currency::fromDouble(price), variant, up, false,
                                 ini->CheckDivnRound() ? f("QUANTITY_DNMR")->AsInteger() : 0)
                    .toDouble();
    const int dnmr = f("QUANTITY_DNMR")->AsInteger();
    const TRational quantity = rowQuantity();
    // The order matters: CheckPositiveNacen gets the price that CheckPriceDivNum returned, after
    // all rounding, and its answer is what the row stores.
    Currency result = CheckPriceDivNum(Currency::fromDouble(price), Currency::fromDouble(priceOut), dnmr, quantity);
    result = CheckPositiveNacen(result, Currency::fromDouble(priceSup), Currency::fromDouble(priceOut), dnmr, quantity);
    f("PRICE")->SetAsCurrency(result);
}

// ---- DoNacenka and its buttons

void TCashDesk::DoNacenka(double Percent, double PercentISLiveneed, double PercentMG, double PercentMGISLiveneed,
                          double DscSummary)
{
    auto given = [](double v) { return std::isnan(v) ? 0.0 : v; };
    // The two percents for vital goods are not part of this test, so a call that gives only those
    // opens the dialog.
    if (std::isnan(Percent) && std::isnan(PercentMG) && std::isnan(DscSummary)) {
        // The dialog starts from the percent and rounding now in force.
        TNacenParams p;
        p.Nacen = ActiveNakladNacenka;
        p.Rovn = CurrRovnParam;
        p.RovnUp = CurrRovnparamUp;
        p.RovnIsLiveneed = CurrRovnParamIsLiveneed;
        p.RovnUpIsLiveneed = CurrRovnParamUpIsLiveneed;
        // Leaving here changes nothing: no percent, rounding setting or row has been touched yet.
        if (!AskNacenka || !AskNacenka(p))
            return;
        CurrRovnParam = p.Rovn;
        CurrRovnparamUp = p.RovnUp;
        CurrRovnParamIsLiveneed = p.RovnIsLiveneed;
        CurrRovnParamUpIsLiveneed = p.RovnUpIsLiveneed;
        // The sign typed in the dialog does not matter: 5 and -5 both become a discount of 5
        // percent, for ordinary and vital goods alike.
        ActiveNakladNacenka = ActiveNakladNacenkaIsLiveneed = -std::fabs(p.Nacen);
        // A margin percent left over would take precedence over the percent just chosen when the
        // rows are priced.
        ActiveNakladNacenkaMG = ActiveNakladNacenkaMGIsLiveneed = 0;
    } else if (std::isnan(DscSummary)) {
        // Percents and a discount sum exclude each other, so giving one clears the other. Percents
        // not given count as 0 and do not keep their old value.
        ActiveNakladNacenkaWithSummary = 0;
        ActiveNakladNacenka = given(Percent);
        ActiveNakladNacenkaIsLiveneed = given(PercentISLiveneed);
        ActiveNakladNacenkaMG = given(PercentMG);
        ActiveNakladNacenkaMGIsLiveneed = given(PercentMGISLiveneed);
    } else {
        ActiveNakladNacenkaWithSummary = DscSummary;
        ActiveNakladNacenka = ActiveNakladNacenkaIsLiveneed = 0;
        ActiveNakladNacenkaMG = ActiveNakladNacenkaMGIsLiveneed = 0;
    }
    // Everything kept here is a discount, so each value is forced to zero or below. Repeating this
    // changes nothing, which lets callers pass the stored values back in.
    for (double *v : {&ActiveNakladNacenka, &ActiveNakladNacenkaIsLiveneed, &ActiveNakladNacenkaMG,
                      &ActiveNakladNacenkaMGIsLiveneed, &ActiveNakladNacenkaWithSummary})
        *v = -std::fabs(*v);
    // The part of the discount sum still to be given, a negative number that climbs towards 0 row
    // by row. It is NaN when percents are applied, and the bookkeeping below is then skipped.
    double remaining = DscSummary;
    if (TaThis.Active()) {
        ControlsOff off(TaThis);
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            if (TaThis.FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->AsLargeInt() != 0)
                continue;
            TaThis.Edit();
            try {
                const Currency priceOut = TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency();
                // Rows without a sale price, and unmarked rows of a partial-discount receipt, take
                // no share; what remains passes on to the next row untouched.
                if (priceOut != Currency() &&
                    (!ActiveNakladPartialDiscount || TaThis.FieldByName(QStringLiteral("ISPARTIALDISCOUNT"))->AsInteger() != 0)) {
                    SetRecordPrice(remaining);
                    if (!std::isnan(remaining)) {
                        // What the row really took is measured from its stored price, so rounding
                        // and limits are counted. From 50 to 45 at quantity 3 is -15, and -100
                        // remaining becomes -85.
                        const double taken = (TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency() - priceOut).toDouble() *
                                             RationalToDouble(rowQuantity());
                        remaining -= taken;
                        // Rounding may make a row take more than was left. The excess is cut to 0,
                        // or the next rows would be offered a mark-up.
                        if (remaining > 0)
                            remaining = 0;
                    }
                }
                TaThis.Post();
            } catch (...) {
                if (TaThis.State() != dsBrowse)
                    TaThis.Cancel();
                throw;
            }
        }
    }
    // The total can be adjusted only after all rows have their new prices, and is shown only after
    // that.
    CheckSKRovn();
    ShowSumma();
}

// All values NaN is the call that makes DoNacenka ask for the percent.
void TCashDesk::ActionNacenkaExecute()
{
    const double none = std::nan("");
    DoNacenka(none, none, none, none, none);
}

// The permitted hours are tested first, and CheckDiscountAllowed is asked only if they allow the
// discount. The grid gets the focus back whether or not the discount was applied.
void TCashDesk::ActionNacDefExecute()
{
    TMyDBIniFile *ini = Ini();
    if (ini && CheckNowTime(ini->DiscountTimeMin(kHardKey), ini->DiscountTimeMax(kHardKey), kHardForbidden) &&
        CheckDiscountAllowed(true, true, 0)) {
        const double none = std::nan("");
        DoNacenka(ini->ProcentByKey(kHardKey, QString()), ini->ProcentByKeyIsLiveneed(kHardKey, QString()), none, none,
                  none);
    }
    if (FocusGrid)
        FocusGrid();
}

// Copies ActionNacenkaEnabled, so it has to be called again after that flag or the stored percent
// changes. The caption shows the percent with its stored sign, and 0% without settings.
void TCashDesk::SetNacBtnCap()
{
    TMyDBIniFile *ini = Ini();
    ActionNacDefEnabled = ActionNacenkaEnabled;
    ButtonNacDefCaption = FloatToStr(ini ? ini->ProcentByKey(kHardKey, QString()) : 0.0) + QLatin1Char('%');
}

void TCashDesk::ApplyClientPercents(qint64 Client)
{
    // Set before any pricing, because the discount-percent script receives it as VarOrg.
    ClientID = Client;
    // No client means no query. A client without a record gives an empty result, so the size is
    // tested before each value is read.
    const VarArr p = Client == 0 ? VarArr()
                                 : DM()->QueryValues(QStringLiteral("select discount_percent, mg_discount_percent from "
                                                                    "orgs_cash_discounts where id_orgs = :id"),
                                                     {Variant(Client)});
    // The stored sign is ignored: 7 and -7 both give -7. Null counts as no percent.
    const double d = p.size() > 0 ? -std::fabs(numberOf(p[0])) : 0.0;
    const double g = p.size() > 1 ? -std::fabs(numberOf(p[1])) : 0.0;
    // A client without percents keeps the receipt's own, applied again.
    if (d != 0 || g != 0)
        DoNacenka(d, d, g, g, std::nan(""));
    else
        DoNacenka(ActiveNakladNacenka, ActiveNakladNacenkaIsLiveneed, ActiveNakladNacenkaMG, ActiveNakladNacenkaMGIsLiveneed,
                  std::nan(""));
}

// ---- the receipt's scripts

void TCashDesk::CheckScriptDiscountPercent(double &PercValue, double &SummValue)
{
    // Without a script the caller's percent and sum stay as they are, and no script host is taken.
    if (CashScriptSetting(TCashScriptKind::CashDiscountPercent).isEmpty())
        return;
    try {
        TCashScriptHold s = HoldCashScript(TCashScriptKind::CashDiscountPercent);
        auto set = [&](const QString &n, const char *t, const Variant &v) { SetCashVariable(*s, n, QString::fromLatin1(t), v); };
        for (const ScriptMode &m : kPercentScriptModes)
            set(QString::fromLatin1(m.Var), "boolean", Variant(Checked(QString::fromLatin1(m.Action))));
        // Each field of the current row becomes a variable named after it, such as
        // VarFieldPRICE_OUT, so renaming a field of the receipt breaks scripts that use it.
        for (int i = 0; i < TaThis.FieldCount(); ++i)
            set(QStringLiteral("VarField") + TaThis.Fields(i)->FieldName(), "variant", TaThis.Fields(i)->Value());
        set(QStringLiteral("VarOrg"), "int64", Variant(ClientID));
        set(QStringLiteral("VarOrgText"), "string", Variant(EditAgentText));
        set(QStringLiteral("VarAddInfo"), "string", Variant(EditAddInfo));
        set(QStringLiteral("VarInfoPreq"), "string", Variant(EditInfoPreq));
        set(QStringLiteral("VarEMAIL"), "string", Variant(EditEMail));
        set(QStringLiteral("VarReceptSeria"), "string", Variant(ReceptSeria));
        set(QStringLiteral("VarReceptNumber"), "string", Variant(ReceptNumber));
        set(QStringLiteral("VarReceptDate"), "date", Variant::fromDateTime(ReceptDate));
        set(QStringLiteral("VarStorage"), "int64", Variant(CurrStorage));
        set(QStringLiteral("ResultValue"), "double", Variant(PercValue));
        set(QStringLiteral("ResultSummValue"), "double", Variant(SummValue));
        s->Execute();
        // Both results are read before either is assigned, so an error while reading leaves the
        // caller's pair unchanged. Both variables were preset with the incoming values, so a
        // script that sets only one keeps the other.
        const double p = numberOf(s->GetVariable(QStringLiteral("ResultValue")));
        const double m = numberOf(s->GetVariable(QStringLiteral("ResultSummValue")));
        PercValue = p;
        SummValue = m;
    } catch (const EAbort &) {
        // An abort is passed on and stops the caller's pricing, while other errors are only shown.
        // This handler must stay ahead of the general one, which would otherwise swallow the
        // abort.
        throw;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kPercentScriptError, 10);
    }
}

void TCashDesk::CheckAfterSelectEvent()
{
    TAppIniFile *app = GetAppIniFile();
    // The tests stop at the first that holds, so the fields are read only when the receipt is open
    // and has a current row.
    if (!app || app->RTLAfterSelectGoodScript().trimmed().isEmpty() || !TaThis.Active() || TaThis.IsEmpty() ||
        TaThis.FieldByName(QStringLiteral("CODE"))->AsString().isEmpty() ||
        TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() == 0)
        return;
    try {
        TCashScriptHold s = HoldCashScript(TCashScriptKind::AfterSelectGoods);
        // The script works on the receipt's own data set and not on a copy: its edits and cursor
        // moves stay in effect after it ends, even if it fails halfway.
        SetCashDataSet(*s, QStringLiteral("RTLDataset"), &TaThis);
        s->Execute();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        CreateHintW(e.message(), kAfterSelectError, 10);
    }
}

// Each line of the section reads caption=file._1.hint._2.shortcut._3.category. The line
// Ten=ten.pas._1.Tip._2.F5._3.A gives the caption Ten, file ten.pas, hint Tip, shortcut F5 and
// category A. Without settings the list is empty.
QList<TCashDesk::TPriceScriptButton> TCashDesk::ReadPriceScriptButtons()
{
    QList<TPriceScriptButton> result;
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return result;
    StringList lines;
    ini->ReadSectionValues(QStringLiteral("pricecashscripts"), lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines[i];
        // Only the first equals sign divides, so later ones may stand in the file name or hint.
        // Lines without one, or with nothing before it, are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        TPriceScriptButton b;
        b.Caption = line.left(eq);
        QString rest = line.mid(eq + 1);
        // Takes the text up to the marker and leaves what follows it for the next call, so the
        // calls must keep the order of the markers. If a marker is missing, the whole rest goes to
        // the current part and all later parts are empty: Ten=ten.pas gives a file name alone.
        auto cut = [&rest](const QString &marker) {
            const int at = rest.indexOf(marker);
            if (at < 0) {
                const QString all = rest;
                rest.clear();
                return all;
            }
            const QString head = rest.left(at);
            rest = rest.mid(at + marker.size());
            return head;
        };
        b.FileName = cut(QStringLiteral("._1."));
        b.Hint = cut(QStringLiteral("._2."));
        b.ShortCut = cut(QStringLiteral("._3."));
        b.Category = rest;
        result << b;
    }
    return result;
}

void TCashDesk::PriceScriptActionExecute(const TPriceScriptButton &Button)
{
    // Kept to tell after the run whether the script changed the discount.
    const double oldPercent = ActiveNakladNacenka, oldLive = ActiveNakladNacenkaIsLiveneed,
                 oldSum = ActiveNakladNacenkaWithSummary;
    TMyDBIniFile *ini = Ini();
    {
        // The host lives only in this block, so it is gone before the rows are priced again below.
        TMyFastScript s;
        try {
            s.LoadFromFile(Button.FileName);
            if (!s.Compile())
                s.HintErrorStr();
            auto set = [&](const char *n, const char *t, const Variant &v) {
                SetCashVariable(s, QString::fromLatin1(n), QString::fromLatin1(t), v);
            };
            // The live receipt again, so the script can change rows directly as well as through
            // the variables.
            SetCashDataSet(s, QStringLiteral("Dataset"), &TaThis);
            set("FirstPercentFormula", "integer", Variant(ini ? ini->FirstPercentFormula() : 0));
            set("FirstPercentType", "integer", Variant(ini ? ini->FirstNacenType() : 0));
            set("FirstPercentFormulaGNVLS", "integer", Variant(ini ? ini->FirstPercentFormulaGNVLS() : 0));
            set("IsOutput", "boolean", Variant(true));
            set("Storage", "int64", Variant(CurrStorage));
            set("CurrentDocPercent", "double", Variant(ActiveNakladNacenka));
            set("CurrentDocPercentWithSummary", "double", Variant(ActiveNakladNacenkaWithSummary));
            set("CurrentDocPercentIsLiveneed", "double", Variant(ActiveNakladNacenkaIsLiveneed));
            set("CurrentOsnov", "int64", Variant(AdvOsnov));
            set("CurrentOsnovBN", "int64", Variant(AdvOsnovBN));
            set("CurrentOsnovBN1", "int64", Variant(AdvOsnovBN1));
            set("CurrentOsnovSert", "int64", Variant(AdvOsnovSert));
            set("CurrentSection", "integer", Variant(AdvSection));
            set("CurrentSectionBN", "integer", Variant(AdvSectionBN));
            set("CurrentSectionBN1", "integer", Variant(AdvSectionBN1));
            set("CurrentSectionSert", "integer", Variant(AdvSectionSert));
            for (const ScriptMode &m : kPriceScriptModes)
                set(m.Var, "boolean", Variant(Checked(QString::fromLatin1(m.Action))));
            s.Execute();
            auto num = [&s](const char *n) { return numberOf(s.GetVariable(QString::fromLatin1(n))); };
            // The receipt's values are replaced only after Execute has returned, so a script that
            // fails while running leaves them as they were. A variable the script emptied comes
            // back as 0.
            ActiveNakladNacenka = num("CurrentDocPercent");
            ActiveNakladNacenkaWithSummary = num("CurrentDocPercentWithSummary");
            ActiveNakladNacenkaIsLiveneed = num("CurrentDocPercentIsLiveneed");
            AdvOsnov = qint64(num("CurrentOsnov"));
            AdvOsnovBN = qint64(num("CurrentOsnovBN"));
            AdvOsnovBN1 = qint64(num("CurrentOsnovBN1"));
            AdvOsnovSert = qint64(num("CurrentOsnovSert"));
            AdvSection = int(num("CurrentSection"));
            AdvSectionBN = int(num("CurrentSectionBN"));
            AdvSectionBN1 = int(num("CurrentSectionBN1"));
            AdvSectionSert = int(num("CurrentSectionSert"));
            for (const ScriptMode &m : kPriceScriptModes) {
                const Variant v = s.GetVariable(QString::fromLatin1(m.Var));
                TSaleMode *mode = Mode(QString::fromLatin1(m.Action));
                // A script can switch a mode on but not off: false or empty is ignored, and so is
                // a mode that is disabled at the moment.
                if (!v.isNullOrEmpty() && v.toBool() && mode->Enabled)
                    mode->Checked = true;
            }
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            CreateHintE(e.message(), kPriceScriptError, 10);
        }
    }
    // Pricing reads these flags and not only the modes themselves, so they are brought up to date
    // before DoNacenka. This also happens after a script error that was merely shown.
    ActionNal = Checked(QStringLiteral("ActionNal"));
    ActionPreq = Checked(QStringLiteral("ActionPreq"));
    ActionDiskont = Checked(QStringLiteral("ActionDiskont"));
    ActionDiskont1 = Checked(QStringLiteral("ActionDiskont1"));
    // If none of these values changed, the rows are not priced again: prices the script wrote into
    // the rows itself stand, and only the total is shown anew.
    if (oldPercent != ActiveNakladNacenka || oldLive != ActiveNakladNacenkaIsLiveneed ||
        oldSum != ActiveNakladNacenkaWithSummary)
        DoNacenka(ActiveNakladNacenka, ActiveNakladNacenkaIsLiveneed, ActiveNakladNacenkaMG,
                  ActiveNakladNacenkaMGIsLiveneed, std::nan(""));
    else
        ShowSumma();
    if (FocusGrid)
        FocusGrid();
}

// Runs the matching buttons in list order, each on the receipt as the one before left it.
bool TCashDesk::ExecutePriceScriptByCategory(const QString &Code)
{
    bool ran = false;
    // The loop runs over its own copy, so it stays valid if the list is read anew during a script.
    const QList<TPriceScriptButton> buttons = PriceScripts;
    for (const TPriceScriptButton &b : buttons)
        if (!b.Category.isEmpty() && b.Category == Code) {
            PriceScriptActionExecute(b);
            ran = true;
        }
    // True means that a button matched and its run came back, not that its script succeeded, since
    // script errors are shown and not reported here. An empty Code matches nothing.
    return ran;
}
