/*
 * Keeps two in-memory tables in step: CDS with the detailed order rows and CDSTotal with one row
 * per branch. CalcTotals refills both from the owner, then ShowSummary adds up CDS and writes the
 * results into CDSTotal. Edits of ticks and comments go through a post on CDS and end in
 * ShowSummary, while refusing an order changes the owner's buffer and rebuilds everything. The
 * constructor attaches handlers that act on later posts and scrolls, so loops over the tables
 * trigger them too. ShowSummary and Totals lift the branch filter to reach all rows, and
 * ApplyBranchFilter puts it back.
 */
#include "MultiPriceOrderTotal.h"

#include "FbOneCall.h"

namespace {

// Empty text is stored as null, which DuplicateComment relies on when it looks for rows without a
// comment.
Variant orNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

} // namespace

TMultiPriceOrderTotal::TMultiPriceOrderTotal(TMultiPrice *owner) : FOwner(owner)
{
    CreateTables();
}

QString TMultiPriceOrderTotal::StatusText(const Variant &status)
{
    // Null is tested before the number so that a missing supplier gets its own text instead of one
    // of the two status texts.
    if (status.isNull())
        return QStringLiteral("Не найдено");
    return status.toInt() != 0 ? QStringLiteral("Активен") : QStringLiteral("Отключен");
}

void TMultiPriceOrderTotal::CreateTables()
{
    FieldDefs &d = CDS.GetFieldDefs();
    d.Clear();
    for (const char *n : {"ID", "ID_BRANCH", "ID_BRANCH_NEW", "ID_PRICES_HEADERS"})
        d.Add(QLatin1String(n), ftLargeint);
    d.Add(QStringLiteral("NAME_ORG"), ftWideString, 150);
    d.Add(QStringLiteral("NAME_BRANCH"), ftWideString, 150);
    d.Add(QStringLiteral("CODE_PRICES_HEADERS"), ftWideString, 50);
    d.Add(QStringLiteral("STATUS_ORG"), ftSmallint);
    d.Add(QStringLiteral("POSITIONS"), ftInteger);
    d.Add(QStringLiteral("SUMM"), ftCurrency);
    d.Add(QStringLiteral("CHECKED"), ftSmallint);
    d.Add(QStringLiteral("CAN_USE"), ftSmallint);
    d.Add(QStringLiteral("COMMENT"), ftWideString, 100);
    // The field definitions must be complete before this call, and the handlers and formats below
    // need the fields it creates.
    CDS.CreateDataSet();
    CDS.FieldByName(QStringLiteral("STATUS_ORG"))->OnGetText = [](const Field &f, bool) { return StatusText(f.Value()); };
    CDS.FieldByName(QStringLiteral("SUMM"))->DisplayFormat = QStringLiteral(",0.00##");
    // The positive, negative and zero sections are each a blank, so the cell shows no digit for
    // either 0 or 1.
    for (const char *n : {"CHECKED", "CAN_USE"})
        CDS.FieldByName(QLatin1String(n))->DisplayFormat = QStringLiteral(" ; ; ");
    // Before a post a switched-off or missing supplier loses its tick.
    CDS.BeforePost = [](DataSet &ds) {
        Field *st = ds.FieldByName(QStringLiteral("STATUS_ORG"));
        Field *ch = ds.FieldByName(QStringLiteral("CHECKED"));
        // A tick of 1 times status 1 stays 1; times status 0, or a null status taken as 0, it
        // becomes 0. This runs on every post, so rows loaded by CalcTotals and rows whose comment
        // alone changes obey it as well.
        ch->SetAsInteger(ch->AsInteger() * (st->IsNull() ? 0 : st->AsInteger()));
    };

    FieldDefs &t = CDSTotal.GetFieldDefs();
    t.Clear();
    t.Add(QStringLiteral("ID"), ftLargeint);
    t.Add(QStringLiteral("ID_NEW"), ftLargeint);
    t.Add(QStringLiteral("NAME"), ftWideString, 200);
    t.Add(QStringLiteral("SUMM"), ftCurrency);
    t.Add(QStringLiteral("SUMMCHECKED"), ftCurrency);
    t.Add(QStringLiteral("COMMENT"), ftWideString, 200);
    CDSTotal.CreateDataSet();
    for (const char *n : {"SUMM", "SUMMCHECKED"})
        CDSTotal.FieldByName(QLatin1String(n))->DisplayFormat = QStringLiteral(",0.00");
    // CDS is filtered by the ID of the current branch row, so moving to another branch has to set
    // the filter again.
    CDSTotal.AfterScroll = [this](DataSet &) {
        if (FilterBranches)
            ApplyBranchFilter();
    };
}

void TMultiPriceOrderTotal::CalcTotals()
{
    // Fetched before the tables are emptied, so if this call throws, both keep their old rows.
    const std::vector<TPreqTotal> totals = FOwner->CalcTotals();
    {
        ControlsDisabler off1(&CDS), off2(&CDSTotal);
        CDS.SetFiltered(false);
        CDS.EmptyDataSet();
        CDSTotal.EmptyDataSet();
        for (qint64 b : FOwner->BranchesList) {
            QString name;
            // Branch 0 means none was given and needs no query. It gets the placeholder name
            // below, as does a branch whose name comes back empty.
            if (b != 0)
                name = fb::QueryValueDB(FOwner->Database(), QStringLiteral("select name from orgs where id = :id"), {b}, true).toString();
            CDSTotal.Append();
            CDSTotal.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(b);
            CDSTotal.FieldByName(QStringLiteral("NAME"))->SetAsString(name.isEmpty() ? QStringLiteral("Филиал не указан") : name);
            CDSTotal.Post();
        }
        for (const TPreqTotal &r : totals) {
            CDS.Append();
            CDS.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(r.IdOrgs);
            CDS.FieldByName(QStringLiteral("ID_BRANCH"))->SetAsLargeInt(r.IdBranch);
            CDS.FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->SetAsLargeInt(r.IdPricesHeaders);
            CDS.FieldByName(QStringLiteral("NAME_ORG"))->SetAsString(r.NameOrg);
            CDS.FieldByName(QStringLiteral("NAME_BRANCH"))->SetAsString(r.NameBranch);
            CDS.FieldByName(QStringLiteral("CODE_PRICES_HEADERS"))->SetAsString(r.CodePricesHeaders);
            // A negative status stands for a missing supplier and leaves the field null, which
            // StatusText and the BeforePost handler both test for. Totals turns the null back into
            // -1.
            if (r.StatusOrg >= 0)
                CDS.FieldByName(QStringLiteral("STATUS_ORG"))->SetAsInteger(r.StatusOrg);
            CDS.FieldByName(QStringLiteral("POSITIONS"))->SetAsInteger(r.Lines);
            CDS.FieldByName(QStringLiteral("SUMM"))->SetAsCurrency(r.Summ);
            CDS.FieldByName(QStringLiteral("CHECKED"))->SetAsInteger(r.Checked ? 1 : 0);
            CDS.FieldByName(QStringLiteral("CAN_USE"))->SetAsInteger(r.CanUse ? 1 : 0);
            CDS.FieldByName(QStringLiteral("COMMENT"))->SetValue(orNull(r.Comment));
            CDS.Post();
        }
        CDS.First();
        CDSTotal.First();
    }
    ShowSummary();
}

// Recomputes everything from the rows, so it can be called after any edit and doesn't depend on
// earlier sums. It leaves with the branch filter matching FilterBranches.
void TMultiPriceOrderTotal::ShowSummary()
{
    Summa = SummaChecked = Currency();
    // Both positions are saved before the filter is lifted and the loops move the cursors.
    const Bookmark top = CDSTotal.GetBookmark();
    const Bookmark cur = CDS.GetBookmark();
    ControlsDisabler off1(&CDS), off2(&CDSTotal);
    CDS.SetFiltered(false);
    struct Branch { Currency summ, checked; QString comment; bool seen = false; };
    std::map<qint64, Branch> branches;
    for (CDS.First(); !CDS.Eof(); CDS.Next()) {
        const Currency s = CDS.FieldByName(QStringLiteral("SUMM"))->AsCurrency();
        const bool checked = CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger() != 0;
        const QString comment = CDS.FieldByName(QStringLiteral("COMMENT"))->AsString();
        Summa += s;
        // The map creates a branch with zero sums at its first row, so the rows of a branch need
        // not stand together.
        Branch &b = branches[CDS.FieldByName(QStringLiteral("ID_BRANCH"))->AsLargeInt()];
        b.summ += s;
        if (checked) {
            SummaChecked += s;
            b.checked += s;
        }
        // The branch's comment is the one its rows share; differing comments clear it.
        if (!b.seen && !comment.isEmpty())
            b.comment = comment, b.seen = true;
        else if (b.seen && comment != b.comment)
            b.comment.clear();
    }
    for (CDSTotal.First(); !CDSTotal.Eof(); CDSTotal.Next()) {
        // A branch without rows in CDS gets a fresh entry here, so its sums are written as zero.
        const Branch b = branches[CDSTotal.FieldByName(QStringLiteral("ID"))->AsLargeInt()];
        CDSTotal.Edit();
        CDSTotal.FieldByName(QStringLiteral("SUMM"))->SetAsCurrency(b.summ);
        CDSTotal.FieldByName(QStringLiteral("SUMMCHECKED"))->SetAsCurrency(b.checked);
        // When no row of the branch has a comment, its own COMMENT is left as it is. With the
        // comments A and then B, seen stays true and the text is empty, so null is written.
        if (b.seen)
            CDSTotal.FieldByName(QStringLiteral("COMMENT"))->SetValue(orNull(b.comment));
        CDSTotal.Post();
    }
    // The branch row must be restored before ApplyBranchFilter, which takes the branch from
    // CDSTotal's current row.
    if (CDSTotal.BookmarkValid(top))
        CDSTotal.GotoBookmark(top);
    if (CDS.BookmarkValid(cur))
        CDS.GotoBookmark(cur);
    ApplyBranchFilter();
}

void TMultiPriceOrderTotal::ApplyBranchFilter()
{
    // With filtering off, or no branch to filter by, CDS shows all its rows.
    if (!FilterBranches || CDSTotal.IsEmpty()) {
        if (CDS.Filtered())
            CDS.SetFiltered(false);
        return;
    }
    // The filter holds the ID's value at this moment and doesn't follow CDSTotal, so this method
    // has to run again after each change of branch.
    CDS.SetFilter({{QStringLiteral("ID_BRANCH"), Variant(CDSTotal.FieldByName(QStringLiteral("ID"))->AsLargeInt())}});
    CDS.SetFiltered(true);
    CDS.RefreshFilter();
    CDS.First();
}

void TMultiPriceOrderTotal::SetChecked(bool on)
{
    if (CDS.IsEmpty())
        return;
    CDS.Edit();
    CDS.FieldByName(QStringLiteral("CHECKED"))->SetAsInteger(on ? 1 : 0);
    // The BeforePost handler may clear the tick just set, so ShowSummary must read the row after
    // the post.
    CDS.Post();
    ShowSummary();
}

void TMultiPriceOrderTotal::SetCanUse(bool on)
{
    if (CDS.IsEmpty())
        return;
    CDS.Edit();
    CDS.FieldByName(QStringLiteral("CAN_USE"))->SetAsInteger(on ? 1 : 0);
    // CAN_USE enters neither the sums nor the branch comment, so no ShowSummary is needed.
    CDS.Post();
}

void TMultiPriceOrderTotal::SetComment(const QString &text)
{
    if (CDS.IsEmpty())
        return;
    CDS.Edit();
    // Cut to the 100 characters the field is defined with. The summary follows because this text
    // may change the branch's shared comment.
    CDS.FieldByName(QStringLiteral("COMMENT"))->SetValue(orNull(text.left(100)));
    CDS.Post();
    ShowSummary();
}

void TMultiPriceOrderTotal::RefuseCurrent()
{
    if (CDS.IsEmpty())
        return;
    const qint64 org = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // A row without a positive supplier ID has nothing to refuse, so neither the buffer nor the
    // kept totals are touched.
    if (org <= 0)
        return;
    const qint64 branch = CDS.FieldByName(QStringLiteral("ID_BRANCH"))->AsLargeInt();
    // The tick marks and comments of the other rows survive the rebuild.
    FOwner->SummCDS = Totals();
    // Called with supplier and branch but no price list, so the refusal isn't limited to the
    // current row's price list. It must come before CalcTotals, which rebuilds the rows from what
    // the owner still holds.
    FOwner->ClearPreqbyORG(org, branch);
    CalcTotals();
}

void TMultiPriceOrderTotal::DuplicateComment()
{
    if (CDS.IsEmpty())
        return;
    // Read before the loop moves the cursor away from the source row.
    const QString comment = CDS.FieldByName(QStringLiteral("COMMENT"))->AsString();
    if (comment.isEmpty())
        return;
    const Bookmark cur = CDS.GetBookmark();
    {
        ControlsDisabler off(&CDS);
        // The filter stays on, so with a branch filter only that branch's rows are filled. Posting
        // a comment doesn't change ID_BRANCH, so the row stays within the filter during the walk.
        for (CDS.First(); !CDS.Eof(); CDS.Next())
            if (CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger() != 0 && CDS.FieldByName(QStringLiteral("COMMENT"))->IsNull()) {
                CDS.Edit();
                CDS.FieldByName(QStringLiteral("COMMENT"))->SetAsString(comment);
                CDS.Post();
            }
        if (CDS.BookmarkValid(cur))
            CDS.GotoBookmark(cur);
    }
    ShowSummary();
}

void TMultiPriceOrderTotal::SetBranchComment(const QString &text)
{
    if (CDSTotal.IsEmpty())
        return;
    CDSTotal.Edit();
    // The branch field holds 200 characters and the row field 100, hence the two different cuts of
    // the same text.
    CDSTotal.FieldByName(QStringLiteral("COMMENT"))->SetValue(orNull(text.left(200)));
    CDSTotal.Post();
    const Bookmark cur = CDS.GetBookmark();
    {
        ControlsDisabler off(&CDS);
        // Unlike DuplicateComment, this ignores ticks and replaces existing comments; empty text
        // clears them. The filter isn't lifted, so it decides which rows are reached.
        for (CDS.First(); !CDS.Eof(); CDS.Next()) {
            CDS.Edit();
            CDS.FieldByName(QStringLiteral("COMMENT"))->SetValue(orNull(text.left(100)));
            CDS.Post();
        }
        if (CDS.BookmarkValid(cur))
            CDS.GotoBookmark(cur);
    }
    ShowSummary();
}

std::vector<TPreqTotal> TMultiPriceOrderTotal::Totals()
{
    std::vector<TPreqTotal> out;
    const Bookmark cur = CDS.GetBookmark();
    // Remembered because the walk needs every branch's rows, while the caller should find the
    // filter as it was.
    const bool filtered = CDS.Filtered();
    CDS.SetFiltered(false);
    for (CDS.First(); !CDS.Eof(); CDS.Next()) {
        TPreqTotal t;
        t.IdOrgs = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        t.IdBranch = CDS.FieldByName(QStringLiteral("ID_BRANCH"))->AsLargeInt();
        t.IdPricesHeaders = CDS.FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->AsLargeInt();
        t.NameOrg = CDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString();
        t.NameBranch = CDS.FieldByName(QStringLiteral("NAME_BRANCH"))->AsString();
        t.CodePricesHeaders = CDS.FieldByName(QStringLiteral("CODE_PRICES_HEADERS"))->AsString();
        const Variant st = CDS.FieldByName(QStringLiteral("STATUS_ORG"))->Value();
        // The reverse of CalcTotals, which leaves the field null for a negative status, so a
        // missing supplier survives the round trip through SummCDS.
        t.StatusOrg = st.isNull() ? -1 : st.toInt();
        t.Lines = CDS.FieldByName(QStringLiteral("POSITIONS"))->AsInteger();
        t.Summ = CDS.FieldByName(QStringLiteral("SUMM"))->AsCurrency();
        t.Checked = CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger() != 0;
        t.CanUse = CDS.FieldByName(QStringLiteral("CAN_USE"))->AsInteger() != 0;
        t.Comment = CDS.FieldByName(QStringLiteral("COMMENT"))->AsString();
        out.push_back(t);
    }
    // The filter goes back before the bookmark, because ApplyBranchFilter moves to the first row
    // and would undo the restored position.
    if (filtered)
        ApplyBranchFilter();
    if (CDS.BookmarkValid(cur))
        CDS.GotoBookmark(cur);
    return out;
}
