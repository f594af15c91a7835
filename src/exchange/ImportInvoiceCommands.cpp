/*
 * Carries out the import window's commands on the import dataset: totals, retail price check, cell
 * colouring, column filter, scanned codes, row copy, clearing codes and filling the header.
 * Functions that walk the rows with the dataset's own cursor disable its controls, remember the
 * place and go back to it, while the price count walks a clone instead. Commands that change codes
 * just set them and post, and the model's handlers then refresh the names. With controls enabled,
 * a barcode change also reaches the register.
 */
#include "ImportInvoiceCommands.h"

#include "DM.h"
#include "Formatting.h"
#include "ImportInvoice.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QSet>

namespace {

// If several goods carry the barcode, one of them is taken, with no order fixed between them.
const QString kGoodsByBarcode = QStringLiteral("select first 1 id,id_producers from goods where barcode = :barcode");
const QString kRegisteredBarcode = QStringLiteral("select first 1 * from producers_barcodes where barcode = :barcode");

// Codes cleared by each item of the clear-codes menu (0: all four).
// Header keys filled from the first row of a supplier file, in order: key, field, is a date.
const struct
{
    const char *key, *field;
    bool date;
} kHeaderFromRow[] = {
    {"ДАТА", "date_doc", true},
    {"СРОК ОПЛАТЫ", "pay_deadline", true},
    {"№", "number_doc", false},
    {"СЧЕТ-ФАКТУРА", "factura", false},
    {"Поставщик наименование", "name_org_from", false},
    {"Поставщик АЛЬТ.КОД", "code_org_from", false},
    {"Поставщик ДОП", "adv_org_from", false},
    {"ГРУЗОПОЛУЧАТЕЛЬ НАИМЕНОВАНИЕ", "name_storage", false},
    {"ГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД", "code_storage", false},
    {"КОНТРАГЕНТ ДОП", "adv_storage", false},
    {"Основание ДОП", "adv_doc_reason", false},
    {"Склад наименование", "name_consignor", false},
    {"Склад АЛЬТ.КОД", "code_consignor", false},
};

// The order is part of the contract with ClearImportCodes, where item number i + 1 clears entry i:
// 2 clears ID_PRODUCERS.
const char *const kCodes[] = {"ID_GOODS", "ID_PRODUCERS", "ID_CERTIFIERS", "ID_CERTIFIERS_ANALIZE"};

// A field the dataset does not have counts as empty, the same as Null or an empty text.
bool emptyField(const DataSet &t, const char *name)
{
    const Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() || f->AsString().isEmpty();
}

Currency money(const Field *f) { return f->IsNull() ? Currency() : f->AsCurrency(); }
double number(const Field *f) { return f->IsNull() ? 0.0 : f->AsFloat(); }

} // namespace

// Price and PriceWoNds are worked out as price times quantity, while the summary totals add the
// stored row sums, so the two can differ. Rows of 10 × 3 and 5 × 2 give a Price of 40 whatever
// their SUMMARY holds. Null counts as 0, and a closed dataset gives zeros.
TImportTotals ImportTotals(DataSet &t)
{
    TImportTotals r;
    if (!t.Active())
        return r;
    const Field *price = t.FieldByName(QStringLiteral("PRICE"));
    const Field *priceWo = t.FieldByName(QStringLiteral("PRICE_WO_NDS"));
    const Field *quantity = t.FieldByName(QStringLiteral("QUANTITY"));
    const Field *summary = t.FieldByName(QStringLiteral("SUMMARY"));
    const Field *summaryWo = t.FieldByName(QStringLiteral("SUMMARY_WO_NDS"));
    const Field *volume = t.FieldByName(QStringLiteral("Volume"));
    const Bookmark here = t.GetBookmark();
    t.DisableControls();
    // The products are collected as the labels collect them and rounded to money once.
    double priceSum = 0, priceWoSum = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        const double q = number(quantity);
        priceSum += number(price) * q;
        priceWoSum += number(priceWo) * q;
        r.Summary += money(summary);
        r.SummaryWoNds += money(summaryWo);
        r.Volume += number(volume);
    }
    r.Price = Currency::fromDouble(priceSum);
    r.PriceWoNds = Currency::fromDouble(priceWoSum);
    // A row that cannot be found again is left.
    try {
        if (t.BookmarkValid(here))
            t.GotoBookmark(here);
    } catch (...) {
    }
    t.EnableControls();
    return r;
}

// Walks a cloned cursor over the same rows, so the window's current row does not move and no
// bookmark is needed. Null and 0 both mean that no retail price is set.
int CntPricesOut(MemDataSet &t)
{
    if (!t.Active() || t.IsEmpty())
        return 0;
    MemDataSet clone;
    clone.CloneCursor(t);
    const Field *out = clone.FieldByName(QStringLiteral("PRICE_OUT"));
    int n = 0;
    for (clone.First(); !clone.Eof(); clone.Next())
        if (!out->IsNull() && out->AsFloat() != 0)
            ++n;
    return n;
}

int CheckOutPrices(MemDataSet &t)
{
    const int n = CntPricesOut(t);
    if (n > 0)
        CreateHintI(QStringLiteral("Внимание: есть строки с ценами розницы!\rКоличество позиций: ") + QString::number(n));
    return n;
}

// Without goods code or name the answer is true for every column, so the whole row is coloured.
// Otherwise a column looks at its own code and name: a producer code whose name is empty, as
// RefreshThisFields leaves it for an unknown code, colours just the producer columns.
bool ColorBlankCell(const DataSet &t, const QString &fieldName)
{
    if (emptyField(t, "ID_GOODS") || emptyField(t, "NAME_THIS"))
        return true;
    const QString f = fieldName.toUpper();
    if (f == QLatin1String("NAME_PRODUCER") || f == QLatin1String("ID_PRODUCERS"))
        return emptyField(t, "ID_PRODUCERS") || emptyField(t, "NAME_PRODUCER_THIS");
    if (f == QLatin1String("NAME_CERTIFICATE") || f == QLatin1String("ID_CERTIFIERS"))
        return emptyField(t, "ID_CERTIFIERS") || emptyField(t, "NAME_CERTIFICATE_THIS");
    if (f == QLatin1String("NAME_ANALIZE") || f == QLatin1String("ID_CERTIFIERS_ANALIZE"))
        return emptyField(t, "ID_CERTIFIERS_ANALIZE") || emptyField(t, "NAME_ANALIZE_THIS");
    return false;
}

// The first column with the title wins, compared without regard to case. No match gives an empty
// name, which SetColumnFilter takes as a call to switch the filter off.
QString GetFieldByTitle(const std::vector<std::pair<QString, QString>> &columns, const QString &title)
{
    for (const auto &[t, field] : columns)
        if (t.compare(title, Qt::CaseInsensitive) == 0)
            return field;
    return QString();
}

QStringList ColumnFilterValues(DataSet &t, const QString &fieldName)
{
    QStringList values;
    const Field *f = t.Active() ? t.FindField(fieldName) : nullptr;
    if (!f)
        return values;
    QSet<QString> seen;
    const Bookmark here = t.GetBookmark();
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) {
        // Values are folded to upper case before the duplicate check, so "Abc" and "ABC" make one
        // entry, and SetColumnFilter folds its value the same way.
        const QString v = f->AsString().toUpper();
        if (!seen.contains(v)) {
            seen.insert(v);
            values << v;
        }
    }
    if (t.BookmarkValid(here))
        t.GotoBookmark(here);
    t.EnableControls();
    values.sort();
    // All empty values are dropped and a single one is put in front after sorting; choosing it
    // turns the filter off.
    values.removeAll(QString());
    values.prepend(QString());
    return values;
}

void SetColumnFilter(DataSet &t, const QString &fieldName, const QString &value)
{
    if (fieldName.isEmpty() || value.isEmpty()) {
        t.SetFiltered(false);
        return;
    }
    t.SetFilter({FilterCondition{fieldName, Variant(value.toUpper()), true}});
    t.SetFiltered(true);
}

// The length decides what was scanned: up to 13 characters is a goods barcode, 150 or more is a
// mark. A code of 14 to 149 characters is left in the argument untouched, while a handled one is
// cleared.
void ImportScannerEvent(TImportInvoice &imp, QString &code)
{
    MemDataSet &t = imp.Table;
    if (!t.Active())
        return;
    const QString scanned = code;
    if (scanned.size() <= 13) {
        code.clear();
        if (t.IsEmpty())
            return;
        t.Edit();
        // With controls enabled this also writes the barcode to the register row at once, whether
        // or not goods are found for it below.
        t.FieldByName(QStringLiteral("BARCODE"))->SetAsString(scanned);
        fb::Database *db = imp.DM()->GetDB();
        const fb::VarArr goods = uib::UIBQueryValuesDB(kGoodsByBarcode, {Variant(scanned)}, db);
        // The goods list has priority; registered barcodes are asked only when it gives no ID. If
        // neither knows the barcode, the row keeps its old codes and just takes the new barcode.
        if (!goods.empty() && !goods[0].isNullOrEmpty()) {
            t.FieldByName(QStringLiteral("ID_GOODS"))->SetValue(goods[0]);
            t.FieldByName(QStringLiteral("ID_PRODUCERS"))->SetValue(goods[1]);
            CreateHintI(QStringLiteral("Штрихкод найден в справочнике товаров"));
        } else {
            MemDataSet reg;
            uib::UIBReadQueryDB(&reg, kRegisteredBarcode, {Variant(scanned)}, db);
            if (!reg.IsEmpty()) {
                t.FieldByName(QStringLiteral("ID_GOODS"))->SetValue(reg.FieldByName(QStringLiteral("id_goods"))->Value());
                t.FieldByName(QStringLiteral("ID_PRODUCERS"))->SetValue(reg.FieldByName(QStringLiteral("id_producers"))->Value());
                CreateHintI(QStringLiteral("Штрихкод найден в реестре зарегистрированных штрихкодов"));
            } else {
                CreateHint(QStringLiteral("Не найден штрихкод в справочнике товаров либо в реестре зарегистрированных штрихкодов"));
            }
        }
        // The post brings in the names belonging to the new codes through the BeforePost handler.
        t.Post();
        return;
    }
    if (scanned.size() < 150)
        return;
    code.clear();
    const Field *marks = t.FieldByName(QStringLiteral("MARKS_BARCODES"));
    const Bookmark here = t.GetBookmark();
    bool found = false;
    t.DisableControls();
    for (t.First(); !t.Eof() && !found; t.Next()) {
        const QStringList lines = marks->AsString().split(QStringLiteral("\r\n"));
        if (lines.contains(scanned))
            found = true;
        // Leaves before the loop's Next, so the cursor stays on the row that holds the mark.
        if (found)
            break;
    }
    // The old place is restored only after a failed search; a found mark is meant to stay current.
    if (!found && t.BookmarkValid(here))
        t.GotoBookmark(here);
    t.EnableControls();
    if (found)
        CreateHintI(QStringLiteral("Марка найдена!"));
    else
        CreateHintW(QStringLiteral("Марка не найдена в накладной: \r\n") + scanned);
}

void DuplicateImportRow(TImportInvoice &imp)
{
    MemDataSet &t = imp.Table;
    if (!t.Active() || t.IsEmpty())
        return;
    std::vector<std::pair<Field *, Variant>> values;
    // Values are taken before Insert, since the fields then show the new row. The ID is left out
    // because the new row gets its own, and calculated fields are worked out again.
    for (Field *f : t.FieldList())
        if (f->Kind() == fkData && f->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            values.emplace_back(f, f->Value());
    t.Insert();
    // The copy writes back to the same register row, but only after it exists.
    t.DisableControls();
    for (auto &[f, v] : values)
        f->SetValue(v);
    t.EnableControls();
    t.Post();
}

// Here 0 clears all four codes and 1 to 4 a single one. The post after each row empties the names
// that hang on the cleared codes; clearing the producer takes the country with it.
void ClearImportCodes(TImportInvoice &imp, int which)
{
    MemDataSet &t = imp.Table;
    if (!t.Active()) {
        CreateHintE(QStringLiteral("Ошибка! Таблица еще не открыта"));
        return;
    }
    const Bookmark here = t.GetBookmark();
    // Besides saving repaints, this keeps the pass over all rows from writing anything to the
    // register.
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        for (int i = 0; i < 4; ++i)
            if (which == 0 || which == i + 1)
                t.FieldByName(QLatin1String(kCodes[i]))->Clear();
        t.Post();
    }
    if (t.BookmarkValid(here))
        t.GotoBookmark(here);
    t.EnableControls();
    CreateHint(QStringLiteral("Очистка кодов окончена"));
}

// Adds only keys the header does not have yet, so values already there win over the file's. The
// cursor is left on the first row.
void FillHeaderFromFirstRow(TImportInvoice &imp)
{
    MemDataSet &t = imp.Table;
    if (!t.Active() || t.IsEmpty())
        return;
    t.First();
    for (const auto &h : kHeaderFromRow) {
        const QString key = QString::fromUtf8(h.key);
        // A listed field that the dataset does not have is skipped like an empty one.
        const Field *f = t.FindField(QLatin1String(h.field));
        if (!f || f->IsNull() || imp.FHeader.IndexOfName(key) >= 0)
            continue;
        if (h.date) {
            const double d = f->Value().toDouble();
            // A date of 0 stands for no date and would otherwise be written as a real day.
            if (d != 0)
                imp.FHeader.SetValue(key, DateToStr(d));
        } else if (!f->AsString().isEmpty()) {
            imp.FHeader.SetValue(key, f->AsString());
        }
    }
}
