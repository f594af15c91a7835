/*
 * Picks the price-list rows that suit one wanted item, copies them into CDS and lets quantities be
 * ordered on them by branch. OpenData fills the copy and must run before the key handlers have
 * rows to work on. Quantities live in FMP's order buffer; the order columns and sums in CDS are
 * redrawn from it after each change. EnterPreqAmount and KeyEnter also pass amounts on to the
 * shortage line through AddToLine. OldPREQField carries the last used order column from one key
 * press to the next.
 */
#include "PreqGetGoods.h"

#include "MultiPrice.h"
#include "ShortageList.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// IsOrderColumn recognises an order column by this prefix alone, ignoring letter case.
const QString kOrderPrefix = QStringLiteral("PREQ_FLD");

} // namespace

std::vector<qint64> SplitGoodsGroupsText(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    std::vector<qint64> out;
    // Empty pieces and pieces that are not whole numbers are dropped without an error, while order
    // and duplicates are kept: "12; 7,,abc,5" gives 12, 7, 5.
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok)
            out.push_back(id);
    }
    return out;
}

QString JoinGoodsGroupsText(const std::vector<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The shortage list may be null; AddToLine then does nothing and ordering still works.
TPreqGetGoods::TPreqGetGoods(TMultiPrice &multiPrice, TShortageList *shortage) : FMP(multiPrice), FSL(shortage) {}

bool TPreqGetGoods::IsOrderColumn(const QString &name) { return name.startsWith(kOrderPrefix, Qt::CaseInsensitive); }

void TPreqGetGoods::OpenData()
{
    OldPREQField.clear();
    FCurrAmount = 0;
    DataSet &main = FMP.MainDS;
    std::vector<std::vector<Variant>> rows;
    if (main.Active()) {
        // The search below walks the price list itself, so its position is saved and its controls
        // are held back until it is restored.
        const Bookmark bm = main.GetBookmark();
        main.DisableControls();
        Field *fGoods = main.FieldByName(QStringLiteral("ID_GOODS"));
        Field *fProducers = main.FieldByName(QStringLiteral("ID_PRODUCERS"));
        Field *fNameIdx = main.FieldByName(QStringLiteral("NAME_IDX"));
        Field *fName = main.FieldByName(QStringLiteral("NAME"));
        const QString text = CurrentNameGoods.trimmed();
        const QString upper = text.toUpper();
        // Zero IDs and an empty text match nothing. The prefix search reads NAME_IDX, the
        // substring search reads NAME, and both ignore letter case.
        auto matches = [&]() {
            switch (RBIndex) {
            case rbGoods: return CurrentIDGoods != 0 && fGoods->AsLargeInt() == CurrentIDGoods;
            case rbGoodsAndProducers:
                return CurrentIDGoods != 0 && CurrentIDProducers != 0 && fGoods->AsLargeInt() == CurrentIDGoods
                       && fProducers->AsLargeInt() == CurrentIDProducers;
            case rbGoodsLeftName: return !text.isEmpty() && fNameIdx->AsString().startsWith(text, Qt::CaseInsensitive);
            case rbGoodsContainingName: return !text.isEmpty() && fName->AsString().toUpper().contains(upper);
            default: return false;
            }
        };
        // Tells beforehand whether the chosen mode has something to look for, so an empty
        // criterion costs no pass over the price list.
        const bool searchable = (RBIndex == rbGoods && CurrentIDGoods != 0)
                                || (RBIndex == rbGoodsAndProducers && CurrentIDGoods != 0 && CurrentIDProducers != 0)
                                || ((RBIndex == rbGoodsLeftName || RBIndex == rbGoodsContainingName) && !text.isEmpty());
        if (searchable) {
            main.First();
            while (!main.Eof() && !matches())
                main.Next();
            while (!main.Eof()) {
                // With CheckNotRegGoods set, a matching row is taken only if its ID_GOODS is Null
                // or 0.
                if (!CheckNotRegGoods || fGoods->IsNull() || fGoods->AsLargeInt() == 0) {
                    std::vector<Variant> row;
                    row.reserve(main.FieldCount());
                    for (const FieldDef &d : main.GetFieldDefs())
                        row.push_back(main.FieldByName(d.Name)->Value());
                    rows.push_back(std::move(row));
                }
                main.Next();
                // Substring matches may be scattered, so the scan skips over gaps to the end. The
                // other modes stop at the first row that does not match and so rely on matching
                // rows being adjacent: for goods 5, 5, 7, 5 a search for 5 takes the first two.
                if (RBIndex == rbGoodsContainingName)
                    while (!main.Eof() && !matches())
                        main.Next();
                else if (!main.Eof() && !matches())
                    break;
            }
        }
        if (main.BookmarkValid(bm))
            main.GotoBookmark(bm);
        main.EnableControls();
        CDS.Close();
        // Values were collected in the order of GetFieldDefs, the same definitions passed here, so
        // each value lands in its own column.
        CDS.AssignData(main.GetFieldDefs(), std::move(rows));
        for (int i = 0; i < CDS.FieldCount(); ++i)
            if (Field *f = main.FindField(CDS.Fields(i)->FieldName())) {
                CDS.Fields(i)->DisplayFormat = f->DisplayFormat;
                CDS.Fields(i)->Currency = f->Currency;
            }
    } else {
        CDS.Close();
        // Without an open price list the copy is left with no columns and no rows; the refresh
        // loop below then has nothing to do.
        CDS.AssignData(FieldDefs(), {});
    }
    CDS.SetLogChanges(false);
    // The order columns show the buffer.
    for (CDS.First(); !CDS.Eof(); CDS.Next())
        RefreshCurrentRow();
    CDS.First();
}

QString TPreqGetGoods::EntryColumn() const
{
    // The last used column wins while CDS still has it; otherwise the first branch with a column
    // is taken, and an empty name means there is none.
    if (!OldPREQField.isEmpty() && CDS.FindField(OldPREQField))
        return OldPREQField;
    for (qint64 b : FMP.BranchesList)
        if (CDS.FindField(TMultiPrice::GetPreqFieldName(b)))
            return TMultiPrice::GetPreqFieldName(b);
    return QString();
}

void TPreqGetGoods::RefreshCurrentRow()
{
    if (!CDS.Active() || CDS.IsEmpty())
        return;
    // The copied ID is the link back to the price-list row; the order buffer is asked by this ID
    // and the branch.
    const qint64 rowId = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    CDS.Edit();
    qint64 total = 0;
    for (qint64 b : FMP.BranchesList) {
        Field *f = CDS.FindField(TMultiPrice::GetPreqFieldName(b));
        // A branch without a column in CDS is skipped, so its quantity does not enter the sums
        // either.
        if (!f)
            continue;
        const int q = FMP.OrderQuantity(rowId, b);
        // Zero is shown as an empty cell. Quantities 2 and 3 at a price of 10.50 give a total of 5
        // and SUMM 52.50.
        if (q != 0)
            f->SetAsInteger(q);
        else
            f->Clear();
        total += q;
    }
    Field *fSumm = CDS.FindField(QStringLiteral("SUMM"));
    Field *fSummDisc = CDS.FindField(QStringLiteral("SUMM_DISCOUNT"));
    if (fSumm)
        fSumm->SetAsCurrency(CDS.FieldByName(QStringLiteral("PRICE"))->AsCurrency() * total);
    if (fSummDisc)
        fSummDisc->SetAsCurrency(CDS.FieldByName(QStringLiteral("PRICE_DISCOUNT"))->AsCurrency() * total);
    CDS.Post();
}

void TPreqGetGoods::AddToLine(int delta)
{
    if (!FSL || !FSL->Active() || FSL->CDSExtDefect.IsEmpty() || delta == 0)
        return;
    MemDataSet &l = FSL->CDSExtDefect;
    if (l.State() != dsEdit)
        l.Edit();
    Field *f = l.FieldByName(QStringLiteral("PREQ"));
    // Adds a signed difference, so lowering an order lowers PREQ in the current shortage line.
    f->SetAsInteger(f->AsInteger() + delta);
    l.Post();
}

void TPreqGetGoods::SetOrder(int value, qint64 branch, int &before)
{
    const qint64 rowId = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The buffer is changed first and hands back the quantity that EnterPreqAmount treats as the
    // previous one; the refresh must follow, because it reads the buffer.
    before = FMP.AddPReqToCDS(false, rowId, value, branch);
    RefreshCurrentRow();
}

void TPreqGetGoods::EnterPreqAmount(int value, const QString &column)
{
    if (column.isEmpty() || !CDS.Active() || CDS.IsEmpty())
        return;
    OldPREQField = column;
    int before = 0;
    SetOrder(value, TMultiPrice::GetID_BranchFromFieldName(column), before);
    // The line receives only the change: going from 3 to 5 adds 2, and entering 3 again adds
    // nothing.
    AddToLine(value - before);
    FCurrAmount += value;
}

TPreqGetGoods::KeyAnswer TPreqGetGoods::KeyEnter(const QString &currentColumn, bool checkEnter)
{
    KeyAnswer a;
    if (IsOrderColumn(currentColumn))
        OldPREQField = currentColumn;
    if (checkEnter) {
        // A zero FCurrAmount is taken to mean nothing has been entered since OpenData, so
        // confirming orders NeedAmount in the last used column.
        if (FCurrAmount == 0 && CDS.Active() && !CDS.IsEmpty()) {
            int before = 0;
            SetOrder(NeedAmount, TMultiPrice::GetID_BranchFromFieldName(OldPREQField), before);
            AddToLine(NeedAmount);
        }
        a.What = KeyAnswer::CloseOk;
        return a;
    }
    a.What = KeyAnswer::EditAmount;
    // Offers the present quantity fully selected, so typing replaces it. Without a remembered
    // column the editor opens with no initial text, and the column name may be empty, which
    // EnterPreqAmount ignores.
    if (!OldPREQField.isEmpty() && CDS.FindField(OldPREQField)) {
        a.Column = OldPREQField;
        a.InitialText = CDS.FieldByName(OldPREQField)->AsString();
        a.SelectAll = true;
    } else {
        a.Column = EntryColumn();
    }
    return a;
}

TPreqGetGoods::KeyAnswer TPreqGetGoods::KeyDigit(QChar digit, const QString &currentColumn, int styleChoicePreq)
{
    KeyAnswer a;
    // Unless the style is 1, the cursor is in an order column and the key is a digit, the default
    // answer goes back and OldPREQField keeps its value.
    if (styleChoicePreq != 1 || !IsOrderColumn(currentColumn) || !digit.isDigit())
        return a;
    OldPREQField = currentColumn;
    a.What = KeyAnswer::EditAmount;
    a.Column = EntryColumn();
    // The digit that opened the editor becomes its first character; SelectAll is not set here, so
    // typing 1 and then 2 can build 12.
    a.InitialText = QString(digit);
    return a;
}

void TPreqGetGoods::KeyDelete(const QString &currentColumn)
{
    if (!CDS.Active() || CDS.IsEmpty())
        return;
    int before = 0;
    // Ordering zero makes the refresh empty the cell and recompute the row's sums.
    SetOrder(0, TMultiPrice::GetID_BranchFromFieldName(currentColumn), before);
}
