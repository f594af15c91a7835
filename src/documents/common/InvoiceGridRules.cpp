/*
 * Works out the font colour, background and boldness of the cells of the invoice grids. The rule
 * tables say which fields a rule may colour and which settings hold its colours;
 * InvoiceColourRules turns them into a list for the grid. For one cell, CellRules reads the row
 * through TInvoiceRowView, tests the conditions and returns an ordered list of steps, either rule
 * names or direct colours. ApplyCellSteps then plays the steps in that order, so a later step can
 * paint over an earlier one. Field lists, field pointers and lookup answers are cached, because
 * the same questions come back for cell after cell.
 */
#include "InvoiceGridRules.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSet.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "Field.h"
#include "GoodsHooks.h"
#include "MyDBIniFile.h"
#include "Rounding.h"

#include <cmath>

namespace {

using ClrGetter = quint32 (TAppIniFile::*)() const;
// DiffPricesReg is no fixed weight: InvoiceColourRules replaces it with bold or unassigned
// according to a setting.
enum class BoldKind { Unchanged, Bold, DiffPricesReg };

// One line of a rule table. The colours are kept as pointers to getters, so they are read from the
// settings when the rule list is built, not when the program starts. An empty Fields means that
// the rule colours every field, and a null Font gives red.
struct RuleDef
{
    const char *Name;
    const char *Fields;
    ClrGetter Font;
    ClrGetter Background;   // null: unchanged
    BoldKind Bold;
};

// Names in these lists must be in upper case and separated by semicolons: Steps raises the cell's
// field to upper case and the hash lookup is case-sensitive.
#define GOODS_CELLS "ID_GOODS;CODE_GOODS;NAME_GOODS;ID_CARDS"
#define PRICE_CELLS "PRICE;PRICE_OUT;PRICE_FIRST;PRICE_REGISTRY;PRICE_RP;PERCENT;PERCENT_FIRST;PERCENT_IN"
#define BARCODE_CELLS "NAME;CODE_GOODS;ID_GOODS;BARCODE"
#define MARK_CELLS "ISMARKING;MARKS_COUNT;QUANTITY_STRING"
#define DIV_CELLS "CODE_GOODS;ID_GOODS;NAME_GOODS;NAME"

// The rules both grids register alike.
const RuleDef kShared[] = {
    {"ACTION_LAB", "", &TAppIniFile::ColorAction_Lab, &TAppIniFile::ColorAction_LabBg, BoldKind::Unchanged},
    {"MAXPERCENT", "", &TAppIniFile::ColorMaxPercent, nullptr, BoldKind::Bold},
    {"MAXPERCENTREGISTRY", "", &TAppIniFile::ColorMaxPercentRegistry, nullptr, BoldKind::Bold},
    {"MAXPERCENTOPT", "", &TAppIniFile::colorMaxPercentOpt, nullptr, BoldKind::Bold},
    {"DIFF_NDS", "", &TAppIniFile::ColorNDSDiffer, &TAppIniFile::ColorNDSDifferBG, BoldKind::Unchanged},
    {"SELECTED", "", &TAppIniFile::ColorSelected, &TAppIniFile::ColorSelectedBG, BoldKind::Unchanged},
    {"ANALIZE_CLEAN", GOODS_CELLS, &TAppIniFile::ColorNotAnalize, &TAppIniFile::ColorNotAnalizeBG, BoldKind::Unchanged},
    {"CERTIFICATE_CLEAN", GOODS_CELLS, &TAppIniFile::ColorNotSertif, &TAppIniFile::ColorNotSertifBG, BoldKind::Unchanged},
    {"CERTIFICATE_OR_ANALIZE_CLEAN", GOODS_CELLS, &TAppIniFile::ColorNotSertifOrAnalize,
     &TAppIniFile::ColorNotSertifOrAnalizeBG, BoldKind::Unchanged},
    {"REG_NUMBER_CLEAN", GOODS_CELLS, &TAppIniFile::ColorNotrEgN, &TAppIniFile::ColorNotrEgNBG, BoldKind::Unchanged},
    {"RECEPTED", GOODS_CELLS, &TAppIniFile::ColorRecepted, &TAppIniFile::ColorReceptedBG, BoldKind::Unchanged},
    {"ISLIVENEED", GOODS_CELLS, &TAppIniFile::ColorIsliveNeed, &TAppIniFile::ColorIsliveNeedbg, BoldKind::Unchanged},
    {"DIFFPRICESREG", "PRICE_REGISTRY;PRICE_RP", &TAppIniFile::ColorDiffPricesReg, &TAppIniFile::ColorDiffPricesRegBG,
     BoldKind::DiffPricesReg},
    {"HASDIVNUM", DIV_CELLS, &TAppIniFile::ColorHasDivNum, nullptr, BoldKind::Unchanged},
    {"BLANKSTR", "", &TAppIniFile::ColorBlankStr, nullptr, BoldKind::Unchanged},
    {"MINUSBALANCE", "", &TAppIniFile::ColorMinusOstat, &TAppIniFile::ColorMinusOstatBG, BoldKind::Unchanged},
    {"NULLCENA", "", &TAppIniFile::ColorNullcena, nullptr, BoldKind::Unchanged},
    {"FLOATBARCODE", "", &TAppIniFile::ColorFloatBarcode, nullptr, BoldKind::Unchanged},
    {"CENAPRODUCERTOCENAREESTR", "", &TAppIniFile::ColorCenaProducerToCenaReestr, nullptr, BoldKind::Unchanged},
    {"SHELFLIFE", "SHELF_LIFE", &TAppIniFile::ColorShelfLife, nullptr, BoldKind::Unchanged},
    {"SHELFLIFEDAYS", "SHELF_LIFE", &TAppIniFile::ColorShelfLifeDAys, nullptr, BoldKind::Unchanged},
    {"MINUSNACEN", "", &TAppIniFile::ColorMinusNacen, nullptr, BoldKind::Unchanged},
    {"NULLPRICEREG", PRICE_CELLS, &TAppIniFile::ColorNullPriceReg, &TAppIniFile::ColorNullPriceRegBg, BoldKind::Unchanged},
    {"NULLPRICEREGALL", PRICE_CELLS, &TAppIniFile::ColorNullPriceRegAll, &TAppIniFile::ColorNullPriceRegAllBg,
     BoldKind::Unchanged},
    {"NOPRODUCERBARCODE", BARCODE_CELLS, &TAppIniFile::ColorNoProducerBarcode, &TAppIniFile::ColorNoProducerBarcodeBG,
     BoldKind::Unchanged},
    {"ISMARKING", MARK_CELLS, nullptr, nullptr, BoldKind::Unchanged},
};

// The incoming grid: the price limits on the sale price, and the compare mode.
const RuleDef kIncomingOwn[] = {
    {"CHECKQNT", "", &TAppIniFile::ColorInvoiceCheckQNT, &TAppIniFile::ColorInvoiceCheckQNTBg, BoldKind::Unchanged},
    {"CHECKBARCODE", "BARCODE;BARCODECHECK", &TAppIniFile::ColorInvoiceCheckQNT, &TAppIniFile::ColorInvoiceCheckQNTBg,
     BoldKind::Bold},
    {"MAXCENA", "PRICE_OUT", &TAppIniFile::ColorMaxCena, nullptr, BoldKind::Unchanged},
    {"MINCENA", "PRICE_OUT", &TAppIniFile::ColorMincena, nullptr, BoldKind::Unchanged},
};

// The outgoing grid: the price limits on the row's price, lots and reasons.
const RuleDef kOutgoingOwn[] = {
    {"MAXPERCENT_REG", "", &TAppIniFile::ColorMaxPercentRegistry, nullptr, BoldKind::Bold},
    {"DOCREASONISDISABLED", "", &TAppIniFile::ColorDisabledPrOsnov, &TAppIniFile::ColorDisabledPrOsnovBg,
     BoldKind::Unchanged},
    {"MAXCENA", "PRICE", &TAppIniFile::ColorMaxCena, nullptr, BoldKind::Unchanged},
    {"MINCENA", "PRICE", &TAppIniFile::ColorMincena, nullptr, BoldKind::Unchanged},
    {"MINUSFREEBALANCE", "", &TAppIniFile::ColorFreeMinusOstat, &TAppIniFile::ColorFreeMinusOstatBG, BoldKind::Unchanged},
    {"NOTCARD", "PRICE;PRICE_OUT", &TAppIniFile::ColorNotKart, nullptr, BoldKind::Unchanged},
};

// The rules of a profile: the shared ones, then its own.
std::vector<const RuleDef *> ruleDefs(TInvoiceProfile p)
{
    std::vector<const RuleDef *> r;
    for (const RuleDef &d : kShared)
        r.push_back(&d);
    if (p == TInvoiceProfile::Incoming)
        for (const RuleDef &d : kIncomingOwn)
            r.push_back(&d);
    else
        for (const RuleDef &d : kOutgoingOwn)
            r.push_back(&d);
    return r;
}

// Every rule of either profile, one bit each, named as in the tables above.
namespace R {
// The value of a key is both its bit in the masks and its index in kRuleNames, so the two must
// keep the same order. A new rule needs an entry here, one in kRuleNames and one in a rule table;
// without the table entry no field is covered and the rule never shows.
enum Key {
    ACTION_LAB, MAXPERCENT, MAXPERCENTREGISTRY, MAXPERCENTOPT, DIFF_NDS, SELECTED,
    ANALIZE_CLEAN, CERTIFICATE_CLEAN, CERTIFICATE_OR_ANALIZE_CLEAN, REG_NUMBER_CLEAN, RECEPTED, ISLIVENEED,
    DIFFPRICESREG, HASDIVNUM, BLANKSTR, MINUSBALANCE, NULLCENA, FLOATBARCODE,
    CENAPRODUCERTOCENAREESTR, SHELFLIFE, SHELFLIFEDAYS, MINUSNACEN, NULLPRICEREG, NULLPRICEREGALL,
    NOPRODUCERBARCODE, ISMARKING, CHECKQNT, CHECKBARCODE, MAXCENA, MINCENA,
    MAXPERCENT_REG, DOCREASONISDISABLED, MINUSFREEBALANCE, NOTCARD,
    Count
};
} // namespace R
// There are 34 keys now, which leaves 30 free bits.
static_assert(R::Count <= 64, "a rule set is a 64-bit mask");

// Must follow the order of R::Key. Two names swapped here would still compile, but each condition
// would then produce the other rule's name.
const char *const kRuleNames[R::Count] = {
    "ACTION_LAB", "MAXPERCENT", "MAXPERCENTREGISTRY", "MAXPERCENTOPT", "DIFF_NDS", "SELECTED",
    "ANALIZE_CLEAN", "CERTIFICATE_CLEAN", "CERTIFICATE_OR_ANALIZE_CLEAN", "REG_NUMBER_CLEAN", "RECEPTED", "ISLIVENEED",
    "DIFFPRICESREG", "HASDIVNUM", "BLANKSTR", "MINUSBALANCE", "NULLCENA", "FLOATBARCODE",
    "CENAPRODUCERTOCENAREESTR", "SHELFLIFE", "SHELFLIFEDAYS", "MINUSNACEN", "NULLPRICEREG", "NULLPRICEREGALL",
    "NOPRODUCERBARCODE", "ISMARKING", "CHECKQNT", "CHECKBARCODE", "MAXCENA", "MINCENA",
    "MAXPERCENT_REG", "DOCREASONISDISABLED", "MINUSFREEBALANCE", "NOTCARD"};

// The linear search costs little because it runs only while the two FieldLists are built. A name
// in a rule table that is not in kRuleNames would reach Q_UNREACHABLE, which is undefined
// behaviour, so each table name must be listed.
R::Key ruleKey(const char *name)
{
    for (int k = 0; k < R::Count; ++k)
        if (qstrcmp(kRuleNames[k], name) == 0)
            return R::Key(k);
    Q_UNREACHABLE();
    return R::Count;
}

// The rule names as the steps carry them, made once.
const std::array<QString, R::Count> &RuleNames()
{
    // Steps copy these strings, and as QString shares its data a copy allocates no new text.
    static const std::array<QString, R::Count> names = [] {
        std::array<QString, R::Count> n;
        for (int k = 0; k < R::Count; ++k)
            n[size_t(k)] = QString::fromLatin1(kRuleNames[k]);
        return n;
    }();
    return names;
}

// The field lists of a profile's rules, split once: the rules that colour every field, and
// for each field named in a list the rules that name it.
struct FieldLists
{
    quint64 Everywhere = 0;
    QHash<QString, quint64> ByField;
    explicit FieldLists(TInvoiceProfile p)
    {
        for (const RuleDef *r : ruleDefs(p)) {
            // For example SHELFLIFE is key 19 and SHELFLIFEDAYS key 20, both listed for SHELF_LIFE
            // only, so ByField holds bits 19 and 20 under that name and Everywhere gets neither.
            const quint64 bit = quint64(1) << ruleKey(r->Name);
            const QStringList fields = QString::fromLatin1(r->Fields).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (fields.isEmpty())
                Everywhere |= bit;
            for (const QString &f : fields)
                ByField[f] |= bit;
        }
    }
    // The rules of the profile that colour that field (upper case).
    quint64 Covering(const QString &field) const { return Everywhere | ByField.value(field); }
};

// Both sets are built on the first call, whichever profile asks, and stay unchanged until the
// program ends.
const FieldLists &Lists(TInvoiceProfile p)
{
    static const FieldLists in(TInvoiceProfile::Incoming);
    static const FieldLists out(TInvoiceProfile::Outgoing);
    return p == TInvoiceProfile::Incoming ? in : out;
}

// Indexed by TInvoiceRowView::Id: the field cache stores the field of name i in slot i, so the
// order must match that enum.
const char *const kFieldNames[TInvoiceRowView::Count] = {
    "ACTION_LAB", "Color", "FontColor", "GOODS_MAX_PRICE", "GOODS_MIN_PRICE", "PRICE", "PRICE_OUT", "NDS", "NDS_OUT",
    "NDS_SUP", "IDPRIMARY", "TYPE_BS", "GOODS_DNMR", "ANALIZE", "CERTIFICATE", "REG_NUMBER", "ISRECEPTED", "ISLIVENEED",
    "PRICE_RP", "PRICE_REGISTRY", "QUANTITY", "QUANTITY_DNMR", "ID_GOODS", "BALANCE", "BALANCE_DNMR", "BALANCE_CARDS",
    "BALANCE_FUTURE", "BALANCE_FUTURE_CARDS", "BALANCE_FUTURE_CARDS_DNMR", "QUANTITY_RS", "ISFLOATBARCODE",
    "MAXPRICE_OUT", "MAXPRICE_OUT_REG", "MAXPERCENT_OPT", "PERCENT_IN", "PRICE_FIRST", "SHELF_LIFE", "PRICE_IN",
    "ID_IN_INVOICES_ROWS", "BarCode", "ISMARKING", "MARKS_COUNT", "QUANTITY_CHECK", "QUANTITY_CHECK_DNMR",
    "BarcodeCheck", "CODE_DOC_REASONS_IN"};

// A null or missing colour column reads as 0, so 0 has to count as not set; a row therefore cannot
// ask for colour 0 itself.
bool colourSet(qint64 c) { return c != 0 && c != clNone; }

} // namespace

// Keeps the table order, shared rules first. The settings are read during the call, so changed
// colours show up only after the list is built again.
std::vector<TInvoiceColourRule> InvoiceColourRules(TInvoiceProfile profile, TAppIniFile &ini)
{
    std::vector<TInvoiceColourRule> r;
    for (const RuleDef *d : ruleDefs(profile)) {
        TInvoiceColourRule x;
        x.Name = QString::fromLatin1(d->Name);
        x.Fields = QString::fromLatin1(d->Fields);
        // ISMARKING is the rule without a font getter, and red is its fixed colour.
        x.Font = d->Font ? TColor((ini.*d->Font)()) : clRed;
        x.Background = d->Background ? TColor((ini.*d->Background)()) : clNone;
        switch (d->Bold) {
        case BoldKind::Unchanged: x.Bold = zvUnassigned; break;
        case BoldKind::Bold: x.Bold = zvBold; break;
        case BoldKind::DiffPricesReg: x.Bold = ini.ColorDiffPricesRegBold() ? zvBold : zvUnassigned; break;
        }
        r.push_back(x);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// The row view

Field *TInvoiceRowView::f(Id id) const
{
    // Field pointers are looked up by name once and reused until the dataset's stamp changes.
    // Columns the dataset lacks are cached as null, which the readers below have to allow for.
    const quint64 stamp = FDs.FieldsStamp();
    if (stamp != FStamp) {
        for (int i = 0; i < Count; ++i)
            FFields[i] = FDs.FindField(QLatin1String(kFieldNames[i]));
        FStamp = stamp;
    }
    return FFields[id];
}

// A missing, null or unreadable value is 0. The conversion error is swallowed here so that one bad
// column does not stop the remaining rules of the row.
double TInvoiceRowView::Num(Id id) const
{
    Field *x = f(id);
    if (!x || x->IsNull())
        return 0;
    try {
        return x->AsFloat();
    } catch (const Exception &) {
        return 0;
    }
}

// Treats missing, null and unreadable values as Num does, but reads a 64-bit integer, so IDs are
// not passed through a double.
qint64 TInvoiceRowView::Int(Id id) const
{
    Field *x = f(id);
    if (!x || x->IsNull())
        return 0;
    try {
        return x->AsLargeInt();
    } catch (const Exception &) {
        return 0;
    }
}

// Unlike the numeric readers it catches nothing; an exception from here ends the evaluation in
// CellRules.
QString TInvoiceRowView::Str(Id id) const
{
    Field *x = f(id);
    return x && !x->IsNull() ? x->AsString() : QString();
}

// 0 stands for no date, which is why the shelf life checks first ask for a date above 0.
DateTime TInvoiceRowView::Date(Id id) const
{
    Field *x = f(id);
    if (!x || x->IsNull())
        return 0;
    try {
        return x->AsDateTime();
    } catch (const Exception &) {
        return 0;
    }
}

// A column that is not in the dataset counts as empty, so the rules for a missing certificate or
// registration number also fire when the column itself is absent.
bool TInvoiceRowView::Empty(Id id) const
{
    Field *x = f(id);
    return !x || x->IsNull() || x->AsString().isEmpty();
}

// The quantity as a fraction: 5 with QUANTITY_DNMR 10 gives 0.5. A denominator of 0, which is also
// how a null reads, counts as 1.
double TInvoiceRowView::Quantity() const
{
    const double d = Num(QUANTITY_DNMR);
    return Num(QUANTITY) / (d == 0 ? 1 : d);
}

// ---------------------------------------------------------------------------------------------
// The context

bool TInvoiceCellContext::IsMarkedGoods(qint64 goods) const
{
    // Goods ID 0 and an unset callback answer false without being cached, so setting the callback
    // later takes effect.
    if (!goods || !MarkedGoods)
        return false;
    const auto it = FMarked.constFind(goods);
    if (it != FMarked.constEnd())
        return *it;
    // A failed lookup is stored as false as well, so it is not tried again for every further cell
    // with the same goods.
    bool v = false;
    try {
        v = MarkedGoods(goods);
    } catch (const Exception &) {
        v = false;
    }
    FMarked.insert(goods, v);
    return v;
}

// Works as IsMarkedGoods does, with the reason's code as the key: an empty code is never disabled,
// and a failure is remembered as false.
bool TInvoiceCellContext::IsReasonDisabled(const QString &code) const
{
    if (code.isEmpty() || !ReasonDisabled)
        return false;
    const auto it = FReasons.constFind(code);
    if (it != FReasons.constEnd())
        return *it;
    bool v = false;
    try {
        v = ReasonDisabled(code);
    } catch (const Exception &) {
        v = false;
    }
    FReasons.insert(code, v);
    return v;
}

// Fills the settings and the lookups; Selected, DateDoc, CheckMode and VatControl are left for the
// caller. The callbacks capture dm by reference, so the context must not be used after dm is gone.
void InitCellContext(TInvoiceCellContext &ctx, TDM &dm)
{
    ctx.ShelfLifeDaysC = GetAppIniFile()->ColorShelfLifeDaysC();
    ctx.PrefixBarCodeGoods = dm.Ini()->PrefixBarCodeGoods();
    ctx.MarkedGoods = [&dm](qint64 goods) { return doctools::GoodsInMarkingFilters(dm, *dm.Ini(), goods); };
    ctx.ReasonDisabled = [&dm](const QString &code) { return dm.RefLookups().Reasons.DocReasonIsDisabled(code); };
    // The port is fetched on each call rather than captured, so colours installed after this setup
    // are still found. The result is true only when the type sets at least one of font, background
    // or bold, and the caller adds no step otherwise.
    ctx.BadSeries = [](int type, TColor &font, TColor &bg, bool &hasFont, bool &hasBack, bool &bold) {
        const TBadSeriesPort &port = BadSeriesPort();
        if (type <= 0 || !port.Colors)
            return false;
        const TBadSeriesTypeColors c = port.Colors(type);
        font = TColor(c.FontColor);
        bg = TColor(c.BackColor);
        hasFont = c.HasFontColor;
        hasBack = c.HasBackColor;
        bold = c.BoldSeria;
        return hasFont || hasBack || bold;
    };
    // Answers remembered from earlier callbacks may not hold for the ones just set.
    ctx.ClearCaches();
}

// ---------------------------------------------------------------------------------------------
// The rules of a cell

namespace {

using V = TInvoiceRowView;

// Collects the steps for one cell. Field must stay declared before Covering: members are
// initialised in declaration order, and Covering is computed from the field name already in upper
// case.
struct Steps
{
    QString Field;
    quint64 Covering;   // the rules of the profile that colour the field
    std::vector<TCellStep> Out;
    Steps(TInvoiceProfile p, const QString &field) : Field(field.toUpper()), Covering(Lists(p).Covering(Field))
    {
        Out.reserve(8);
    }
    // Drops a rule that does not colour this field or does not belong to the profile, so the
    // conditions can be tested without asking about either. MAXCENA, for instance, survives on
    // PRICE_OUT in the incoming grid and on PRICE in the outgoing one.
    void rule(R::Key key)
    {
        if (Covering & (quint64(1) << key))
            Out.push_back(TCellStep{RuleNames()[size_t(key)]});
    }
    // Skips the Covering test, so a direct colour applies to whatever field is asked for. The
    // empty rule name is how ApplyCellSteps tells it apart.
    void direct(TColor font, TColor bg, TBoolValue bold = zvUnassigned) { Out.push_back(TCellStep{QString(), font, bg, bold}); }
};

// Compares exactly, so the field has to be in upper case, as Steps keeps it.
bool fieldIn(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (field == QLatin1String(n))
            return true;
    return false;
}

// Adds the steps that do not depend on each other, so several can fire for one cell. Their order
// is their priority: a later step covers the colours of an earlier one, and everything added here
// can be covered by the balance, limit and tail rules.
void commonHead(Steps &s, const V &r, const TInvoiceCellContext &ctx, bool outgoing)
{
    if (!r.Empty(V::ACTION_LAB))
        s.rule(R::ACTION_LAB);
    const qint64 bg = r.Int(V::COLOR), fg = r.Int(V::FONTCOLOR);
    // The part that is not set is passed as clNone and leaves the colour found so far.
    if (colourSet(bg) || colourSet(fg))
        s.direct(colourSet(fg) ? TColor(fg) : clNone, colourSet(bg) ? TColor(bg) : clNone);
    // The goods' price limits, on the sale price (incoming) or the row's price (outgoing).
    const double price = r.Num(outgoing ? V::PRICE : V::PRICE_OUT);
    const double maxP = r.Num(V::GOODS_MAX_PRICE), minP = r.Num(V::GOODS_MIN_PRICE);
    // A limit of 0 or null means no limit. With a maximum of 100 a price of 120 is marked, while
    // exactly 100 is not.
    if (maxP > 0 && maxP < price)
        s.rule(R::MAXCENA);
    if (minP > 0 && minP > price)
        s.rule(R::MINCENA);
    const qint64 nds = r.Int(V::NDS);
    // The outgoing grid compares a third rate: 20, 20 and 10 for NDS, NDS_OUT and NDS_SUP is a
    // difference there but not in the incoming grid.
    if (nds != r.Int(V::NDS_OUT) || (outgoing && nds != r.Int(V::NDS_SUP)))
        s.rule(R::DIFF_NDS);
    if (ctx.Selected && ctx.Selected->contains(r.Int(V::IDPRIMARY)))
        s.rule(R::SELECTED);
    // Only the fields that describe the series, the goods or the producer take these colours, and
    // bold is limited to SERIA.
    const int bs = int(r.Int(V::TYPE_BS));
    if (bs > 0 && ctx.BadSeries
        && fieldIn(s.Field, {"SERIA", "SERIA_BS", "ID_GOODS", "NAME", "ID_PRODUCERS", "NAME_PRODUCERS", "TYPENAME_BS"})) {
        TColor font = clNone, back = clNone;
        bool hasFont = false, hasBack = false, bold = false;
        if (ctx.BadSeries(bs, font, back, hasFont, hasBack, bold))
            s.direct(hasFont ? font : clNone, hasBack ? back : clNone,
                     bold && s.Field == QLatin1String("SERIA") ? zvBold : zvUnassigned);
    }
    if (r.Num(V::GOODS_DNMR) > 1)
        s.rule(R::HASDIVNUM);
    // One missing document adds two steps: its own rule and then the combined one, which comes
    // later and so wins wherever both set a colour.
    const bool noAnalize = r.Empty(V::ANALIZE), noCert = r.Empty(V::CERTIFICATE);
    if (noAnalize)
        s.rule(R::ANALIZE_CLEAN);
    if (noCert)
        s.rule(R::CERTIFICATE_CLEAN);
    if (noAnalize || noCert)
        s.rule(R::CERTIFICATE_OR_ANALIZE_CLEAN);
    if (r.Empty(V::REG_NUMBER))
        s.rule(R::REG_NUMBER_CLEAN);
    if (r.Int(V::ISRECEPTED) == 1)
        s.rule(R::RECEPTED);
    if (r.Int(V::ISLIVENEED) == 1)
        s.rule(R::ISLIVENEED);
    // Two nulls both read as 0 and count as equal; a price on one side only is a difference.
    if (r.Num(V::PRICE_RP) != r.Num(V::PRICE_REGISTRY))
        s.rule(R::DIFFPRICESREG);
    // A negative VatControl switches this off, so 0 can be used as a rate to look for. The colours
    // go to every field of the row and cover the steps above.
    if (ctx.VatControl >= 0 && nds == ctx.VatControl)
        s.direct(clWhite, TColor(255));
}

// The limits that follow the balances: the first that applies.
void limits(Steps &s, const V &r, const TInvoiceCellContext &ctx, bool outgoing)
{
    const double price = r.Num(outgoing ? V::PRICE : V::PRICE_OUT);
    if (r.Int(V::ISFLOATBARCODE) != 0)
        return s.rule(R::FLOATBARCODE);
    // Each limit works only when above 0. The first two are compared with the price, the third
    // with the percent in PERCENT_IN.
    const double maxOut = r.Num(V::MAXPRICE_OUT), maxReg = r.Num(V::MAXPRICE_OUT_REG), maxOpt = r.Num(V::MAXPERCENT_OPT);
    if (maxOut > 0 && maxOut < price)
        return s.rule(R::MAXPERCENT);
    if (maxReg > 0 && maxReg < price)
        return s.rule(R::MAXPERCENTREGISTRY);
    if (maxOpt > 0 && maxOpt < r.Num(V::PERCENT_IN))
        return s.rule(R::MAXPERCENTOPT);
    const double reg = double(FirstMoreThan({(long double)r.Num(V::PRICE_REGISTRY), (long double)r.Num(V::PRICE_RP)}, 0));
    if (reg > 0 && reg < r.Num(V::PRICE_FIRST))
        return s.rule(R::CENAPRODUCERTOCENAREESTR);
    // The shelf life cell leaves here even when its date is fine, so the mark-up and NOTCARD tests
    // below never run for it.
    if (s.Field == QLatin1String("SHELF_LIFE")) {
        const DateTime shelf = r.Date(V::SHELF_LIFE);
        if (shelf > 0 && shelf < ctx.DateDoc)
            return s.rule(R::SHELFLIFE);
        // With a document date of day 100 and a setting of 30 days, a shelf life ending on day 120
        // is marked because 130 is later; day 130 is not. Day 90 has already returned as
        // SHELFLIFE.
        if (shelf > 0 && ctx.ShelfLifeDaysC > 0 && ctx.DateDoc + ctx.ShelfLifeDaysC > shelf)
            return s.rule(R::SHELFLIFEDAYS);
        return;
    }
    if (outgoing) {
        // Rounding both prices to six decimals keeps the noise of floating point from looking like
        // a negative mark-up. This grid compares PRICE_IN with PRICE, the incoming one PRICE with
        // PRICE_OUT.
        if (zvRoundTo(r.Num(V::PRICE_IN), -6) > zvRoundTo(price, -6))
            return s.rule(R::MINUSNACEN);
        if (r.Int(V::ID_IN_INVOICES_ROWS) == 0)
            return s.rule(R::NOTCARD);
    } else if (price > 0 && zvRoundTo(r.Num(V::PRICE), -6) > zvRoundTo(price, -6)) {
        // A row whose sale price is not set yet has no mark-up to be below.
        s.rule(R::MINUSNACEN);
    }
}

// Runs after the exclusive group in CellRules whatever that group chose, so these rules also reach
// empty rows and rows with a negative balance, and they cover the colours found before.
void commonTail(Steps &s, const V &r, const TInvoiceCellContext &ctx, bool outgoing)
{
    // Both prices may be 0, and then both rules are added and the registry one comes last.
    if (r.Int(V::ISLIVENEED) != 0) {
        if (r.Num(V::PRICE_RP) == 0)
            s.rule(R::NULLPRICEREG);
        if (r.Num(V::PRICE_REGISTRY) == 0)
            s.rule(R::NULLPRICEREGALL);
    }
    const QString barcode = r.Str(V::BARCODE);
    // The prefix must be tested for being empty, because startsWith accepts an empty string and
    // every barcode would then match.
    if (barcode.isEmpty() || r.Int(V::ISFLOATBARCODE) != 0
        || (!ctx.PrefixBarCodeGoods.isEmpty() && barcode.startsWith(ctx.PrefixBarCodeGoods)))
        s.rule(R::NOPRODUCERBARCODE);
    if (outgoing && ctx.IsReasonDisabled(r.Str(V::CODE_DOC_REASONS_IN)))
        s.rule(R::DOCREASONISDISABLED);
    // The cheap comparison comes first, so the marking lookup runs only for rows whose numbers
    // differ. A QUANTITY of 20 over 10 with 2 marks is a match and adds nothing.
    if (r.Quantity() != r.Num(V::MARKS_COUNT)
        && (r.Int(V::ISMARKING) != 0 || ctx.IsMarkedGoods(r.Int(V::ID_GOODS))))
        s.rule(R::ISMARKING);
}

} // namespace

// The order of the calls sets the priority: the common conditions, then one exclusive group for an
// empty row, balance, price and limits, then the tail, and in check mode the comparison with the
// counted values on top.
std::vector<TCellStep> CellRules(TInvoiceProfile profile, const TInvoiceRowView &r, const QString &field,
                                 const TInvoiceCellContext &ctx)
{
    Steps s(profile, field);
    const bool outgoing = profile == TInvoiceProfile::Outgoing;
    try {
        commonHead(s, r, ctx, outgoing);
        const double q = r.Num(V::QUANTITY);
        const bool negative = r.Num(V::BALANCE) < 0 || r.Num(V::BALANCE_CARDS) < 0 || r.Num(V::BALANCE_FUTURE) < 0
                              || r.Num(V::BALANCE_FUTURE_CARDS) < 0;
        // Only one branch of this chain runs: an empty row is not reported for its balance, and a
        // row with a bad balance or no price is not tested against the limits.
        if (q <= 0 || r.Int(V::ID_GOODS) == 0) {
            s.rule(R::BLANKSTR);
        } else if (negative
                   || (!outgoing && r.Num(V::BALANCE_FUTURE_CARDS) < r.Num(V::QUANTITY_RS))) {
            s.rule(R::MINUSBALANCE);
        } else if (r.Num(V::PRICE) <= 0) {
            s.rule(R::NULLCENA);
        } else {
            limits(s, r, ctx, outgoing);
        }
        commonTail(s, r, ctx, outgoing);
        if (!outgoing && ctx.CheckMode) {
            const double dq = r.Num(V::QUANTITY_CHECK_DNMR);
            // Both sides are reduced to a fraction first, so 5 over 10 equals a counted 1 over 2.
            if (r.Quantity() != r.Num(V::QUANTITY_CHECK) / (dq == 0 ? 1 : dq))
                s.rule(R::CHECKQNT);
            const QString check = r.Str(V::BARCODECHECK);
            // A row with no check barcode yet is not a mismatch.
            if (!check.isEmpty() && check != r.Str(V::BARCODE))
                s.rule(R::CHECKBARCODE);
        }
    } catch (const Exception &) {
        // A row that cannot be read keeps the colours found so far.
    }
    // Out is a member of a local object, so without the move it would be copied.
    return std::move(s.Out);
}

QStringList CellRuleNames(TInvoiceProfile profile, const TInvoiceRowView &row, const QString &field,
                          const TInvoiceCellContext &ctx)
{
    QStringList r;
    // Direct colours have no name and appear in the list as empty strings, which keeps it as long
    // as the list of steps.
    for (const TCellStep &s : CellRules(profile, row, field, ctx))
        r << s.Rule;
    return r;
}

// Changes font and background in place, starting from the values the caller passes in; with no
// steps they stay as they were.
void ApplyCellSteps(const std::vector<TCellStep> &steps, const TShowColumnProperties &rules, const Field *field,
                    CellFont &font, TColor &background)
{
    for (const TCellStep &s : steps) {
        if (!s.Rule.isEmpty()) {
            rules.GetValue(s.Rule, field, font, background);
            continue;
        }
        // clNone means leave as is, so one step can set the background and keep the font colour of
        // an earlier one.
        if (s.Font != clNone)
            font.Color = s.Font;
        if (s.Background != clNone)
            background = s.Background;
        // A direct step can only add bold; other values leave the weight already set.
        if (s.Bold == zvBold)
            font.Font.setBold(true);
    }
}
