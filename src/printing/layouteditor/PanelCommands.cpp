/*
 * Maps panel button names to alignment commands, applies them to the session's selection, and
 * holds the select-all and show-disabled commands. A click passes through AlignCommandOf to get
 * the command and then through AlignSelected, which checks the object count before any arithmetic;
 * spread and centreInParent rely on that check. New positions are written straight into the
 * selected objects, and the order of the selection list decides which object leads.
 */
#include "PanelCommands.h"

#include <algorithm>

namespace {

struct AlignButton
{
    const char *Name;
    TAlignCommand Cmd;
};

const AlignButton kButtons[] = {
    {"BtnAlLeft", acLeft},           {"BtnAlRight", acRight},           {"BtnAlTop", acTop},
    {"BtnAlBottom", acBottom},       {"BtnAlHorCenter", acHorCenter},   {"BtnAlVertCenter", acVertCenter},
    {"BtnAlHorSpace", acHorSpace},   {"BtnAlVertSpace", acVertSpace},   {"BtnAlHORWIndCENTER", acHorWindCenter},
    {"btnAlVertWindCenter", acVertWindCenter},
};

// Spreads the objects between the first and the last of the list along one axis.
void spread(const std::vector<TQRComponent *> &objs, int TQRComponent::*pos)
{
    // AlignSelected lets this run only with three or more objects, so n - 1 is never zero and
    // there is an inner object to move. With four objects whose ends sit at 10 and 110 the step is
    // 100 / 3 = 33, so the inner two land at 43 and 76 and the last gap takes the remainder.
    const int n = int(objs.size());
    const int a = objs.front()->*pos;
    const int b = objs.back()->*pos;
    const int step = (b - a) / (n - 1);
    for (int i = 1; i < n - 1; ++i)
        objs[size_t(i)]->*pos = a + step * i;
}

// Centres the run of objects from the lead on that share its parent; false when the lead's
// parent is neither a band nor the report.
bool centreInParent(TLayoutEditSession &s, const std::vector<TQRComponent *> &objs, bool horizontal)
{
    TQRComponent *lead = objs.front();
    TQRComponent *parent = lead->Parent;
    if (!parent || !parent->IsPanel())
        return false;
    std::vector<TQRComponent *> run;
    for (TQRComponent *o : objs) {
        if (o->Parent != parent)
            break;
        run.push_back(o);
    }
    int lo = 100000000, hi = -100000000;
    for (TQRComponent *o : run) {
        const int start = horizontal ? o->Left : o->Top;
        const int size = horizontal ? o->Width : o->Height;
        lo = std::min(lo, start);
        hi = std::max(hi, start + size);
    }
    const QRect place = s.ObjectRect(parent);
    const int room = horizontal ? place.width() : place.height();
    // With room 500 and objects at 20..120 and 150..200, lo is 20 and hi is 200, so the offset is
    // (500 - 180) / 2 - 20 = 140 and the run ends up at 160..340.
    const int offset = (room - (hi - lo)) / 2 - lo;
    for (TQRComponent *o : run)
        (horizontal ? o->Left : o->Top) += offset;
    return true;
}

} // namespace

bool AlignCommandOf(const QString &buttonName, TAlignCommand &cmd)
{
    for (const AlignButton &b : kButtons)
        if (buttonName == QLatin1String(b.Name)) {
            cmd = b.Cmd;
            return true;
        }
    return false;
}

bool AlignSelected(TLayoutEditSession &session, TAlignCommand cmd)
{
    const std::vector<TQRComponent *> &objs = session.SelectedList.List();
    const size_t need = cmd == acHorSpace || cmd == acVertSpace ? 3 : 2;
    if (objs.size() < need)
        return false;
    const TQRComponent *lead = objs.front();
    // The lead is skipped, so its position stays a fixed reference while the others are rewritten.
    const auto others = [&](auto f) {
        for (size_t i = 1; i < objs.size(); ++i)
            f(objs[i]);
    };
    switch (cmd) {
    case acLeft: others([&](TQRComponent *o) { o->Left = lead->Left; }); break;
    case acRight: others([&](TQRComponent *o) { o->Left = lead->Left + lead->Width - o->Width; }); break;
    case acTop: others([&](TQRComponent *o) { o->Top = lead->Top; }); break;
    case acBottom: others([&](TQRComponent *o) { o->Top = lead->Top + lead->Height - o->Height; }); break;
    case acHorCenter:
        others([&](TQRComponent *o) { o->Left = lead->Left + lead->Width / 2 - o->Width / 2; });
        break;
    case acVertCenter:
        others([&](TQRComponent *o) { o->Top = lead->Top + lead->Height / 2 - o->Height / 2; });
        break;
    case acHorSpace: spread(objs, &TQRComponent::Left); break;
    case acVertSpace: spread(objs, &TQRComponent::Top); break;
    case acHorWindCenter: return centreInParent(session, objs, true);
    case acVertWindCenter: return centreInParent(session, objs, false);
    }
    return true;
}

void SelectAll(TLayoutEditSession &session)
{
    TSELECTEDList &sel = session.SelectedList;
    TQuickRep *report = session.ThReport();
    // The report stands in as the starting panel, so the loop below adds its direct children; it
    // is removed again at the end.
    if (sel.Count() == 0)
        sel.Add(report);
    const auto addChildrenOf = [&](const TQRComponent *parent) {
        for (TQRComponent *c : report->ChildrenOf(parent))
            if (c->IsPanel() || (c->IsPrintable() && session.IsVisible(c)))
                sel.Add(c);
    };
    // A copy, because addChildrenOf adds to the selection during the loop; objects added here are
    // not expanded in turn.
    const std::vector<TQRComponent *> present = sel.List();
    for (auto it = present.rbegin(); it != present.rend(); ++it) {
        TQRComponent *e = *it;
        if (e->IsPanel())
            addChildrenOf(e);
        else if (e->Parent && e->Parent->IsPanel())
            addChildrenOf(e->Parent);
    }
    sel.Remove(report);
    session.SetFrameStyle(fsNone);
}

void ShowDisabledObjects(TLayoutEditSession &session, bool show)
{
    session.ShowDisabled = show;
    if (session.OnRepaint)
        session.OnRepaint();
}
