#pragma once
// The interactive side of the layout editor: one editing session over a report model. The
// user selects objects with the mouse (one, with Shift, or with a rubber band), moves them on
// the 5-pixel grid, resizes one object by its eight handles, adds new objects, deletes the
// objects added in the editor and switches objects off and on.
//
// What it promises:
// - Mouse input arrives as plain TDesignMouse values in report coordinates (pixels of the page
//   at the report's zoom, 0,0 its top-left corner), so every gesture runs without a window.
// - View state never reaches the model: the selection, the frames of a gesture, the handles,
//   the rubber band, whether disabled objects are shown and the places the view gives the bands
//   (stacked in print order inside the page margins) live here. The model changes only when a
//   gesture ends (the frames applied), a new object is dropped, objects are deleted or
//   switched, or a command of the panel applies a value.
// - Bands keep their place and width as the report arranges them: a frame applied to a band
//   changes only its height.
// - The selection holds each object once, in the order the user chose them; the first entry is
//   the lead object of the panel.
// - New objects are named "New_" + class + the lowest number giving a free name; only such
//   objects can be deleted.
#include "QRModel.h"

#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

enum TFrameStyle { fsNone, fsMove, fsSize };
enum TDesignButton { dbLeft, dbRight, dbMiddle };

// One mouse event of the design view.
struct TDesignMouse
{
    TDesignButton Button = dbLeft;
    bool Shift = false;
    bool Ctrl = false;
    bool LeftHeld = false; // mouse move: the left button is down
    int X = 0, Y = 0;      // report coordinates
};

// The rectangle that follows the mouse while objects are moved or resized (report coordinates).
struct TSelectedFrame
{
    TFrameStyle FrameStyle = fsNone;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The rubber band.
struct TSelectedRegionFrame
{
    int FirstX = 0, FirstY = 0, LastX = 0, LastY = 0;
    // Normalised: the smaller coordinates left and top; right and bottom inclusive.
    QRect BoundsRect() const;
};

// The ordered selection, each object at most once.
class TSELECTEDList
{
public:
    int Count() const { return int(FItems.size()); }
    TQRComponent *Items(int i) const { return FItems.at(size_t(i)); }
    TQRComponent *First() const { return FItems.empty() ? nullptr : FItems.front(); }
    bool Contains(const TQRComponent *c) const { return IndexOf(c) >= 0; }
    int IndexOf(const TQRComponent *c) const;
    const std::vector<TQRComponent *> &List() const { return FItems; }
    // False when the object is already there (nothing happens then).
    bool Add(TQRComponent *c);
    bool Remove(const TQRComponent *c);
    void Clear() { FItems.clear(); }

private:
    std::vector<TQRComponent *> FItems;
};

// The object under a point; Handle is the handle's ID (0..7) when the point is on a handle.
struct TDesignHit
{
    TQRComponent *Object = nullptr;
    int Handle = -1;
};

class TLayoutEditSession
{
public:
    explicit TLayoutEditSession(TQuickRep &report);

    TQuickRep *ThReport() const { return &FReport; }
    // The owner of the report's objects.
    TQuickRep *MainWin() const { return &FReport; }

    TSELECTEDList SelectedList;
    // Disabled printables are shown (the panel's "Показать / скрыть отключенные объекты").
    bool ShowDisabled = false;

    // Called when the view must be repainted, and when the panel must refresh its controls
    // (SetEditorButtons); the window binds them.
    std::function<void()> OnRepaint;
    std::function<void()> OnSetEditorButtons;
    // The right button went up: the pop-up menu at that point.
    std::function<void(int x, int y)> OnPopup;

    // Places of the view.
    static constexpr int kGrid = 5;
    static constexpr int kHandleSize = 5;
    // Pixels of a millimetre at the report's zoom.
    double PixelsPerMM() const;
    QSize PageSize() const;
    // Where the view shows a band: inside the page margins, stacked in print order.
    QRect BandPlace(const TQRBand *band) const;
    // The bands in the order the view stacks them.
    std::vector<TQRBand *> DesignBands() const;
    // An object's rectangle in report coordinates (the report: the page).
    QRect ObjectRect(const TQRComponent *c) const;
    // Shown in the view: bands and the report always, printables when enabled or ShowDisabled.
    bool IsVisible(const TQRComponent *c) const;

    // Handles of a selected object: ID 0 top left, then clockwise (1 top middle, 2 top right,
    // 3 right middle, 4 bottom right, 5 bottom middle, 6 bottom left, 7 left middle).
    QRect HandleRect(const TQRComponent *c, int id) const;
    // Shown while no gesture runs; the edge middles (1, 3, 5, 7) only while one object is selected.
    bool HandleVisible(int id) const;

    // The style of the first selected object's frame; setting it makes or frees the frames.
    TFrameStyle FrameStyle() const;
    void SetFrameStyle(TFrameStyle style);
    const TSelectedFrame *FrameOf(const TQRComponent *c) const;
    const std::optional<TSelectedRegionFrame> &Region() const { return FRegion; }

    // The front-most object under the point: handles of selected objects first, then the
    // report's children from the last to the first, a band's children before the band.
    TDesignHit HitTest(int x, int y) const;

    void MouseDown(const TDesignMouse &m);
    void MouseMove(const TDesignMouse &m);
    void MouseUp(const TDesignMouse &m);
    int OldX = 0, OldY = 0;

    // Arms the session to place an object of the class at the next left click on a band.
    // Bands are placed on the report at once (a plain band as a summary band) and selected.
    void CreateNewAPPENDOBJ(const QString &className);
    const QString &PendingClass() const { return FPendingClass; }
    void ClearPending() { FPendingClass.clear(); }
    // "New_" + className + the lowest number from 1 that no object of the report has.
    QString NewObjectName(const QString &className) const;

    // "Удалить": enabled when something is selected and every selected object was added here.
    bool CanDelete() const;
    // Deletes the selected objects whose names begin with "New_", from the last to the first.
    void OnDeleteItemClick();
    // "Активен": checked when the lead object is enabled; toggling sets every selected object
    // to the opposite of that.
    bool ActiveChecked() const;
    void ToggleActive();

    // Links a group band with its footer (either may be null: the first group band, the
    // group's current footer); the footer is view state of the editor.
    void GroupFooterLink(TQRGroup *group, TQRBand *band);
    TQRBand *GroupFooterOf(const TQRGroup *group) const;
    // Renews the links of every band (on opening and after adding a band).
    void SetEvents();

    // "Текст : QRLabel1" and the like.
    static QString ObjectHint(const TQRComponent *c);
    // The three status-bar panels for a cursor position.
    void UpdateStatusBar(int x, int y);
    QString StatusPanels[3];

private:
    void repaint() const;
    void setEditorButtons() const;
    TQRComponent *hitIn(const TQRComponent *parent, int x, int y) const;
    TQRBand *bandAt(int x, int y) const;
    void selectRegion(bool keep);
    void applyFrames();
    std::map<const TQRBand *, QRect> places() const;

    TQuickRep &FReport;
    std::map<const TQRComponent *, TSelectedFrame> FFrames;
    std::optional<TSelectedRegionFrame> FRegion;
    int FDownHandle = -1;
    QString FPendingClass;
    std::map<const TQRGroup *, TQRBand *> FGroupFooters;
};
