/*
 * Holds the marks of one import invoice row, lets the user flag them as refused and writes the
 * flags back to the database. SetIDInvoiceROW loads List; Toggle and SetAll edit it in memory
 * only, and Accept stores it. Accept relies on the row ID kept by SetIDInvoiceROW to find the
 * owner's row.
 */
#include "ImpInvMarks.h"

#include "DM.h"
#include "FbOneCall.h"
#include "ImportInvoice.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

namespace {

const QString kMarks = QStringLiteral("select * from imp_inv_m where id_import_invoices_rows = :id");
// The last condition skips marks whose stored flag already has the new value, nulls included, so
// unchanged rows are not rewritten.
const QString kUpdate = QStringLiteral(
    "update import_invoices_marks set isrefused = :isrefused where id = :id and isrefused is distinct from :isrefused2");

} // namespace

TImpInvMarks::TImpInvMarks(TDM *dm) : FDM(dm)
{
    // Counts posts, not real differences: SetAll adds one for each mark even if its flag stays the
    // same.
    List.AfterPost = [this](DataSet &) { ++FChangeCNT; };
}

void TImpInvMarks::SetIDInvoiceROW(qint64 ID)
{
    FIDInvoiceROW = ID;
    List.Close();
    uib::UIBReadQueryDB(&List, kMarks, {Variant(ID)}, FDM->GetDB());
    List.First();
}

void TImpInvMarks::Toggle()
{
    if (!List.Active() || List.IsEmpty())
        return;
    Field *f = List.FieldByName(QStringLiteral("isrefused"));
    List.Edit();
    // A null flag counts as 0, so null and 0 become 1, and 1 becomes 0.
    f->SetAsInteger(1 - (f->IsNull() ? 0 : f->AsInteger()));
    List.Post();
}

void TImpInvMarks::SetAll(bool refused)
{
    if (!List.Active())
        return;
    Field *f = List.FieldByName(QStringLiteral("isrefused"));
    List.DisableControls();
    for (List.First(); !List.Eof(); List.Next()) {
        List.Edit();
        f->SetAsInteger(refused ? 1 : 0);
        List.Post();
    }
    List.First();
    List.EnableControls();
}

bool TImpInvMarks::Scan(const QString &code)
{
    if (List.Active() && List.Locate(QStringLiteral("barcode"), Variant(code))) {
        CreateHint(QStringLiteral("Найден штрихкод"));
        return true;
    }
    CreateHintW(QStringLiteral("Штрихкода нет в списке!"));
    return false;
}

int TImpInvMarks::Accept(TImportInvoice *owner)
{
    int refused = 0;
    List.DisableControls();
    try {
        // One write transaction; left by an error it rolls back when destroyed.
        fb::Transaction tr(nullptr, FDM->GetDB());
        tr.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
        tr.StartTransaction();
        {
            fb::Statement q(nullptr, &tr);
            q.SetDatabase(FDM->GetDB());
            q.SetSQL(kUpdate);
            const Field *id = List.FieldByName(QStringLiteral("id"));
            const Field *flag = List.FieldByName(QStringLiteral("isrefused"));
            for (List.First(); !List.Eof(); List.Next()) {
                const Variant v(flag->IsNull() ? 0 : flag->AsInteger());
                // The values follow the order of the placeholders: new flag, mark ID, the flag
                // again for the comparison.
                fb::SetParamValues(q, {v, id->Value(), v});
                q.Execute();
                // Counts all refused marks, not just changed ones: flags 1, null and 0 give 1.
                if (v.toInt() != 0)
                    ++refused;
            }
        }
        tr.Commit();
    } catch (...) {
        List.EnableControls();
        throw;
    }
    List.First();
    List.EnableControls();
    // Reached only after the commit, so the owner's refused quantity changes only once the marks
    // are stored.
    if (owner && owner->Table.Active()
        && owner->Table.Locate(QStringLiteral("ID_IMPORT_INVOICES_ROWS"), Variant(FIDInvoiceROW))) {
        owner->Table.Edit();
        owner->Table.FieldByName(QStringLiteral("QUANTITY_REFUSED"))->SetAsFloat(refused);
        owner->GetMarks();
        owner->Table.Post();
    }
    return refused;
}
