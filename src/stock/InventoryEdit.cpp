/*
 * Applies manual edits to an inventory sheet: typed counts, prices, text parameters, shelf life,
 * producer, row deletion, and bulk clearing or recounting. Single-row edits take their target from
 * the current record of the sheet's table, write straight to the database and then call RefreshRow
 * for that row. Changes to counts and prices, and deletions, also raise OnChanged. The bulk
 * operations ClearCounts and Recount do neither, so their caller has to reload what is displayed.
 */
#include "InventoryEdit.h"

#include "DM.h"
#include "InventarSettings.h"
#include "InventorySheet.h"
#include "UiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <cmath>

namespace {

// Field of the rows table → parameter.
const std::pair<const char *, InventoryParam> kParamFields[] = {
    {"PRICE_OUT", InventoryParam::Price},    {"PRICE_SUP", InventoryParam::PriceIn},
    {"SERIA", InventoryParam::Seria},        {"SHELF_LIFE", InventoryParam::ShelfLife},
    {"BARCODE", InventoryParam::Barcode},    {"PRICE_OUT_DNMR", InventoryParam::PricePart},
    {"NAME_PRODUCER", InventoryParam::Producer},
};

// Counted balances and parts of a sheet, cleared or set to the book values; the dates bound
// the rows by DATE_DOC when given.
const QString kClearRows = QStringLiteral(
    "update inventories_rows r set r.balance_real = null, r.balance_real_dnmr = null\n"
    "where r.id_inventories = :id and (:after is null or r.date_doc >= :after2) and (:before is null or r.date_doc <= :before2)");
const QString kRestoreRows = QStringLiteral(
    "update inventories_rows r set r.balance_real = r.balance, r.balance_real_dnmr = r.balance_dnmr\n"
    "where r.id_inventories = :id and (:after is null or r.date_doc >= :after2) and (:before is null or r.date_doc <= :before2)");
// Marks carry no date condition of their own; they are selected through their parent rows, so the
// same bounds pick the same rows as in the row statements.
const QString kClearMarks = QStringLiteral(
    "update inventories_marks m set m.balance_real_part = null, m.balance_real_part_dnmr = null\n"
    "where m.id_inventories_rows in (select r.id from inventories_rows r where r.id_inventories = :id\n"
    "  and (:after is null or r.date_doc >= :after2) and (:before is null or r.date_doc <= :before2))");
const QString kRestoreMarks = QStringLiteral(
    "update inventories_marks m set m.balance_real_part = m.balance_part, m.balance_real_part_dnmr = m.balance_part_dnmr\n"
    "where m.id_inventories_rows in (select r.id from inventories_rows r where r.id_inventories = :id\n"
    "  and (:after is null or r.date_doc >= :after2) and (:before is null or r.date_doc <= :before2))");

// A typed surplus refused: the rule's text and where the setting that allows it is found.
QString surplusRefused()
{
    return QStringLiteral("Настройки Вашей программы запрещают ввод излишков.\r\nРазрешить ввод: Установки → Документы → "
                          "Инвентаризация → «") +
           InventarCanTypeSurplusCaption() + QStringLiteral("»");
}

// A zero date means no bound and becomes null, which switches that condition off in the SQL. The
// time of day is dropped, so 45000.75 binds as 45000.
Variant dateBound(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(std::floor(d)); }

} // namespace

// The comparison ignores case. Fields outside the table give None, which is how CanEditParam
// refuses a column.
InventoryParam InventoryParamOfField(const QString &field)
{
    for (const auto &p : kParamFields)
        if (field.compare(QLatin1String(p.first), Qt::CaseInsensitive) == 0)
            return p.second;
    return InventoryParam::None;
}

TInventoryEditor::TInventoryEditor(TInventorySheet *sheet) : FSheet(sheet) {}

// Returns 0 for a closed or empty table and for a null ID; the row edits treat 0 as nothing to do.
qint64 TInventoryEditor::currentId() const
{
    if (!FSheet->Table.Active() || FSheet->Table.IsEmpty())
        return 0;
    const Field *f = FSheet->Table.FieldByName(QStringLiteral("ID"));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// Checks run before anything is written, and true is returned only after the row has been updated.
// With additional set the entry is added to the count already loaded: 3 counted plus 2 typed
// stores 5, otherwise 2 replaces the 3.
bool TInventoryEditor::TypeCount(const TRational &entry, bool additional)
{
    const qint64 id = currentId();
    if (id == 0 || !FSheet->CheckStatus(true))
        return false;
    const DataSet &t = FSheet->Table;
    // Reads a fraction from the loaded record, not from the database; a null numerator is 0 and a
    // null denominator 1.
    auto frac = [&](const char *n, const char *d) {
        const Field *nf = t.FieldByName(QLatin1String(n));
        const Field *df = t.FieldByName(QLatin1String(d));
        return MakeRational(nf->IsNull() ? 0 : nf->AsLargeInt(), df->IsNull() ? 1 : int32_t(df->AsInteger()));
    };
    const TRational value = additional ? frac("BALANCE_REAL", "BALANCE_REAL_DNMR") + entry : entry;
    // The resulting total is tested, not the entry alone: with book balance 5, a count of 3 plus
    // an additional 3 gives 5 - 6 = -1 and needs the surplus setting. A count equal to the book
    // balance passes.
    if (frac("BALANCE", "BALANCE_DNMR") - value < RationalInit(0) && !InventarCanTypeSurplus(*FSheet->DataModule()->Ini())) {
        // The sound of the settings, and always the text: a beep alone does not say why.
        if ((InventarIndex == 0 || InventarIndex == 1) && Refusal)
            Refusal();
        CreateHintW(surplusRefused(), QStringLiteral("!"));
        return false;
    }
    // Marks hold counted parts of their own, which the update below does not touch, so a row with
    // marks is refused. A null count of marks means none.
    const Field *marks = t.FieldByName(QStringLiteral("MARKSCOUNT"));
    if (!marks->IsNull() && marks->AsLargeInt() > 0) {
        CreateHintW(QStringLiteral("Запрещено редактирование количества для товаров, имеющих марки."), QStringLiteral("!"));
        return false;
    }
    uib::UIBExecSQLDB(QStringLiteral("update inventories_rows set balance_real = :n, balance_real_dnmr = :d where id = :id"),
                      {InventoryCountNumerator(value), InventoryCountDenominator(value), Variant(id)}, FSheet->DB(), true);
    // The refresh comes before OnChanged so that handlers run after the row has been re-read.
    FSheet->RefreshRow(id);
    if (OnChanged)
        OnChanged();
    return true;
}

bool TInventoryEditor::CanEditParam(const QString &field) const
{
    return currentId() != 0 && InventoryParamOfField(field) != InventoryParam::None;
}

// The statement must take the value first and the row ID second. OnChanged is not raised here;
// callers that need it do so themselves.
void TInventoryEditor::writeRow(const QString &sql, const Variant &value)
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    uib::UIBExecSQLDB(sql, {value, Variant(id)}, FSheet->DB(), true);
    FSheet->RefreshRow(id);
}

// The column name is one of two fixed literals and only the text is bound; any other parameter
// leaves before the statement is built.
void TInventoryEditor::SetText(InventoryParam param, const QString &text)
{
    const QString column = param == InventoryParam::Seria ? QStringLiteral("seria") : QStringLiteral("barcode");
    if (param != InventoryParam::Seria && param != InventoryParam::Barcode)
        return;
    writeRow(QStringLiteral("update inventories_rows set ") + column + QStringLiteral(" = :v where id = :id"), Variant(text.trimmed()));
}

// The amount is converted to Currency before binding. A parameter that is not a price returns
// without raising OnChanged.
void TInventoryEditor::SetPrice(InventoryParam param, double value)
{
    if (param == InventoryParam::PriceIn) {
        writeRow(QStringLiteral("update inventories_rows set price_in = :v where id = :id"), Variant(Currency::fromDouble(value)));
    } else if (param == InventoryParam::Price) {
        writeRow(QStringLiteral("update inventories_rows set price = :v where id = :id"), Variant(Currency::fromDouble(value)));
    } else if (param == InventoryParam::PricePart) {
        const Field *dnmr = FSheet->Table.FieldByName(QStringLiteral("DNMR"));
        // The typed price is for one part while the column holds the price of the whole unit, so
        // it is multiplied by DNMR: 2.50 with DNMR 10 is stored as 25.00. A null or zero DNMR
        // counts as 1.
        const int parts = dnmr->IsNull() || dnmr->AsInteger() == 0 ? 1 : dnmr->AsInteger();
        writeRow(QStringLiteral("update inventories_rows set price = :v where id = :id"),
                 Variant(Currency::fromDouble(value * parts)));
    } else
        return;
    if (OnChanged)
        OnChanged();
}

// A zero date clears the shelf life; otherwise only the whole day is stored.
void TInventoryEditor::SetShelfLife(DateTime date)
{
    writeRow(QStringLiteral("update inventories_rows set shelf_life = :v where id = :id"),
             date == 0 ? Variant::null() : Variant::fromDateTime(std::floor(date)));
}

// A producer of 0 is ignored, so this method cannot remove a producer from a row.
void TInventoryEditor::SetProducer(qint64 producer)
{
    const qint64 id = currentId();
    if (id == 0 || producer == 0)
        return;
    // The producer's name and country are copied into the row, so all four columns must change
    // together. A producer without a country sets both country columns to null. The ID is passed
    // once for each of its four differently named parameters.
    uib::UIBExecSQLDB(QStringLiteral("update inventories_rows r set r.id_producers = :producer,\n"
                                     "  r.name_producer = (select p.name from producers p where p.id = :producer2),\n"
                                     "  r.id_countries = (select p.id_countries from producers p where p.id = :producer3),\n"
                                     "  r.name_country = (select c.name from producers p join countries c on c.id = p.id_countries\n"
                                     "    where p.id = :producer4)\n"
                                     "where r.id = :id"),
                      {Variant(producer), Variant(producer), Variant(producer), Variant(producer), Variant(id)}, FSheet->DB(), true);
    FSheet->RefreshRow(id);
}

// With restore set, the book values become the counted ones; otherwise the counts become null, not
// 0. Zero dates cover the whole sheet, and given bounds are inclusive.
void TInventoryEditor::ClearCounts(bool restore, DateTime after, DateTime before)
{
    if (!FSheet->CheckStatus(true))
        return;
    // Each bound is passed twice, for the null test and for the comparison. All four statements
    // share this parameter order, so a change to one must be made in the others.
    const fb::VarArr params{Variant(FSheet->ID()), dateBound(after), dateBound(after), dateBound(before), dateBound(before)};
    // Rows and marks change in one transaction, so their counted values cannot be committed
    // separately.
    fb::WorkScope scope(FSheet->DB(), true);
    uib::UIBExecSQLTr(restore ? kRestoreRows : kClearRows, params, scope.transaction());
    uib::UIBExecSQLTr(restore ? kRestoreMarks : kClearMarks, params, scope.transaction());
    scope.Commit();
}

// The missing sheet is tested first because it has its own message; the recalculation itself is
// done by a stored procedure in the database.
void TInventoryEditor::Recount()
{
    if (FSheet->ID() == 0) {
        CreateHintW(QStringLiteral("Не указана инвентарная ведомость"));
        return;
    }
    if (!FSheet->CheckStatus(true))
        return;
    fb::WorkScope scope(FSheet->DB(), true);
    uib::UIBExecSQLTr(QStringLiteral("execute procedure recount_inventory_balances(:id)"), {Variant(FSheet->ID())},
                      scope.transaction());
    scope.Commit();
}

// The sheet ID in the condition keeps a row ID belonging to another sheet from deleting anything.
void TInventoryEditor::DeleteRow(qint64 rowId)
{
    if (rowId == 0)
        return;
    uib::UIBExecSQLDB(QStringLiteral("delete from inventories_rows where id = :id and id_inventories = :sheet"),
                      {Variant(rowId), Variant(FSheet->ID())}, FSheet->DB(), true);
    FSheet->RefreshRow(rowId);
    if (OnChanged)
        OnChanged();
}
