#pragma once
// The cell colours of the two invoice grids. Each profile has a table of named rules (the
// fields each colours, the workstation's colour keys, bold); CellRules gives, for one cell of
// the current (or display) row, the rule applications in the order the grid applies them, a
// later one over an earlier one. Painting reads only the row's fields and the context: the
// selection, the VAT-rate control, the compare mode, the document date, the shelf-life days,
// the internal barcode prefix, and per-goods and per-reason answers cached on first use.
// A missing field reads as 0 or empty; colouring never raises.
#include "DateTime.h"
#include "ShowColumnProperties.h"
#include "WinColors.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class DataSet;
class Field;
class TAppIniFile;

enum class TInvoiceProfile { Incoming, Outgoing };

// A rule as the grid registers it (SetShowColumnProperty).
struct TInvoiceColourRule
{
    QString Name;
    QString Fields;   // ";"-separated, empty: every field
    TColor Font = clNone;
    TColor Background = clNone;
    TBoolValue Bold = zvUnassigned;
};

// The rules of the profile with the colours of the workstation's settings.
std::vector<TInvoiceColourRule> InvoiceColourRules(TInvoiceProfile profile, TAppIniFile &ini);

// The fields the rules read, resolved once per dataset (by name, any letter case).
class TInvoiceRowView
{
public:
    enum Id {
        ACTION_LAB, COLOR, FONTCOLOR, GOODS_MAX_PRICE, GOODS_MIN_PRICE, PRICE, PRICE_OUT, NDS, NDS_OUT, NDS_SUP,
        IDPRIMARY, TYPE_BS, GOODS_DNMR, ANALIZE, CERTIFICATE, REG_NUMBER, ISRECEPTED, ISLIVENEED, PRICE_RP,
        PRICE_REGISTRY, QUANTITY, QUANTITY_DNMR, ID_GOODS, BALANCE, BALANCE_DNMR, BALANCE_CARDS, BALANCE_FUTURE,
        BALANCE_FUTURE_CARDS, BALANCE_FUTURE_CARDS_DNMR, QUANTITY_RS, ISFLOATBARCODE, MAXPRICE_OUT, MAXPRICE_OUT_REG,
        MAXPERCENT_OPT, PERCENT_IN, PRICE_FIRST, SHELF_LIFE, PRICE_IN, ID_IN_INVOICES_ROWS, BARCODE, ISMARKING,
        MARKS_COUNT, QUANTITY_CHECK, QUANTITY_CHECK_DNMR, BARCODECHECK, CODE_DOC_REASONS_IN, Count
    };
    explicit TInvoiceRowView(const DataSet &ds) : FDs(ds) {}
    const DataSet &Rows() const { return FDs; }
    // The values of the row the dataset reads (its display record while the grid paints).
    double Num(Id id) const;
    qint64 Int(Id id) const;
    QString Str(Id id) const;
    DateTime Date(Id id) const;
    bool Empty(Id id) const;   // null, or an empty text
    // QUANTITY / QUANTITY_DNMR, a denominator of 0 counting as 1.
    double Quantity() const;

private:
    const DataSet &FDs;
    // The fields found by name; a reopened dataset makes new fields (possibly at the addresses
    // of the old ones), so they are found again whenever the dataset's field list changed (its
    // FieldsStamp; 0 before the first lookup).
    mutable std::array<Field *, Count> FFields{};
    mutable quint64 FStamp = 0;
    Field *f(Id id) const;
};

struct TInvoiceCellContext
{
    const QSet<qint64> *Selected = nullptr;   // by IDPRIMARY
    int VatControl = -1;                      // -1 off, else the rate drawn white on red
    bool CheckMode = false;                   // incoming: ActionCheckQNT
    DateTime DateDoc = 0;
    int ShelfLifeDaysC = 30;
    QString PrefixBarCodeGoods;
    // Whether goods lie in a marking filter (IsMarking counts apart); asked once per goods.
    std::function<bool(qint64 goods)> MarkedGoods;
    // Whether a reason code is disabled (outgoing); asked once per code.
    std::function<bool(const QString &code)> ReasonDisabled;
    // The colours of a rejected-series kind (default: the goods' bad-series port).
    std::function<bool(int type, TColor &font, TColor &background, bool &hasFont, bool &hasBack, bool &bold)>
        BadSeries;
    void ClearCaches() const
    {
        FMarked.clear();
        FReasons.clear();
    }
    bool IsMarkedGoods(qint64 goods) const;
    bool IsReasonDisabled(const QString &code) const;

private:
    mutable QHash<qint64, bool> FMarked;
    mutable QHash<QString, bool> FReasons;
};

// One application: a named rule, or colours given directly (Rule empty; clNone leaves one).
struct TCellStep
{
    QString Rule;
    TColor Font = clNone, Background = clNone;
    TBoolValue Bold = zvUnassigned;
};

// The applications for the cell of that field (upper or any case) in order.
std::vector<TCellStep> CellRules(TInvoiceProfile profile, const TInvoiceRowView &row, const QString &field,
                                 const TInvoiceCellContext &ctx);
// The rule names of CellRules, for tests and logs ("" for a direct colour).
QStringList CellRuleNames(TInvoiceProfile profile, const TInvoiceRowView &row, const QString &field,
                          const TInvoiceCellContext &ctx);
// Applies the steps to a cell through the grid's registered rules.
void ApplyCellSteps(const std::vector<TCellStep> &steps, const TShowColumnProperties &rules, const Field *field,
                    CellFont &font, TColor &background);
// A context with the settings of the workstation and database (shelf-life days, the barcode
// prefix), the goods' bad-series colours and the marking filters through the data module.
class TDM;
void InitCellContext(TInvoiceCellContext &ctx, TDM &dm);
