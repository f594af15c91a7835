#pragma once
// The report layout model: a report (TQuickRep) that owns its bands and printable controls in
// creation order. Every object carries the properties that the layout text format writes and
// reads (LayoutFormat.h); the band engine (BandEngine.h) prints from them.
//
// Units of the model, as the layout files keep them:
// - "TOP", "LEFT", "WIDTH", "HEIGHT", "Frame.Width", "PEN.WIDTH": pixels at 96 per inch at the
//   report's "ZOOM" (at ZOOM 100 one pixel is 25.4 / 96 mm; at ZOOM 200 half of that);
// - page values (margins, column space, custom length and width): in the report's "UNITS"
//   (0 mm, 1 inches, 2 pixels at 96 per inch; 3 and 4 are read as mm);
// - colours: 0x00BBGGRR numbers; negative values are system colours; clNone ($1FFFFFFF) means
//   none and clDefault ($20000000) the default.
// Object names are unique without regard to case and stay as the object was created with; the
// class names are the layout's "TYPE".
#include <QString>
#include <QStringList>
#include <QHash>
#include <QImage>

#include "WinColors.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TQuickRep;
class TQRBand;

// Ordinals of "BANDTYPE".
enum TQRBandType {
    rbTitle = 0, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter,
    rbSubDetail, rbColumnHeader, rbOverlay, rbChild
};

// Ordinals of "DATA" of system data.
enum TQRSysDataType {
    qrsTime = 0, qrsDate, qrsDateTime, qrsPageNumber, qrsReportTitle, qrsDetailCount, qrsDetailNo
};

struct TQRFont
{
    int Charset = 1;
    int Color = clBlack;
    QString Name = QStringLiteral("Arial");
    int Pitch = 0;
    int Size = 10; // points
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    // "Font.Height": negative pixels at 96 per inch of the character height.
    int Height() const;
    void SetHeight(int h);
};

struct TQRFrame
{
    int Color = clBlack;
    bool DrawTop = false, DrawBottom = false, DrawLeft = false, DrawRight = false;
    int Width = 1;
    int Style = 0; // pen style ordinal
};

// An additional named text of one object ("LINES", "PICTURE").
struct TDopParam
{
    QString ParamName;
    QString Value;
};

// Every object of a report: the report itself, its bands and its printables.
class TQRComponent
{
public:
    virtual ~TQRComponent() = default;
    // The class name, as the layout writes it in upper case under "TYPE".
    virtual QString ClassName() const = 0;
    virtual bool IsPanel() const { return false; }     // the report and bands
    virtual bool IsPrintable() const { return false; } // controls placed on bands

    QString Name;
    TQRComponent *Parent = nullptr;
    TQuickRep *Report = nullptr; // the owning report (the report itself for the report)

    int Top = 0, Left = 0, Width = 0, Height = 0;
    bool Enabled = true;
    int BrushColor = clWhite;
    int BrushStyle = 0;
    TQRFrame Frame;

    std::vector<TDopParam> DopParams;
    // Keys of the object's layout section that this program does not know (a newer program's
    // layout), in file order; written back unchanged after the known ones.
    QList<QPair<QString, QString>> UnknownKeys;
};

class TQRPrintable : public TQRComponent
{
public:
    bool IsPrintable() const override { return true; }
};

// Text labels: label, data field, memo, expression, system data.
class TQRCustomLabel : public TQRPrintable
{
public:
    int Color = clWhite;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    bool AutoSize = true;
    bool Stretch = false;
    bool WordWrap = true;
    bool Transparent = false;
    TQRFont Font;
};

class TQRLabel : public TQRCustomLabel
{
public:
    QString ClassName() const override { return QStringLiteral("TQRLabel"); }
    QString Caption;
};

class TQRDBText : public TQRCustomLabel
{
public:
    QString ClassName() const override { return QStringLiteral("TQRDBText"); }
    QString Mask;
    QString Field; // a bare field name of the report's data set
};

class TQRMemo : public TQRCustomLabel
{
public:
    QString ClassName() const override { return QStringLiteral("TQRMemo"); }
    QStringList Lines; // loaded from the file of the additional parameter "LINES"
};

class TQRExpr : public TQRCustomLabel
{
public:
    QString ClassName() const override { return QStringLiteral("TQRExpr"); }
    QString Mask;
    QString Expression;
    bool ResetAfterPrint = false;
};

class TQRSysData : public TQRCustomLabel
{
public:
    QString ClassName() const override { return QStringLiteral("TQRSysData"); }
    QString Text;
    int Data = qrsTime;
};

class TQRRichText : public TQRPrintable
{
public:
    QString ClassName() const override { return QStringLiteral("TQRRichText"); }
    TQRFont Font;
    int Color = clWhite;
    int Alignment = 0;
    bool Stretch = false;
    QStringList Lines;
};

class TQRImage : public TQRPrintable
{
public:
    QString ClassName() const override { return QStringLiteral("TQRImage"); }
    bool Transparent = false;
    bool Stretch = false;
    bool AutoSize = false;
    bool Center = false;
    QImage Picture; // loaded from the file of the additional parameter "PICTURE"
};

class TQRDBImage : public TQRPrintable
{
public:
    QString ClassName() const override { return QStringLiteral("TQRDBImage"); }
    bool Stretch = false;
    bool Center = false;
    QString Field;
};

// "SHAPE": 0 rectangle, 1 circle, 2 vertical line, 3 horizontal line, 4 lines at top and
// bottom, 5 lines at right and left, 6 rounded rectangle.
class TQRShape : public TQRPrintable
{
public:
    QString ClassName() const override { return QStringLiteral("TQRShape"); }
    int Shape = 0;
    int PenColor = clBlack;
    int PenMode = 4; // copy
    int PenStyle = 0;
    int PenWidth = 1;
    double RoundFactor = 0.25;
};

class TQRShapeAH : public TQRShape
{
public:
    QString ClassName() const override { return QStringLiteral("TQRShapeAH"); }
};

class TREBarcode : public TQRPrintable
{
public:
    QString ClassName() const override { return QStringLiteral("TREBarcode"); }
    bool Transparent = false;
    TQRFont Font;
    int Color = clWhite;
    int BarColor = clBlack;
    int BarcodeType = 3;
    bool AddCheckChar = true, BearerBars = false, ShowCode = true, ShowGuardChars = false,
         TallGuardBars = true;
    double BarToSpaceRatio = 2;
    double BarWidth = 1;
    int Code128Subset = 0;
    QString Value, SupplementalValue;
    bool CheckFormat = false, NullsBefore = false;
};

class TQRBand : public TQRComponent
{
public:
    QString ClassName() const override { return QStringLiteral("TQRBand"); }
    bool IsPanel() const override { return true; }
    TQRFont Font;
    int AlignToBottom = 0;
    int Color = clWhite;
    bool ForceNewColumn = false;
    bool ForceNewPage = false;
    int BandType = rbDetail;
};

class TQRGroup : public TQRBand
{
public:
    TQRGroup() { BandType = rbGroupHeader; }
    QString ClassName() const override { return QStringLiteral("TQRGroup"); }
    QString Expression;
};

class TQuickRep : public TQRComponent
{
public:
    TQuickRep();
    ~TQuickRep() override;
    TQuickRep(const TQuickRep &) = delete;
    TQuickRep &operator=(const TQuickRep &) = delete;

    QString ClassName() const override { return QStringLiteral("TQuickRep"); }
    bool IsPanel() const override { return true; }

    int Zoom = 100;
    double BottomMargin = 10, LeftMargin = 10, TopMargin = 10, RightMargin = 10;
    double ColumnSpace = 0;
    double PageLength = 297, PageWidth = 210; // used with paper size 27
    int Orientation = 0;                      // 0 portrait, 1 landscape
    int PaperSize = 9;                        // A4
    bool Ruler = false;
    int Columns = 1;
    int OutputBin = 0;
    bool Duplex = false;
    bool PrintIfEmpty = true;
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    bool SnapToGrid = false;
    int Units = 0;
    TQRFont Font;
    int Copies = 1;
    QString ReportTitle;

    // Kinds of the preview event, raised by the preview window of the report (its name beside).
    enum TPreviewEventKind { peOpen = 0, pePrint = 3, pePrintSetup = 4, peLoad = 5, peSave = 6 };
    // The preview event: raised when the preview window opens for the report (kind 0, no name)
    // and before its commands "Print", "PrintSetup", "Load" and "Save"; a handler that sets
    // handled (false on entry) takes the command over and the window does nothing more for it.
    std::function<void(int kind, bool &handled, const QString &name)> OnStandPrevEvent;

    // Sections of the last applied layout that made no object (an unknown type, or no parent to
    // be placed on), kept as they were and written back after the section they followed
    // (After: that section's name; the report's section for the first ones).
    struct KeptSection
    {
        QString After;
        QString Text; // "[name]", the key lines and the closing empty line, CR LF
    };
    std::vector<KeptSection> KeptSections;

    // Owned components (bands and printables) in creation order.
    const std::vector<std::unique_ptr<TQRComponent>> &Components() const { return FComponents; }
    // The component of that name (without regard to case), the report included; null if none.
    TQRComponent *FindComponent(const QString &name) const;
    // Creates an object of a layout "TYPE" (upper-case class name) placed on parent; null for
    // an unknown type. Bands take the report as parent. A name already used throws Exception.
    TQRComponent *CreateByType(const QString &typeUpper, const QString &name, TQRComponent *parent);
    template <class T>
    T *Add(const QString &name, TQRComponent *parent = nullptr)
    {
        auto obj = std::make_unique<T>();
        T *p = obj.get();
        adopt(std::move(obj), name, parent);
        return p;
    }
    // Removes and frees a component and everything placed on it.
    void Remove(TQRComponent *c);
    // Moves a printable to the front (last in its parent's order) or the back (first).
    void BringToFront(TQRComponent *c);
    void SendToBack(TQRComponent *c);
    // Controls placed on a parent, in their order.
    std::vector<TQRComponent *> ChildrenOf(const TQRComponent *parent) const;
    // Bands of the report in creation order.
    std::vector<TQRBand *> Bands() const;

    // Page size in millimetres after paper size and orientation.
    double PageWidthMM() const;
    double PageHeightMM() const;
    // A page value of the report's units in millimetres.
    double UnitsToMM(double v) const;

private:
    void adopt(std::unique_ptr<TQRComponent> obj, const QString &name, TQRComponent *parent);
    std::vector<std::unique_ptr<TQRComponent>> FComponents;
    // Components by upper-case name (a component keeps the name it was adopted with).
    QHash<QString, TQRComponent *> FByName;
};

// Sets, gets and lists the additional parameters of an object (names: exact on set, without
// regard to case on get).
void SetDopParam(TQRComponent *obj, const QString &paramName, const QString &value);
QString GetDopParam(const TQRComponent *obj, const QString &paramName);
void SaveDopParams(const TQRComponent *obj, QStringList &list);

// The paper sizes of "PAGE.PAPERSIZE" ordinals in millimetres (portrait); A4 for the printer
// default (0), for unknown ordinals and for the custom size (27, which takes the report's own).
std::pair<double, double> PaperSizeMM(int ordinal);
