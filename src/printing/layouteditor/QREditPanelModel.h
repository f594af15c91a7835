#pragma once
// The rules of the layout designer's property panel, without widgets: which controls fit the
// selection, the values of the lead object they show, and how a change the user makes goes to
// every selected object that can take it. The panel window (PanelUnit.h) holds one of these,
// copies Controls into its widgets after each refresh and calls the handlers from the widgets'
// signals.
//
// What it promises:
// - A refresh (SetEditorButtons) never changes an object: InButtonsSetting is above zero during
//   it, and every guarded handler returns at once while it is.
// - A control stays enabled only when it fits every selected object; the lead object (the first
//   selected) supplies the values shown.
// - A change goes to all selected objects of a kind that takes it; others are skipped without
//   a message. A font size that is not a whole number raises EConvertError before any object
//   changes.
// - The caption box applies to the selected objects of exactly the lead object's class. A file
//   named for a memo, rich text or image is stored as its parameter ("LINES", "PICTURE") and
//   loaded only through the loader (which refuses names outside the layout folder); an
//   unreadable or refused name leaves the text or picture as it was.
// - Band types: a group band keeps type 5 and no other band takes it; each refusal shows its
//   message (zvMessageError) and the other selected bands still change.
#include "LayoutEditSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// What one control of the panel shows.
struct TPanelControl
{
    bool Enabled = true;
    QString Text;        // edits and editable lists
    bool Down = false;   // check buttons and check boxes
    int ItemIndex = -1;  // lists
    int Color = 0;       // colour boxes
    int Picture = -1;    // a picture of the panel's image list, -1: the control's own
    QString Hint;        // empty: the control's own
};

class TQREditPanelModel
{
public:
    explicit TQREditPanelModel(TLayoutEditSession &session);

    TLayoutEditSession &Session() const { return FSession; }

    int InButtonsSetting = 0;
    bool CannotSave = false;
    bool NotSaveToolBars = false;

    // Reads a file a memo, rich text or image names; nothing when missing or refused.
    std::function<std::optional<QByteArray>(const QString &name)> LoadFile;
    // After-steps of the handlers: R (re-place frames and handles), U (repaint), S is
    // SetEditorButtons itself; the window binds R and U to its view.
    std::function<void()> OnRectCoord;
    std::function<void()> OnRepaint;
    // Called at the end of every refresh, with the controls filled.
    std::function<void()> OnButtonsSet;

    // The controls that need a selection, by object name.
    static const QStringList &SelectionControls();
    std::map<QString, TPanelControl> Controls;
    const TPanelControl &Control(const QString &name) const;

    // The names the panel's lists show, by the value they stand for: shape kinds, band types,
    // kinds of system data, pen styles.
    static const QStringList &ShapeNames();
    static const QStringList &BandTypeNames();
    static const QStringList &SysDataNames();
    static const QStringList &PenStyleNames();

    void SetEditorButtons();

    // Handlers (a guarded one returns while InButtonsSetting is above zero).
    void EditFontChange(const QString &name);     // guarded
    void EditFontSizeChange(const QString &text); // guarded; EConvertError for a non-integer
    void ApplyFont(const TQRFont &font);          // the font dialog confirmed
    void FontStyleClick(const QString &button, bool down);
    void EditFontColorChange(int color);
    void AlignClick(bool leftDown, bool centerDown);
    void SizeChange(const QString &edit, int value); // EditLeft, EditTop, EditWidth, EditHeight; guarded
    void EditCaptionChange(const QString &text);     // guarded
    void EditMaskChange(const QString &text);        // guarded
    // Check buttons: BtnTransparent, BtnWordWrap, BtnAutosize, BtnAutoStretch, BtnImageCenter,
    // BtnFrameLeft/Right/Top/Bottom, BtnForceNewColumn, BtnForceNewPage, BtnAlignToBottom,
    // BtnResetAfterPrint.
    void CheckClick(const QString &button, bool down);
    // Colour boxes: EditColor, EditBrushColor, EditFrameColor; guarded.
    void ColorChange(const QString &box, int color);
    void EditBrushStyleChange(int index); // guarded
    void EditFrameWidthChange(int width); // guarded
    void EditFrameStyleChange(int index); // guarded
    void EditEnabledClick(bool checked);  // guarded
    void EditBandTypeChange(int index);   // guarded
    void EditSysDATAChange(int index);    // guarded
    void BringToFront();
    void SendToBack();
    // Zoom by delta percent points (at least 10): every object's place and size follow, so the
    // printed size stays.
    void Zoom(int delta);

private:
    void reset(const QString &name);
    void disable(const QString &name, bool resetToo = true);
    void showLead(TQRComponent *lead);
    void rectCoord() const;
    void repaint() const;
    TPanelControl &c(const QString &name) { return Controls[name]; }

    TLayoutEditSession &FSession;
};

// The font a panel object carries (labels, rich text, bands, the report, barcodes); null for
// the others.
TQRFont *PanelFontOf(TQRComponent *c);
