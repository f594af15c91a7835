/*
 * Keeps a set of row keys beside a grid and repaints the grid after the set changes. The helper is
 * a child object of the grid, so it goes with the grid and GetSelectionRowsHelper finds it by
 * searching the control's children. Single keys pass through SetSelected and whole datasets
 * through SetSelectionAll; both end in RefreshDataset, which asks for a repaint.
 */
#include "SelectionRowsHelper.h"

#include "Exceptions.h"
#include "zvDBGridControl.h"

// Runs while the base class is being constructed, so a wrong owner raises before the object gets a
// parent or a field is set.
static QObject *checkedOwner(QObject *owner)
{
    if (!qobject_cast<TzvDBGrid *>(owner))
        throw Exception(QStringLiteral("Owner должен быть элементом класса TCustomDBGrid"));
    return owner;
}

TSelectionRowsHelper::TSelectionRowsHelper(QObject *AOwner, int KeySize)
    : QObject(checkedOwner(AOwner)), FGrid(qobject_cast<TzvDBGrid *>(AOwner)), FKeySize(KeySize)
{
}

bool TSelectionRowsHelper::IsSelected(const QString &ID) const { return FKeys.count(ID) > 0; }

void TSelectionRowsHelper::SetSelected(const QString &ID, bool Value)
{
    if (IsSelected(ID) == Value)
        return;
    if (Value)
        FKeys.insert(ID);
    else
        FKeys.erase(ID);
    RefreshDataset();
}

void TSelectionRowsHelper::InvertSelection(const QString &ID) { SetSelected(ID, !IsSelected(ID)); }

void TSelectionRowsHelper::SetSelectionAll(TSelectionType SelType, const QString &KeyFieldName)
{
    DataSet *ds = FGrid->DataSetOf();
    if (ds && ds->Active()) {
        // RefreshDataset skips the repaint while controls are off, so both ways out enable them
        // before calling it.
        ds->DisableControls();
        const int recNo = ds->RecNo();
        try {
            Field *key = KeyFieldName.isEmpty() ? nullptr : ds->FieldByName(KeyFieldName);
            ds->First();
            while (!ds->Eof()) {
                const QString id = key ? key->AsString() : QString::number(ds->RecNo());
                switch (SelType) {
                case TSelectionType::stAll: FKeys.insert(id); break;
                case TSelectionType::stNone: FKeys.erase(id); break;
                case TSelectionType::stInvert:
                    // erase returns 0 for a key that was not marked, and then it is inserted. A
                    // key met on two rows is toggled twice and ends as it began.
                    if (!FKeys.erase(id))
                        FKeys.insert(id);
                    break;
                }
                ds->Next();
            }
        } catch (...) {
            try {
                ds->SetRecNo(recNo);
            } catch (...) {
            }
            ds->EnableControls();
            RefreshDataset();
            throw;
        }
        // A failure to return to the former record is swallowed, because the controls must still
        // be enabled below.
        try {
            ds->SetRecNo(recNo);
        } catch (...) {
        }
        ds->EnableControls();
    }
    RefreshDataset();
}

QStringList TSelectionRowsHelper::GetSelectionIDArray() const
{
    QStringList out;
    for (const QString &k : FKeys)
        out << k;
    return out;
}

void TSelectionRowsHelper::Clear()
{
    FKeys.clear();
    RefreshDataset();
}

void TSelectionRowsHelper::RefreshDataset()
{
    DataSet *ds = FGrid->DataSetOf();
    if (ds && !ds->ControlsDisabled())
        FGrid->viewport()->update();
}

TSelectionRowsHelper *GetSelectionRowsHelper(QObject *Control)
{
    if (Control)
        for (QObject *child : Control->children())
            if (auto *h = qobject_cast<TSelectionRowsHelper *>(child))
                return h;
    throw Exception(QStringLiteral("GetSelectionRowsHelper: искомый объект типа TSelectionRowsHelper не найден"));
}
