/*
 * Builds the in-memory dataset that holds imported supplier rows and works out its two calculated
 * fields. A constant table gives each field's name, type, size and kind, and the definition step
 * turns it into fields, labels, display formats and one calculation handler. Creating the dataset
 * defines fields only when there are none, then opens it empty, so field pointers held by an owner
 * stay usable across reloads. Sizes are matched to the invoice's rows between defining and
 * opening, because that step does nothing on an open dataset.
 */
#include "ImportDataset.h"

#include "MemDataSet.h"

namespace {

// One line of the field table. The calculated flag picks fkCalculated instead of fkData, and the
// register load and the row copy use that kind to leave such fields alone.
struct FieldSpec
{
    const char *name;
    ::DataType type;
    // Length of an ftString field; lines of the other types carry 0.
    int size;
    bool calculated;
};

// The fields in order. Money is currency; Int64 codes are large integers.
const FieldSpec kFields[] = {
    {"ID", ftAutoInc, 0, false},           {"ID_GOODS", ftLargeint, 0, false},
    {"NAME", ftString, 300, false},        {"Form", ftString, 300, false},
    {"SHELF_LIFE", ftDate, 0, false},      {"ID_CERTIFIERS", ftLargeint, 0, false},
    {"SHELF_LIFE_CERTIFICATE", ftDate, 0, false}, {"NAME_CERTIFICATE", ftString, 300, false},
    {"PRICE", ftCurrency, 0, false},       {"PRICE_W_NDS", ftCurrency, 0, false},
    {"PRICE_WO_NDS", ftCurrency, 0, false}, {"QUANTITY", ftFloat, 0, false},
    {"PLACE_CAP", ftInteger, 0, false},    {"PLACE_CAP1", ftInteger, 0, false},
    {"NDS", ftSmallint, 0, false},         {"NDS_OUT", ftSmallint, 0, false},
    {"PRICE_FIRST", ftCurrency, 0, false}, {"PRICE_FIRST_W_NDS", ftCurrency, 0, false},
    {"SERIA", ftString, 100, false},       {"CERTIFICATE", ftString, 50, false},
    {"Analize", ftString, 50, false},      {"ID_PRODUCERS", ftLargeint, 0, false},
    {"NAME_PRODUCER", ftString, 300, false}, {"ID_CERTIFIERS_ANALIZE", ftLargeint, 0, false},
    {"NAME_ANALIZE", ftString, 300, false}, {"DATE_CERTIFICATE", ftDate, 0, false},
    {"DATE_ANALIZE", ftDate, 0, false},    {"PRICE_RP", ftCurrency, 0, false},
    {"CUSTOMS_DECLARATION", ftString, 50, false}, {"BARCODE", ftString, 100, false},
    {"ISFLOATBARCODE", ftSmallint, 0, false}, {"Passport", ftString, 50, false},
    {"DATE_PASSPORT", ftDate, 0, false},   {"GRADE", ftSmallint, 0, false},
    {"GOST", ftString, 100, false},        {"ARTICLE_CARD", ftString, 50, false},
    {"REG_NUMBER", ftString, 100, false},  {"NAME_COUNTRY_THIS", ftString, 300, false},
    {"MaxPERCENT", ftSmallint, 0, false},  {"NAME_THIS", ftString, 300, false},
    {"PRICE_GOODS", ftCurrency, 0, false}, {"NAME_PRODUCER_THIS", ftString, 300, false},
    {"NAME_ANALIZE_THIS", ftString, 300, false}, {"NAME_CERTIFICATE_THIS", ftString, 300, false},
    {"MAXPERCENT_GOODS", ftSmallint, 0, false}, {"ID_COUNTRIES", ftLargeint, 0, false},
    {"NAME_COUNTRY", ftString, 300, false}, {"code_country", ftString, 10, false},
    {"ID_COUNTRIES_THIS", ftLargeint, 0, false}, {"PERCENT_FIRST", ftFloat, 0, false},
    {"PRICE_OUT", ftCurrency, 0, false},   {"SUMMARY_NDS", ftFloat, 0, false},
    {"ORG_FROM", ftString, 200, false},    {"SUMMARY_WO_NDS", ftCurrency, 0, false},
    {"SUMMARY", ftCurrency, 0, false},     {"PRICE_REGISTRY", ftCurrency, 0, false},
    {"action_lab", ftString, 10, false},   {"Article", ftString, 15, false},
    {"MNN", ftString, 200, false},         {"MNN_THIS", ftString, 200, false},
    {"ID_IMPORT_INVOICES_ROWS", ftLargeint, 0, false}, {"QUANTITY_REFUSED", ftFloat, 0, false},
    {"Capacity", ftFloat, 0, false},       {"AlcVolume", ftFloat, 0, false},
    {"ADV_PRICES_IN", ftString, 100, false},
    {"Adv_Price_In1", ftCurrency, 0, false}, {"Adv_Price_In2", ftCurrency, 0, false},
    {"Adv_Price_In3", ftCurrency, 0, false}, {"Adv_Price_In4", ftCurrency, 0, false},
    {"Adv_Price_In5", ftCurrency, 0, false}, {"Adv_Price_In6", ftCurrency, 0, false},
    {"Adv_Price_In7", ftCurrency, 0, false}, {"Adv_Price_In8", ftCurrency, 0, false},
    {"Adv_Price_In9", ftCurrency, 0, false}, {"Adv_Price_In10", ftCurrency, 0, false},
    {"VCode", ftString, 5, false},         {"Volume", ftFloat, 0, true},
    {"EGAIS_REGID", ftString, 30, false},  {"EGAIS_BREGID", ftString, 30, false},
    {"EGAIS_INFORMBREGID", ftString, 30, false}, {"Number_doc", ftString, 50, false},
    {"DATE_DOC", ftDate, 0, false},        {"NAME_STORAGE", ftString, 200, false},
    {"NAME_ORG_FROM", ftString, 200, false}, {"CODE_ORG_FROM", ftString, 30, false},
    {"CODE_STORAGE", ftString, 30, false}, {"FACTURA", ftString, 50, false},
    {"PAY_DEADLINE", ftDate, 0, false},    {"MARKS_BARCODES", ftMemo, 0, false},
    {"marks_count", ftInteger, 0, true},   {"IsMarking", ftSmallint, 0, false},
    {"DATE_PRODUCER_OUT", ftDate, 0, false}, {"GTIN", ftString, 50, false},
    {"CODE_CONSIGNOR", ftString, 30, false}, {"NAME_CONSIGNOR", ftString, 200, false},
};
// Adding or dropping a field means changing this number as well, so a line lost by accident stops
// the build instead of failing later in a lookup by name.
static_assert(sizeof kFields / sizeof kFields[0] == 95);

const char *const kMoneyFields[] = {"PRICE", "PRICE_WO_NDS", "PRICE_FIRST", "PRICE_RP"};

} // namespace

// Counts the CR LF pairs and adds one: "A\r\nB\r\nC" holds two pairs and gives 3, a single mark
// with no line end gives 1. A CR or LF standing alone does not separate marks.
int MarksCount(const QString &MarksText)
{
    // Worked out for every change of a row (a row of a packet is changed a score of times while
    // it is read): the CRs are found by the library's character search, no trimmed copy.
    const QStringView text(MarksText);
    const qsizetype n = text.size();
    qsizetype first = 0;
    // Only tells whether there is anything but white space; without it a text of blanks would
    // count as one mark.
    while (first < n && text[first].isSpace())
        ++first;
    if (first == n)
        return 0;
    int breaks = 0;
    // The bound at + 1 < n keeps the look at the next character inside the text when a CR is the
    // last one.
    for (qsizetype at = text.indexOf(u'\r'); at >= 0 && at + 1 < n; at = text.indexOf(u'\r', at + 1))
        if (text[at + 1] == u'\n') {
            ++breaks;
            // Steps onto the LF, so the next search starts after the whole pair.
            ++at;
        }
    return breaks + 1;
}

void DefineImportDataset(MemDataSet &Table)
{
    // Fields and their definitions are both dropped, so a second call starts from nothing instead
    // of adding the same names again. Pointers to the earlier fields must not be used after this.
    Table.Close();
    Table.ClearFields();
    Table.GetFieldDefs().Clear();
    for (const FieldSpec &f : kFields) {
        Field *field = Table.CreateField(QLatin1String(f.name), f.type, f.size, f.calculated ? fkCalculated : fkData);
        if (f.type == ftCurrency)
            field->Currency = true;
    }
    // The third section of the format is a space, so a zero price shows as a blank cell.
    for (const char *money : kMoneyFields)
        Table.FieldByName(QLatin1String(money))->DisplayFormat = QStringLiteral("#.00##;#.00##; ;");
    Table.FieldByName(QStringLiteral("Form"))->SetDisplayLabel(QStringLiteral("Форма выпуска"));
    Table.FieldByName(QStringLiteral("NAME_THIS"))->SetDisplayLabel(QStringLiteral("Наименование по списку товаров"));
    Table.FieldByName(QStringLiteral("NAME_COUNTRY_THIS"))->SetDisplayLabel(QStringLiteral("Страна"));
    Table.FieldByName(QStringLiteral("NAME_COUNTRY_THIS"))->Visible = false;
    Table.FieldByName(QStringLiteral("IsMarking"))->DisplayFormat = QStringLiteral("V; ; ;");
    // The handler below captures these pointers, so it fits just the fields made in this call;
    // defining again installs a new handler with new pointers.
    Field *quantity = Table.FieldByName(QStringLiteral("QUANTITY"));
    Field *capacity = Table.FieldByName(QStringLiteral("Capacity"));
    Field *volume = Table.FieldByName(QStringLiteral("Volume"));
    Field *marks = Table.FieldByName(QStringLiteral("MARKS_BARCODES"));
    Field *marksCount = Table.FieldByName(QStringLiteral("marks_count"));
    // The grid shows the marks as their text, not as a memo placeholder.
    marks->OnGetText = [](const Field &f, bool) { return f.AsString(); };
    // The last marks text counted and its count: a row's text is counted again only once it
    // has changed (every change of any field of a row works the calculation out again).
    Table.OnCalcFields = [=, counted = QString(), count = 0](DataSet &) mutable {
        // QUANTITY 10 with Capacity 0.5 gives Volume 5. A null or zero Capacity gives Null, which
        // the totals add as 0.
        if (!capacity->IsNull() && capacity->AsFloat() != 0)
            volume->SetAsFloat(quantity->AsFloat() * capacity->AsFloat());
        else
            volume->SetValue(Variant::null());
        const QString text = marks->AsString();
        // The sharing test is a cheap pointer check that spares comparing long texts. The starting
        // pair, empty text and 0, is already right for a row without marks, so such a row needs no
        // count.
        if (!text.isSharedWith(counted) && text != counted) {
            count = MarksCount(text);
            counted = text;
        }
        const int n = count;
        if (n > 0)
            marksCount->SetAsInteger(n);
        else
            marksCount->SetValue(Variant::null());
    };
}

void CreateImportDataset(MemDataSet &Table)
{
    // Fields are defined once and kept: TImportInvoice::bindTable holds pointers to them and hangs
    // its handlers on them, and a redefinition on each load would cut both off and undo adjusted
    // sizes.
    if (Table.FieldCount() == 0)
        DefineImportDataset(Table);
    Table.Close();
    Table.CreateDataSet();
    // With the log off the dataset holds just the current rows, not the earlier state of each
    // changed one.
    Table.SetLogChanges(false);
}

void AdjustFieldSizes(MemDataSet &Table, const MemDataSet &InvoiceRows)
{
    // Call it before CreateImportDataset; once the dataset is open the sizes stay as they are.
    if (Table.Active())
        return;
    for (Field *f : Table.FieldList()) {
        if (!f->IsStringField() || f->Kind() == fkCalculated)
            continue;
        // Sizes can shrink as well as grow: NAME is defined with 300, and becomes 200 if the
        // invoice's NAME has 200. A size of 0 on the other side gives no length to copy and is
        // passed over.
        if (const Field *other = InvoiceRows.FindField(f->FieldName()); other && other->IsStringField() && other->Size() > 0)
            f->SetSize(other->Size());
    }
}
