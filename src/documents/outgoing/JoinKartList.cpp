/*
 * Lists the lots of one goods item, that is its incoming invoice rows, with balances, prices and
 * card data. SetThID_GOODS is the entry point: it clears the total, has load run the query from
 * ListSQL and copy the rows into the in-memory TaThis, and then formats the total for the label.
 * ThIDStorage and FilterOstat are read while loading, so they must be set beforehand;
 * SetFilterOstat forces a reload itself. CellColours works on the current row of TaThis.
 */
#include "JoinKartList.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DataSetLoading.h"
#include "FbDataSet.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "WorkScope.h"

namespace {
// The red component sits in the lowest byte (0xBBGGRR), unlike Qt's usual RGB order.
constexpr quint32 kRed = 0x0000FF, kPurple = 0x800080;
}

TJoinKartList::TJoinKartList(TDM *dm) : FDM(dm)
{
    TaThis.SetLogChanges(false);
}

// The order is significant: index 0 is the value for which ListSQL adds the non-zero balance
// condition.
const QStringList &TJoinKartList::FilterOstatItems()
{
    static const QStringList items{QStringLiteral("Ненулевые"), QStringLiteral("Все")};
    return items;
}

const QStringList &TJoinKartList::FilterChoiceOstatItems()
{
    static const QStringList items{QStringLiteral("Все требуемое кол-во"), QStringLiteral("Весь остаток")};
    return items;
}

// The third argument of GetFieldsSQL gives the column suffix, as in PRICE_CARDS, PRICE_RP or
// ISLIVENEED_GOODS; load and CellColours look fields up by these names, so both sides must change
// together.
QString TJoinKartList::ListSQL() const
{
    // The balances of the lot, its quantity not shipped and its receipt not shipped in, as the
    // balance procedure gives them.
    QString sql = QStringLiteral("select iir.*,") + FDM->Catalog().GetFieldsSQL(QStringLiteral("IN_INVOICES"), QStringLiteral("II"), QStringLiteral("II"), false)
                  + QStringLiteral(",cards.BARCODE,cards.GTIN,")
                  + FDM->Catalog().GetFieldsSQL(QStringLiteral("CARDS"), QStringLiteral("CARDS"), QStringLiteral("CARDS"), false) + QLatin1Char(',')
                  + FDM->Catalog().GetFieldsSQL(QStringLiteral("GET_REGISTRY_PRICE"), QStringLiteral("RP"), QStringLiteral("RP"), false) + QLatin1Char(',')
                  + FDM->Catalog().GetFieldsSQL(QStringLiteral("GOODS"), QStringLiteral("GOODS"), QStringLiteral("GOODS"), false);
    // BALANCE_FREE, BALANCE_DNMR_FREE and PERCENT_FIRST are typed placeholders that load fills in.
    // The ii_f invoice is the one whose row the card points to, while ii is the lot's own. PERCENT
    // is the mark-up over the card price: 120 against 100 gives 20. The coalesce on the storage
    // settings passes over null but not 0, so a stored 0 hides the parent organisation's value and
    // load then takes the one from the ini. Left joins on 1=1 keep a lot for which the procedure
    // returns no row.
    sql += QStringLiteral(
        ",coalesce(st.first_nacen_type,(select first_nacen_type from orgs where id = st.id_parent_org)) as FIRST_NACEN_TYPE"
        ",coalesce(st.first_perc_formula_gnvls,(select first_perc_formula_gnvls from orgs where id = st.id_parent_org)) as "
        "FIRST_PERC_FORMULA_GNVLS"
        ",st.is_wholesale as IS_WHOLESALE_STORAGE"
        ",bal.*"
        ",cast(null as bigint) as BALANCE_FREE,cast(null as integer) as BALANCE_DNMR_FREE"
        ",get_rational_norm_string(bal.balance,bal.balance_dnmr) as BALANCE_STRING"
        ",get_rational_norm_string(bal.balance_in_nsh,bal.balance_in_nsh_dnmr) as BALANCE_IN_NSH_STRING"
        ",get_rational_norm_string(bal.balance_nsh,bal.balance_nsh_dnmr) as BALANCE_NSH_STRING"
        ",(select name from orgs where id = ii.id_storage) as name_storage"
        ",(select name from orgs where id = ii_f.id_orgs) as name_org_f"
        ",(select name from orgs where id = ii.id_orgs) as name_org"
        ",(select name from producers where id = cards.id_producers) as name_producer"
        ",get_rational_norm_string(iir.quantity,iir.quantity_dnmr) as QUANTITY_STRING"
        // A card bought at 0 shows 100, as the mark-up of prices does.
        ",iif(coalesce(cards.price,0) = 0,100,round((iir.price_out/cards.price - 1)*100,2)) as PERCENT"
        ",cast(0 as double precision) as PERCENT_FIRST"
        " from in_invoices_rows iir"
        " join in_invoices ii on iir.id_in_invoices = ii.id"
        " join orgs st on ii.id_storage = st.id"
        " left join cards on iir.id_cards = cards.id"
        " left join goods on iir.id_goods = goods.id"
        " left join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"
        " left join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"
        " left join get_balances(iir.id) bal on 1=1"
        " left join Get_Registry_price(iir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
        "coalesce(cards.date_producer_out,ii_f.date_doc,ii.date_doc),goods.isliveneed) rp on 1=1"
        " where iir.id_goods = :ID_GOODS");
    // The parameter exists only under this condition, and load binds it under the same one; the
    // two must stay in step.
    if (ThIDStorage != 0)
        sql += QStringLiteral(" and ii.id_storage = :ID_STORAGE");
    // A lot with a null balance is dropped here too, because null<>0 isn't true in SQL.
    if (FilterOstat == 0)
        sql += QStringLiteral(" and bal.balance<>0");
    return sql;
}

// Asking again for the goods already loaded does nothing. If a load fails after closing TaThis,
// the same ID isn't skipped next time, because the table is no longer active.
void TJoinKartList::SetThID_GOODS(qint64 ID)
{
    if (ID == FThID_GOODS && TaThis.Active())
        return;
    FThID_GOODS = ID;
    if (ID != 0)
        ThName = uib::UIBQueryValueDB(QStringLiteral("select name from goods where id = :ID"), {Variant(ID)}, FDM->GetDB()).toString();
    Caption = QStringLiteral("Карточки товара: ") + QString::number(ID) + QStringLiteral(" : ") + ThName;
    // load adds to Total and doesn't reset it, so it must be zeroed first or the previous goods'
    // balance would be counted in.
    Total = RationalInit(0);
    if (ID != 0)
        load();
    LabKol = RationalToString(Total, true);
}

// With no open table the index is just stored for the next load.
void TJoinKartList::SetFilterOstat(int index)
{
    FilterOstat = index;
    if (!TaThis.Active())
        return;
    const qint64 id = FThID_GOODS;
    // Clearing the remembered ID gets past the early return in SetThID_GOODS, which would
    // otherwise take the request for one already served.
    FThID_GOODS = 0;
    TaThis.Close();
    SetThID_GOODS(id);
}

void TJoinKartList::load()
{
    TaThis.Close();
    {
        // The inner block confines the transaction to the read: the rows are copied into TaThis,
        // and the query is destroyed before the scope that owns its transaction.
        fb::WorkScope scope(FDM->GetDB(), false);
        fb::FbDataSet q(nullptr, scope.transaction());
        q.SetSQL(ListSQL());
        q.Query().SetParam(QStringLiteral("ID_GOODS"), Variant(FThID_GOODS));
        if (ThIDStorage != 0)
            q.Query().SetParam(QStringLiteral("ID_STORAGE"), Variant(ThIDStorage));
        q.Open();
        ReadDataSet(&TaThis, &q);
        q.Close();
    }
    ++Loads;
    // The posts below fill computed columns and aren't user edits, so they are kept out of the
    // change log.
    TaThis.SetLogChanges(false);
    TMyDBIniFile *ini = FDM->Ini();
    TaThis.DisableControls();
    auto f = [this](const char *name) { return TaThis.FieldByName(QString::fromLatin1(name)); };
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        // A denominator below 1 is raised to 1, so a balance of 7 with denominator 0 counts as 7/1
        // and the fraction stays valid.
        const TRational balance = MakeRational(f("BALANCE")->AsLargeInt(), std::max(1, f("BALANCE_DNMR")->AsInteger()));
        const TRational nsh = MakeRational(f("BALANCE_NSH")->AsLargeInt(), std::max(1, f("BALANCE_NSH_DNMR")->AsInteger()));
        Total = Total + balance;
        // Free is the balance less the quantity not shipped: 10 less 3 leaves 7. Negative balances
        // enter Total as they are.
        const TRational free = balance - nsh;
        const int nacen = f("FIRST_NACEN_TYPE")->AsInteger() != 0 ? f("FIRST_NACEN_TYPE")->AsInteger() : ini->FirstNacenType();
        const int formula = f("FIRST_PERC_FORMULA_GNVLS")->AsInteger() != 0 ? f("FIRST_PERC_FORMULA_GNVLS")->AsInteger()
                                                                             : ini->FirstPercentFormulaGNVLS();
        TaThis.Edit();
        f("BALANCE_FREE")->SetAsLargeInt(free.Numerator);
        // A whole number is stored with an empty denominator: 7 gives 7 and null, while 5/2 gives
        // 5 and 2.
        if (free.Denominator <= 1)
            f("BALANCE_DNMR_FREE")->Clear();
        else
            f("BALANCE_DNMR_FREE")->SetAsInteger(free.Denominator);
        f("PERCENT_FIRST")->SetAsFloat(zvRoundTo(
            GetFirstPercent(f("PRICE_OUT")->AsCurrency(), f("PRICE_CARDS")->AsCurrency(), f("PRICE_FIRST_CARDS")->AsCurrency(),
                            f("PRICE_RP")->AsCurrency(), f("PRICE_REGISTRY_CARDS")->AsCurrency(), int16_t(f("NDS_OUT")->AsInteger()),
                            int16_t(f("NDS_CARDS")->AsInteger()), int16_t(f("ISLIVENEED_GOODS")->AsInteger()),
                            int16_t(f("IS_WHOLESALE_STORAGE")->AsInteger()), int16_t(nacen), int16_t(formula)),
            -2));
        TaThis.Post();
    }
    // The loop leaves the cursor past the last row; it goes back to the first before the controls
    // are switched on again.
    TaThis.First();
    TaThis.EnableControls();
}

// Rules are applied in turn and a later one overwrites an earlier one, so their order is their
// priority. The caller must have TaThis on the row being painted.
TJoinKartList::CellParams TJoinKartList::CellColours(const QString &fieldName) const
{
    CellParams p;
    auto f = [this](const char *name) { return TaThis.FieldByName(QString::fromLatin1(name)); };
    if (f("BALANCE")->AsLargeInt() < 0) {
        p.Font = kRed;
        p.HasFont = p.Bold = true;
    }
    // A zero thPRICE turns the comparison off. In this cell purple replaces the red of a negative
    // balance.
    if (fieldName.compare(QLatin1String("PRICE_OUT"), Qt::CaseInsensitive) == 0 && thPRICE != Currency()
        && f("PRICE_OUT")->AsCurrency() != thPRICE) {
        p.Font = kPurple;
        p.HasFont = p.Bold = true;
    }
    // A row without goods keeps the balance and price colours and skips the document checks.
    if (f("ID_GOODS")->AsLargeInt() == 0)
        return p;
    TAppIniFile *app = GetAppIniFile();
    // A colour of 0 means not set and leaves the earlier one in place. Bold isn't touched, so a
    // negative balance stays bold even when its red is replaced.
    auto apply = [&](quint32 font, quint32 background) {
        if (font != 0) {
            p.Font = font;
            p.HasFont = true;
        }
        if (background != 0) {
            p.Background = background;
            p.HasBackground = true;
        }
    };
    // The lot's documents live on its card here (the columns with the suffix "_CARDS").
    auto empty = [this](const char *name) {
        // The plain name wins if such a column exists, even when its value is empty; the "_CARDS"
        // column is tried only when it doesn't. With neither column the document counts as
        // missing.
        Field *x = TaThis.FindField(QString::fromLatin1(name));
        if (!x)
            x = TaThis.FindField(QString::fromLatin1(name) + QStringLiteral("_CARDS"));
        return !x || x->AsString().isEmpty();
    };
    const bool noAnalize = empty("ANALIZE");
    const bool noRegNumber = empty("REG_NUMBER");
    const bool noCertificate = empty("CERTIFICATE");
    if (noAnalize)
        apply(quint32(app->ColorNotAnalize()), quint32(app->ColorNotAnalizeBG()));
    if (noRegNumber)
        apply(quint32(app->ColorNotrEgN()), quint32(app->ColorNotrEgNBG()));
    if (noCertificate)
        apply(quint32(app->ColorNotSertif()), quint32(app->ColorNotSertifBG()));
    // Despite the "Or" in the setting's name, this applies when both documents are missing. It
    // comes last to override the single colours; if its background is 0, the one chosen above
    // remains.
    if (noCertificate && noAnalize)
        apply(quint32(app->ColorNotSertifOrAnalize()), quint32(app->ColorNotSertifOrAnalizeBG()));
    return p;
}
