/*
 * Turns mouse gestures and panel commands into changes of a report model, keeping the state of the
 * gesture apart from the model. A press hit-tests the point and then drops a pending object,
 * starts a rubber band or gives the selected objects frames. Moves change only those frames or the
 * band, and the release writes the frames into the model or selects what the band covers. Geometry
 * is recomputed from the report on each request, so a changed band height shifts the bands below
 * it at once. The selection, frames and group links hold plain pointers, so deletion must clear
 * them before the object goes.
 */
#include "LayoutEditSession.h"

#include <algorithm>
#include <cmath>

namespace {

// This prefix is the only mark of an object added in the editor: NewObjectName writes it, and both
// CanDelete and OnDeleteItemClick test for it.
const QString kSessionNewPrefix = QStringLiteral("New_");

// The place of a band type in the view's stack (print order down the page).
int printRank(int bandType)
{
    switch (bandType) {
    case rbOverlay: return 0;
    case rbPageHeader: return 1;
    case rbTitle: return 2;
    case rbColumnHeader: return 3;
    case rbGroupHeader: return 4;
    case rbDetail: return 5;
    case rbSubDetail: return 6;
    case rbGroupFooter: return 7;
    case rbSummary: return 8;
    case rbPageFooter: return 9;
    // Types not listed rank with the detail band. Child bands never get here, as DesignBands
    // places them by their neighbour.
    default: return 5;
    }
}

// Rounds to the nearest multiple of kGrid, for negative values too: 12 gives 10, 13 gives 15 and
// -3 gives -5.
int roundToGrid(int v)
{
    return int(std::lround(double(v) / TLayoutEditSession::kGrid)) * TLayoutEditSession::kGrid;
}

// A point inside a rectangle of a control: right and bottom edges excluded.
bool insideRect(const QRect &r, int x, int y)
{
    // Adds the width itself because QRect::right() is one less than x + width. A rectangle at 0
    // with width 10 holds 0 to 9, and an empty one holds no point.
    return x >= r.x() && x < r.x() + r.width() && y >= r.y() && y < r.y() + r.height();
}

// Sizes of new objects; a memo is 100 x 100 without automatic size.
void giveNewObjectDefaults(TQRComponent *obj)
{
    obj->Width = 65;
    obj->Height = 65;
    if (auto *l = dynamic_cast<TQRCustomLabel *>(obj)) {
        obj->Height = 17;
        if (auto *label = dynamic_cast<TQRLabel *>(obj))
            label->Caption = obj->Name;
        // Comes after the general label height, so that the memo's own size replaces the 17 set
        // above.
        if (dynamic_cast<TQRMemo *>(obj)) {
            l->AutoSize = false;
            obj->Width = 100;
            obj->Height = 100;
        }
    } else if (dynamic_cast<TREBarcode *>(obj)) {
        obj->Width = 150;
        obj->Height = 60;
    }
}

} // namespace

QRect TSelectedRegionFrame::BoundsRect() const
{
    // The two-point QRect constructor counts both corners as inside, so a click without any drag
    // still gives a 1 x 1 rectangle that can select something.
    return QRect(QPoint(std::min(FirstX, LastX), std::min(FirstY, LastY)),
                 QPoint(std::max(FirstX, LastX), std::max(FirstY, LastY)));
}

int TSELECTEDList::IndexOf(const TQRComponent *c) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), c);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// Refuses null and duplicates, which keeps the order of choice intact. Callers use the result to
// tell whether the selection changed.
bool TSELECTEDList::Add(TQRComponent *c)
{
    if (!c || Contains(c))
        return false;
    FItems.push_back(c);
    return true;
}

bool TSELECTEDList::Remove(const TQRComponent *c)
{
    const int i = IndexOf(c);
    if (i < 0)
        return false;
    // Erasing keeps the order of the rest, so when the first entry goes, the next one becomes the
    // lead object.
    FItems.erase(FItems.begin() + i);
    return true;
}

// Keeps a reference to the report, which must therefore outlive the session. The group links are
// made at once so that footers are known on opening.
TLayoutEditSession::TLayoutEditSession(TQuickRep &report) : FReport(report)
{
    SetEvents();
}

void TLayoutEditSession::repaint() const
{
    // An unbound hook is skipped, since calling an empty std::function throws.
    if (OnRepaint)
        OnRepaint();
}

void TLayoutEditSession::setEditorButtons() const
{
    if (OnSetEditorButtons)
        OnSetEditorButtons();
}

double TLayoutEditSession::PixelsPerMM() const
{
    // 96 pixels per inch over 25.4 mm, scaled by the zoom in percent: about 3.78 at 100 and 1.89
    // at 50. A page 210 mm wide is 794 pixels at 100.
    return 96.0 / 25.4 * FReport.Zoom / 100.0;
}

QSize TLayoutEditSession::PageSize() const
{
    const double k = PixelsPerMM();
    return QSize(int(std::lround(FReport.PageWidthMM() * k)), int(std::lround(FReport.PageHeightMM() * k)));
}

// Sorts the bands by rank and then slots the child bands in. The sort is stable, so bands of one
// type keep their layout order.
std::vector<TQRBand *> TLayoutEditSession::DesignBands() const
{
    const std::vector<TQRBand *> bands = FReport.Bands();
    std::vector<TQRBand *> order;
    for (TQRBand *b : bands)
        if (b->BandType != rbChild)
            order.push_back(b);
    std::stable_sort(order.begin(), order.end(),
                     [](const TQRBand *a, const TQRBand *b) { return printRank(a->BandType) < printRank(b->BandType); });
    // A child band follows the band before it in the layout.
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i]->BandType != rbChild)
            continue;
        // Without a band before it, a child goes to the end. Working in layout order lets children
        // chain: for Summary, Detail, Child, Child the result is Detail, Child, Child, Summary.
        auto at = order.end();
        if (i > 0) {
            const auto prev = std::find(order.begin(), order.end(), bands[i - 1]);
            if (prev != order.end())
                at = prev + 1;
        }
        order.insert(at, bands[i]);
    }
    return order;
}

// Stacks the bands downwards from the top margin, all with the width left between the side
// margins. That width stops at 0 when the margins exceed the page.
std::map<const TQRBand *, QRect> TLayoutEditSession::places() const
{
    const double k = PixelsPerMM();
    const int left = int(std::lround(FReport.UnitsToMM(FReport.LeftMargin) * k));
    const int right = int(std::lround(FReport.UnitsToMM(FReport.RightMargin) * k));
    int y = int(std::lround(FReport.UnitsToMM(FReport.TopMargin) * k));
    const int width = std::max(0, PageSize().width() - left - right);
    std::map<const TQRBand *, QRect> out;
    for (const TQRBand *b : DesignBands()) {
        out[b] = QRect(left, y, width, b->Height);
        // A negative height must not pull the following bands upwards.
        y += std::max(0, b->Height);
    }
    return out;
}

// Works out the whole stack for each call, so the answer is current after any change of height,
// type or zoom. A band that is not in the report gives a null rectangle.
QRect TLayoutEditSession::BandPlace(const TQRBand *band) const
{
    const auto p = places();
    const auto it = p.find(band);
    return it == p.end() ? QRect() : it->second;
}

QRect TLayoutEditSession::ObjectRect(const TQRComponent *c) const
{
    if (!c)
        return QRect();
    if (c == &FReport)
        return QRect(QPoint(0, 0), PageSize());
    if (auto *b = dynamic_cast<const TQRBand *>(c))
        return BandPlace(b);
    // Left and Top count from the parent band. With any other parent the origin stays at the page
    // corner.
    QPoint origin(0, 0);
    if (auto *pb = dynamic_cast<const TQRBand *>(c->Parent))
        origin = BandPlace(pb).topLeft();
    return QRect(origin.x() + c->Left, origin.y() + c->Top, c->Width, c->Height);
}

bool TLayoutEditSession::IsVisible(const TQRComponent *c) const
{
    if (!c)
        return false;
    if (c->IsPanel())
        return true;
    return c->Enabled || ShowDisabled;
}

// Centres a handle on a corner or edge middle; id must be 0 to 7, as it indexes the table
// unchecked. Each pair gives start, middle or end across and down: id 3 is {2, 1}, the right end
// at mid height.
QRect TLayoutEditSession::HandleRect(const TQRComponent *c, int id) const
{
    const QRect r = ObjectRect(c);
    const int l = r.x(), t = r.y(), w = r.width(), h = r.height();
    static const int places[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const auto coord = [](int start, int size, int place) { return place == 0 ? start : place == 1 ? start + size / 2 : start + size; };
    const int px = coord(l, w, places[id][0]);
    const int py = coord(t, h, places[id][1]);
    // With kHandleSize 5, starting 2 pixels before the point covers it and 2 pixels on either
    // side.
    return QRect(px - 2, py - 2, kHandleSize, kHandleSize);
}

bool TLayoutEditSession::HandleVisible(int id) const
{
    if (FrameStyle() != fsNone)
        return false;
    // Even ids are the corners. They stay as markers when several objects are selected, though
    // MouseDown resizes only a single one.
    return id % 2 == 0 || SelectedList.Count() < 2;
}

TFrameStyle TLayoutEditSession::FrameStyle() const
{
    for (TQRComponent *c : SelectedList.List()) {
        const auto it = FFrames.find(c);
        if (it != FFrames.end())
            return it->second.FrameStyle;
    }
    return fsNone;
}

// fsNone drops all frames without touching the model, so applyFrames must run first if their
// geometry is wanted. Another style gives frames only to selected objects that have none yet.
void TLayoutEditSession::SetFrameStyle(TFrameStyle style)
{
    if (style == fsNone) {
        FFrames.clear();
    } else {
        for (TQRComponent *c : SelectedList.List()) {
            if (FFrames.count(c))
                continue;
            const QRect r = ObjectRect(c);
            // Right and Bottom are stored as exclusive edges, so applyFrames gets the exact width
            // back as Right minus Left.
            FFrames[c] = TSelectedFrame{style, r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
        }
    }
    repaint();
}

// Null when the object has no frame. The pointer is good only until that frame is erased, for
// instance by SetFrameStyle(fsNone).
const TSelectedFrame *TLayoutEditSession::FrameOf(const TQRComponent *c) const
{
    const auto it = FFrames.find(c);
    return it == FFrames.end() ? nullptr : &it->second;
}

// Searches from the last child to the first, so later siblings win, and looks inside a panel
// before settling for it. A child is found only where its panel's own rectangle holds the point
// too.
TQRComponent *TLayoutEditSession::hitIn(const TQRComponent *parent, int x, int y) const
{
    const std::vector<TQRComponent *> children = FReport.ChildrenOf(parent);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TQRComponent *c = *it;
        if (!IsVisible(c) || !insideRect(ObjectRect(c), x, y))
            continue;
        if (c->IsPanel())
            if (TQRComponent *child = hitIn(c, x, y))
                return child;
        return c;
    }
    return nullptr;
}

TDesignHit TLayoutEditSession::HitTest(int x, int y) const
{
    // Handles reach 2 pixels beyond their object, so they are tested before the objects; otherwise
    // a neighbour or the band behind would take the click.
    for (int i = SelectedList.Count() - 1; i >= 0; --i) {
        TQRComponent *c = SelectedList.Items(i);
        for (int id = 0; id < 8; ++id)
            if (HandleVisible(id) && insideRect(HandleRect(c, id), x, y))
                return {c, id};
    }
    if (TQRComponent *c = hitIn(&FReport, x, y))
        return {c, -1};
    if (insideRect(ObjectRect(&FReport), x, y))
        return {&FReport, -1};
    return {};
}

// Ignores the objects on the bands, so a new object can be dropped even where another one already
// lies.
TQRBand *TLayoutEditSession::bandAt(int x, int y) const
{
    for (TQRBand *b : DesignBands())
        if (insideRect(BandPlace(b), x, y))
            return b;
    return nullptr;
}

// The order of the tests decides the gesture: right button, pending object, rubber band, then
// selection with resize or move. The first three return early, so they never create frames.
void TLayoutEditSession::MouseDown(const TDesignMouse &m)
{
    OldX = m.X;
    OldY = m.Y;
    FDownHandle = -1;
    const TDesignHit hit = HitTest(m.X, m.Y);
    TQRComponent *obj = hit.Object;
    if (m.Button == dbMiddle)
        return;
    if (m.Button == dbRight) {
        ClearPending();
        // A right click on a selected object keeps the whole selection for the pop-up menu; on an
        // unselected one it replaces the selection unless Shift is held.
        if (!m.Shift && (!obj || !SelectedList.Contains(obj)))
            SelectedList.Clear();
        if (obj && SelectedList.Add(obj))
            setEditorButtons();
        repaint();
        return;
    }
    // A pending object goes onto the band under the cursor, or is dropped.
    if (!FPendingClass.isEmpty() && !m.Ctrl) {
        TQRBand *band = bandAt(m.X, m.Y);
        // The name is copied because ClearPending empties the field. The copy also arms the
        // session again below when Shift is held, so several objects can be placed in a row.
        const QString cls = FPendingClass;
        ClearPending();
        if (band) {
            TQRComponent *created = FReport.CreateByType(cls.toUpper(), NewObjectName(cls), band);
            if (created) {
                giveNewObjectDefaults(created);
                const QRect place = BandPlace(band);
                // The click is in page coordinates while Left and Top count from the band: a click
                // at x 120 on a band starting at 38 gives Left 82.
                created->Left = m.X - place.x();
                created->Top = m.Y - place.y();
                SelectedList.Clear();
                SelectedList.Add(created);
                if (m.Shift)
                    FPendingClass = cls;
                SetEvents();
                setEditorButtons();
            }
        }
        repaint();
        return;
    }
    // Ctrl starts a rubber band even over an object, which makes one possible on a page covered by
    // bands.
    if (m.Ctrl || !obj || obj == &FReport) {
        FRegion = TSelectedRegionFrame{m.X, m.Y, m.X, m.Y};
        repaint();
        return;
    }
    if (m.Shift) {
        if (!SelectedList.Remove(obj))
            SelectedList.Add(obj);
    } else if (!SelectedList.Contains(obj)) {
        SelectedList.Clear();
        SelectedList.Add(obj);
    }
    // With several objects selected, a press on a handle falls through to a move. Setting fsSize
    // first also keeps the test below from starting a move.
    if (hit.Handle >= 0 && SelectedList.Count() == 1 && SelectedList.Contains(obj)) {
        FDownHandle = hit.Handle;
        SetFrameStyle(fsSize);
    }
    if (SelectedList.Contains(obj) && FrameStyle() == fsNone)
        SetFrameStyle(fsMove);
    setEditorButtons();
    repaint();
}

void TLayoutEditSession::MouseMove(const TDesignMouse &m)
{
    UpdateStatusBar(m.X, m.Y);
    if (!m.LeftHeld)
        return;
    if (FRegion) {
        FRegion->LastX = m.X;
        FRegion->LastY = m.Y;
        repaint();
        return;
    }
    // The cursor is snapped, not the object's edges. Pressing at 12 and moving to 14 gives 15 - 12
    // = 3; from then on OldX is on the grid and steps are multiples of 5.
    const int dx = roundToGrid(m.X) - OldX;
    const int dy = roundToGrid(m.Y) - OldY;
    if (dx == 0 && dy == 0)
        return;
    const TFrameStyle style = FrameStyle();
    if (style == fsMove) {
        for (auto &[c, f] : FFrames) {
            f.Left += dx;
            f.Right += dx;
            f.Top += dy;
            f.Bottom += dy;
        }
    } else if (style == fsSize && FDownHandle >= 0 && SelectedList.Count() == 1) {
        for (auto &[c, f] : FFrames) {
            // Corner handles move two edges and middle ones a single edge. An edge may be dragged
            // past its opposite; applyFrames puts them in order again.
            switch (FDownHandle) {
            case 0: f.Left += dx; f.Top += dy; break;
            case 1: f.Top += dy; break;
            case 2: f.Right += dx; f.Top += dy; break;
            case 3: f.Right += dx; break;
            case 4: f.Right += dx; f.Bottom += dy; break;
            case 5: f.Bottom += dy; break;
            case 6: f.Left += dx; f.Bottom += dy; break;
            default: f.Left += dx; break;
            }
        }
    } else {
        return;
    }
    // Advances by the applied step only, so OldX and OldY equal the snapped cursor and no movement
    // is lost or counted twice.
    OldX += dx;
    OldY += dy;
    repaint();
}

// Writes the frames of the selected objects into the model, turning page coordinates into ones
// relative to the parent band. Objects without a frame and the report itself are left alone.
// Moving a band changes nothing, because its frame keeps the same height.
void TLayoutEditSession::applyFrames()
{
    for (TQRComponent *c : SelectedList.List()) {
        const TSelectedFrame *f = FrameOf(c);
        if (!f || c == &FReport)
            continue;
        const int l = std::min(f->Left, f->Right), r = std::max(f->Left, f->Right);
        const int t = std::min(f->Top, f->Bottom), b = std::max(f->Top, f->Bottom);
        if (c->IsPanel()) {
            // The report arranges its bands: only the height is the user's.
            c->Height = b - t;
            continue;
        }
        QPoint origin(0, 0);
        if (auto *pb = dynamic_cast<const TQRBand *>(c->Parent))
            origin = BandPlace(pb).topLeft();
        c->Left = l - origin.x();
        c->Top = t - origin.y();
        c->Width = r - l;
        c->Height = b - t;
    }
}

// Needs FRegion to be set. Adds the visible printables the region meets, in the report's component
// order, so that order and not the drag decides the lead object.
void TLayoutEditSession::selectRegion(bool keep)
{
    const QRect r = FRegion->BoundsRect();
    if (!keep)
        SelectedList.Clear();
    for (const auto &cp : FReport.Components()) {
        TQRComponent *c = cp.get();
        if (!c->IsPrintable() || !IsVisible(c))
            continue;
        const QRect o = ObjectRect(c);
        // Edges that only touch count as overlapping.
        const bool acrossX = o.x() <= r.right() && r.left() <= o.x() + o.width();
        // The far edge is taken as y + height, so an object at 10 with height 20 is still met by a
        // region starting at 30.
        const bool acrossY = o.y() <= r.bottom() && r.top() <= o.y() + o.height();
        if (acrossX && acrossY)
            SelectedList.Add(c);
    }
    SetFrameStyle(fsNone);
}

void TLayoutEditSession::MouseUp(const TDesignMouse &m)
{
    if (m.Button == dbMiddle)
        return;
    if (m.Button == dbRight) {
        // The frames are dropped without being applied, so a right release leaves the model as it
        // was.
        SetFrameStyle(fsNone);
        if (OnPopup)
            OnPopup(m.X, m.Y);
    } else if (FRegion) {
        // With Shift held the band adds to the selection, so a Shift click on empty space
        // keeps what was selected.
        selectRegion(m.Shift);
        FRegion.reset();
    } else {
        // Must come before SetFrameStyle(fsNone), which erases the frames it reads.
        applyFrames();
        SetFrameStyle(fsNone);
    }
    FDownHandle = -1;
    setEditorButtons();
    repaint();
}

// Counts up from 1 until the report has no such component, so the number of a deleted object is
// used again.
QString TLayoutEditSession::NewObjectName(const QString &className) const
{
    for (int n = 1;; ++n) {
        const QString name = kSessionNewPrefix + className + QString::number(n);
        if (!FReport.FindComponent(name))
            return name;
    }
}

void TLayoutEditSession::CreateNewAPPENDOBJ(const QString &className)
{
    const QString upper = className.toUpper();
    if (upper == QLatin1String("TQRBAND") || upper == QLatin1String("TQRGROUP")) {
        auto *band = static_cast<TQRBand *>(FReport.CreateByType(upper, NewObjectName(className), &FReport));
        // The type and height are set before BandPlace is asked, because the type decides the
        // band's place in the stack.
        if (upper == QLatin1String("TQRBAND"))
            band->BandType = rbSummary;
        band->Height = 40;
        const QRect place = BandPlace(band);
        band->Left = place.x();
        band->Width = place.width();
        ClearPending();
        SetEvents();
        SelectedList.Clear();
        SelectedList.Add(band);
        setEditorButtons();
        repaint();
        return;
    }
    FPendingClass = className;
}

bool TLayoutEditSession::CanDelete() const
{
    if (SelectedList.Count() == 0)
        return false;
    for (TQRComponent *c : SelectedList.List())
        if (!c->Name.startsWith(kSessionNewPrefix))
            return false;
    return true;
}

// Walks backwards so that removals do not disturb the indexes still to come. Selected objects
// without the prefix are skipped and stay selected.
void TLayoutEditSession::OnDeleteItemClick()
{
    bool removed = false;
    for (int i = SelectedList.Count() - 1; i >= 0; --i) {
        if (i >= SelectedList.Count())
            continue; // a band removed before took its objects along
        TQRComponent *c = SelectedList.Items(i);
        if (!c->Name.startsWith(kSessionNewPrefix))
            continue;
        // The object and everything on it leave the selection and the links first.
        std::vector<TQRComponent *> gone{c};
        for (TQRComponent *child : FReport.ChildrenOf(c))
            gone.push_back(child);
        // All stored pointers to these objects are cleared before Remove, as later hit tests or
        // link lookups would otherwise follow dangling ones.
        for (TQRComponent *g : gone) {
            SelectedList.Remove(g);
            FFrames.erase(g);
            // A removed group loses its entry, while a removed footer only leaves its group with a
            // null link. erase returns the next iterator, so the loop steps on only in the other
            // branch.
            for (auto it = FGroupFooters.begin(); it != FGroupFooters.end();)
                if (it->first == g)
                    it = FGroupFooters.erase(it);
                else {
                    if (it->second == g)
                        it->second = nullptr;
                    ++it;
                }
        }
        FReport.Remove(c);
        removed = true;
    }
    if (!removed)
        return;
    setEditorButtons();
    repaint();
}

bool TLayoutEditSession::ActiveChecked() const
{
    const TQRComponent *lead = SelectedList.First();
    return lead && lead->Enabled;
}

void TLayoutEditSession::ToggleActive()
{
    // Read once before the loop, since the loop changes the lead object too. With an enabled lead
    // and a disabled second object, both end up disabled.
    const bool checked = ActiveChecked();
    for (TQRComponent *c : SelectedList.List())
        c->Enabled = !checked;
    setEditorButtons();
    repaint();
}

TQRBand *TLayoutEditSession::GroupFooterOf(const TQRGroup *group) const
{
    const auto it = FGroupFooters.find(group);
    return it == FGroupFooters.end() ? nullptr : it->second;
}

// A null group stands for the first group band and a null band for the group's current footer. The
// link is cleared when that footer has changed type, and set when a footer band not yet linked is
// passed.
void TLayoutEditSession::GroupFooterLink(TQRGroup *group, TQRBand *band)
{
    if (!group)
        for (TQRBand *b : FReport.Bands())
            if ((group = dynamic_cast<TQRGroup *>(b)))
                break;
    if (!group)
        return;
    if (!band)
        band = GroupFooterOf(group);
    if (band) {
        if (band->BandType != rbGroupFooter && GroupFooterOf(group) == band)
            FGroupFooters[group] = nullptr;
        else if (band->BandType == rbGroupFooter && GroupFooterOf(group) != band)
            FGroupFooters[group] = band;
        return;
    }
    // Reached only when no band was given and the group has no footer yet: the first footer band
    // in the report is taken.
    for (TQRBand *b : FReport.Bands())
        if (b->BandType == rbGroupFooter) {
            FGroupFooters[group] = b;
            return;
        }
}

void TLayoutEditSession::SetEvents()
{
    const std::vector<TQRBand *> bands = FReport.Bands();
    if (std::none_of(bands.begin(), bands.end(), [](TQRBand *b) { return dynamic_cast<TQRGroup *>(b) != nullptr; }))
        return; // no group band: nothing to link
    // Groups look for a footer themselves, while other bands are offered to the first group, where
    // only footer bands are linked.
    for (TQRBand *b : bands) {
        if (auto *g = dynamic_cast<TQRGroup *>(b))
            GroupFooterLink(g, nullptr);
        else
            GroupFooterLink(nullptr, b);
    }
}

// Builds the type name and object name for the status bar; c must not be null. A group is also a
// band, so it has to be tested first. An unlisted type leaves the part before the colon empty.
QString TLayoutEditSession::ObjectHint(const TQRComponent *c)
{
    // The report itself is named by what it is, not by its internal name.
    if (dynamic_cast<const TQuickRep *>(c))
        return QStringLiteral("Отчет");
    QString kind;
    if (dynamic_cast<const TQRLabel *>(c))
        kind = QStringLiteral("Текст");
    else if (dynamic_cast<const TQRDBText *>(c))
        kind = QStringLiteral("Поле");
    else if (dynamic_cast<const TQRMemo *>(c))
        kind = QStringLiteral("Текст, загр. из файла");
    else if (dynamic_cast<const TQRImage *>(c))
        kind = QStringLiteral("Рисунок, загр. из файла");
    else if (dynamic_cast<const TQRDBImage *>(c))
        kind = QStringLiteral("Рисунок - поле");
    else if (dynamic_cast<const TQRShapeAH *>(c))
        kind = QStringLiteral("Вертикальная линия снизу доверху");
    else if (dynamic_cast<const TQRShape *>(c))
        kind = QStringLiteral("Фигура");
    else if (dynamic_cast<const TQRExpr *>(c))
        kind = QStringLiteral("Сводные цифры");
    else if (dynamic_cast<const TQRSysData *>(c))
        kind = QStringLiteral("Системные цифры");
    else if (dynamic_cast<const TQRGroup *>(c))
        kind = QStringLiteral("Панель для группировки");
    else if (auto *b = dynamic_cast<const TQRBand *>(c))
        kind = b->BandType == rbSubDetail ? QStringLiteral("Панель детализации") : QStringLiteral("Панель для вывода");
    else if (dynamic_cast<const TQRRichText *>(c))
        kind = QStringLiteral("Форматированный текст");
    else if (dynamic_cast<const TREBarcode *>(c))
        kind = QStringLiteral("Штрих-код");
    return kind + QStringLiteral(" : ") + c->Name;
}

// Runs on every mouse move, with or without a button held. The position shown for an object is its
// own Left and Top, thus relative to its band, while the first panel shows page coordinates.
void TLayoutEditSession::UpdateStatusBar(int x, int y)
{
    StatusPanels[0] = QString::number(x) + QLatin1Char(':') + QString::number(y);
    StatusPanels[1] = QStringLiteral("  ") + QString::number(FReport.Zoom) + QLatin1Char('%');
    const TDesignHit hit = HitTest(x, y);
    if (hit.Object && hit.Object != &FReport)
        StatusPanels[2] = QStringLiteral("  ") + ObjectHint(hit.Object) + QStringLiteral(" : ") +
                          QString::number(hit.Object->Left) + QLatin1Char(':') + QString::number(hit.Object->Top);
    else
        StatusPanels[2].clear();
}
