/*
 * Carries a grid's look and columns between the grid, a list of "name=value" lines and the stored
 * layout. A table of options pairs each grid property with its line names, getter, setter and
 * program-wide value, and restoring, setting and querying options all go through it. On restore,
 * Loaded leads to RestoreGrid, which loads the list once per layout name, upgrades it to the
 * design version and applies options, fonts and columns in a fixed order. On save, collectColumns
 * brings the list up to date and EndValues trims and stores it. FValues is the shared working
 * copy, so option changes stay in memory until one of the storing methods runs.
 */
#include "zvdbGridSaver.h"

#include "Formatting.h"
#include "GridColors.h"
#include "GridColumnHelpers.h"
#include "zvColumsEditor.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvFiles.h"
#include "AppDataFolderUnit.h"
#include "CompHelpersUi.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <functional>


namespace {

enum class Kind { Bool, Int };

// One option of the layout list: property name, the line's written and read names, the grid
// target, the program-wide value in force and the getter's value without a grid.
struct SaverOption
{
    const char *Property;
    const char *Written;
    const char *Read; // nullptr: never restored
    Kind kind;
    std::function<int(TzvDBGrid *)> get;
    std::function<void(TzvDBGrid *, int)> set;
    // A value returned here beats the stored line on restore and stops SetOptionValue from writing
    // one; an empty result leaves the layout in charge.
    std::function<std::optional<int>()> global;
    // What OptionValue answers while the saver has no grid.
    int noGrid;
};

// clNone stands for "no program-wide colour", so it becomes an empty result instead of being
// forced on grids.
std::optional<int> colourInForce(TColor c) { return c != clNone ? std::optional<int>(c) : std::nullopt; }
std::optional<int> none() { return std::nullopt; }

SaverOption opt(const char *prop, const char *written, const char *read, Kind k, std::function<int(TzvDBGrid *)> get,
                std::function<void(TzvDBGrid *, int)> set, int noGrid = 0,
                std::function<std::optional<int>()> global = none)
{
    return SaverOption{prop, written, read, k, std::move(get), std::move(set), std::move(global), noGrid};
}

// For options that map to one grid flag and use the same name for writing and reading. The flag is
// captured by value, since the lambdas outlive this call.
SaverOption boolOption(const char *prop, const char *name, TDBGridOption o)
{
    return opt(prop, name, name, Kind::Bool, [o](TzvDBGrid *g) { return int(g->HasOption(o)); },
               [o](TzvDBGrid *g, int v) { g->SetOption(o, v != 0); });
}

// In the order of restoring: before the columns, then after them ("AutoSizeColumns").
const std::vector<SaverOption> &options()
{
    // Built once, on first use, and kept for the life of the program. The lambdas hold a reference
    // to the shared look settings and read them at call time, so a later change of a program-wide
    // value takes effect without rebuilding the list.
    static const std::vector<SaverOption> list = [] {
        GlobalGridLook &gl = GridLook();
        std::vector<SaverOption> v;
        v.push_back(opt("CELLROWS", "CELLHeights", "CELLHeights", Kind::Int, [](TzvDBGrid *g) { return g->CellHeights(); },
                        [](TzvDBGrid *g, int x) {
                            // Setting the same height again is skipped, so restoring or saving an
                            // unchanged grid does not trigger the setter.
                            if (g->CellHeights() != x)
                                g->SetCellHeights(x);
                        },
                        1));
        v.push_back(opt("FixedCols", "FixedCols", "FixedCols", Kind::Int, [](TzvDBGrid *g) { return g->FixedCols(); },
                        [](TzvDBGrid *g, int x) {
                            // A negative count is ignored; -1 is also the answer given when there
                            // is no grid.
                            if (x >= 0)
                                g->SetFixedCols(x);
                        },
                        -1));
        v.push_back(boolOption("Indicator", "Indicator", dgIndicator));
        v.push_back(opt("TitleHotTrack", "TitleHotTrack", "TitleHotTrack", Kind::Bool,
                        [](TzvDBGrid *g) { return int(g->HasOption(dgTitleHotTrack)); },
                        [](TzvDBGrid *g, int x) {
                            // One stored line drives two flags: title clicks are switched together
                            // with hot tracking, while the getter looks at hot tracking alone.
                            g->SetOption(dgTitleClick, x != 0);
                            g->SetOption(dgTitleHotTrack, x != 0);
                        },
                        0,
                        [&gl]() -> std::optional<int> {
                            // The setting has three states: 0 leaves the choice to the layout, 2
                            // forces the option on and another value forces it off.
                            if (gl.GlobalTitleHotTrack == 0)
                                return std::nullopt;
                            return gl.GlobalTitleHotTrack == 2 ? 1 : 0;
                        }));
        v.push_back(opt("TabStop", "TabStop", "TabStop", Kind::Bool, [](TzvDBGrid *g) { return int(g->focusPolicy() & Qt::TabFocus ? 1 : 0); },
                        [](TzvDBGrid *g, int x) { g->setFocusPolicy(x ? Qt::StrongFocus : Qt::ClickFocus); }));
        v.push_back(boolOption("AlwaysShowEditor", "AlwaysShowEditor", dgAlwaysShowEditor));
        auto sel = boolOption("AlwaysShowSelection", "AlwaysShowSelection", dgAlwaysShowSelection);
        // Read in the same three states as the title hot-track setting; boolOption supplies no
        // program-wide value, so it is added here.
        sel.global = [&gl]() -> std::optional<int> {
            if (gl.GlobalAlwaysShowSelection == 0)
                return std::nullopt;
            return gl.GlobalAlwaysShowSelection == 2 ? 1 : 0;
        };
        v.push_back(sel);
        v.push_back(boolOption("RowLines", "RowLine", dgRowLines));
        v.push_back(boolOption("ColLines", "ColLines", dgColLines));
        v.push_back(boolOption("MultiSelect", "MultiSelect", dgMultiSelect));
        auto titles = boolOption("CheckTitle", "title", dgTitles);
        // Written as "title" but read as "Title". Here, and for the other options whose two names
        // differ in letter case, a saved line is found again only if the list looks names up
        // without regard to case.
        titles.Read = "Title";
        v.push_back(titles);
        v.push_back(boolOption("SelectRows", "SelectRows", dgRowSelect));
        v.push_back(opt("DrawingStyle", "DrawingStyle", "DrawingStyle", Kind::Int, [](TzvDBGrid *g) { return int(g->DrawingStyle()); },
                        [](TzvDBGrid *g, int x) { g->SetDrawingStyle(TGridDrawingStyle(qBound(0, x, 2))); }, 0,
                        [&gl]() -> std::optional<int> {
                            return gl.IsGlobalDrawingStyle ? std::optional<int>(gl.GlobalDrawingStyle) : std::nullopt;
                        }));
        // Builds a colour option from member function pointers. The inner lambdas copy the
        // pointers, because this helper's arguments are gone when they run; the colour behind the
        // global pointer is read at each call, and a null pointer means no program-wide value
        // exists.
        auto colour = [&](const char *prop, const char *w, const char *r, TColor (TzvDBGrid::*get)() const,
                          void (TzvDBGrid::*set)(TColor), int noGrid, TColor *global) {
            return opt(prop, w, r, Kind::Int, [get](TzvDBGrid *g) { return int((g->*get)()); },
                       [set](TzvDBGrid *g, int x) { (g->*set)(TColor(x)); }, noGrid,
                       [global]() { return global ? colourInForce(*global) : std::nullopt; });
        };
        v.push_back(colour("GradientStartColor", "GradientStartColor", "GradientStartColor", &TzvDBGrid::GradientStartColor,
                           &TzvDBGrid::SetGradientStartColor, 0xFFFFFF, &gl.GlobalGradientStartColor));
        v.push_back(colour("GradientEndColor", "GradientEndColor", "GradientEndColor", &TzvDBGrid::GradientEndColor,
                           &TzvDBGrid::SetGradientEndColor, DefaultGradientEndColor(), &gl.GlobalGradientEndColor));
        v.push_back(colour("GradientHighlightStartColor", "GradientHighlightStartColor", "GradientHighlightStartColor",
                           &TzvDBGrid::GradientHighlightStartColor, &TzvDBGrid::SetGradientHighlightStartColor,
                           DefaultGradientHighlightStartColor(), &gl.GlobalGradientHighlightStartColor));
        v.push_back(colour("GradientHighlightEndColor", "GradientHighlightEndColor", "GradientHighlightEndColor",
                           &TzvDBGrid::GradientHighlightEndColor, &TzvDBGrid::SetGradientHighlightEndColor,
                           DefaultGradientHighlightEndColor(), &gl.GlobalGradientHighlightEndColor));
        v.push_back(colour("HighlightColor", "HighlightColor", "HighlightColor", &TzvDBGrid::HighlightColor,
                           &TzvDBGrid::SetHighlightColor, clBtnFace, &gl.GlobalHighlightColor));
        v.push_back(colour("HighlightTextColor", "HighlightTextColor", "HighlightTextColor", &TzvDBGrid::HighlightTextColor,
                           &TzvDBGrid::SetHighlightTextColor, clNone, &gl.GlobalHighlightTextColor));
        v.push_back(colour("ColorLine", "ColorLine", "ColorLine", &TzvDBGrid::ColorLine, &TzvDBGrid::SetColorLine, clNone,
                           &gl.GlobalLineColor));
        // The null read name makes ApplyLayoutValues pass over this option: SetOptionValue can
        // write its line, but a restore does not bring it back.
        v.push_back(colour("ColorFixedLine", "ColorFixedLine", nullptr, &TzvDBGrid::ColorFixedLine,
                           &TzvDBGrid::SetColorFixedLine, clNone, nullptr));
        v.push_back(opt("IsDottedLine", "IsDottedLine", "isdottedline", Kind::Bool, [](TzvDBGrid *g) { return int(g->IsDottedLine()); },
                        [](TzvDBGrid *g, int x) { g->SetIsDottedLine(x != 0); }));
        v.push_back(opt("StrippedRows", "StrippedRows", "StrippedRows", Kind::Int, [](TzvDBGrid *g) { return g->StrippedRows(); },
                        [](TzvDBGrid *g, int x) { g->SetStrippedRows(x); }, 0,
                        [&gl]() -> std::optional<int> {
                            return gl.GlobalStrippedRows >= 1 ? std::optional<int>(gl.GlobalStrippedRows) : std::nullopt;
                        }));
        v.push_back(opt("StrippedColor", "Strippedcolor", "StrippedColor", Kind::Int, [](TzvDBGrid *g) { return int(g->StrippedColor()); },
                        [](TzvDBGrid *g, int x) { g->SetStrippedColor(x); }, 0xFFFFFF,
                        [&gl]() -> std::optional<int> {
                            return gl.IsGlobalStrippedColor ? std::optional<int>(gl.GlobalStrippedColor) : std::nullopt;
                        }));
        v.push_back(opt("FullRowSelectionColor", "FullRowSelectioncolor", "FullRowSelectionColor", Kind::Int,
                        [](TzvDBGrid *g) { return int(g->FullRowSelectionColor()); },
                        [](TzvDBGrid *g, int x) { g->SetFullRowSelectionColor(x); }, clNone,
                        [&gl]() -> std::optional<int> {
                            return gl.IsGlobalFullRowSelectionColor ? std::optional<int>(gl.GlobalFullRowSelectionColor)
                                                                    : std::nullopt;
                        }));
        v.push_back(opt("TitleMinHeight", "TitleMinHeight", "TitleMinHeight", Kind::Int, [](TzvDBGrid *g) { return g->TitleMinHeight(); },
                        [](TzvDBGrid *g, int x) { g->SetTitleMinHeight(x); }, 1));
        v.push_back(opt("MaxColumnWidth", "MaxColumnWidth", "MaxColumnWidth", Kind::Int, [](TzvDBGrid *g) { return g->MaxColumnWidth(); },
                        [](TzvDBGrid *g, int x) { g->SetMaxColumnWidth(x); }, 10000));
        v.push_back(opt("Enter2Tab", "Enter2Tab", "Enter2Tab", Kind::Bool, [](TzvDBGrid *g) { return int(g->Enter2Tab()); },
                        [](TzvDBGrid *g, int x) { g->SetEnter2Tab(x != 0); }));
        v.push_back(opt("CellHint", "Hintcells", "HIntCells", Kind::Bool, [](TzvDBGrid *g) { return int(g->HintCells()); },
                        [](TzvDBGrid *g, int x) { g->SetHintCells(x != 0); }));
        v.push_back(opt("Lines3dV", "Lines3dV", "Lines3dV", Kind::Int, [](TzvDBGrid *g) { return int(g->Lines3dV()); },
                        [](TzvDBGrid *g, int x) { g->SetLines3dV(Lines3dTYPE(qBound(0, x, 2))); }));
        v.push_back(opt("Lines3dH", "Lines3dH", "Lines3dH", Kind::Int, [](TzvDBGrid *g) { return int(g->Lines3dH()); },
                        [](TzvDBGrid *g, int x) { g->SetLines3dH(Lines3dTYPE(qBound(0, x, 2))); }));
        v.push_back(opt("CellLayout", "CellLayout", "CellLayout", Kind::Int, [](TzvDBGrid *g) { return int(g->CellLayout()); },
                        [](TzvDBGrid *g, int x) { g->SetCellLayout(TTextLayout(qBound(0, x, 2))); }));
        v.push_back(opt("TitleLayout", "TitleLayout", "TitleLayout", Kind::Int, [](TzvDBGrid *g) { return int(g->TitleLayout()); },
                        [](TzvDBGrid *g, int x) { g->SetTitleLayout(TTextLayout(qBound(0, x, 2))); }));
        v.push_back(opt("RowSizing", "RowSizing", "RowSizing", Kind::Bool, [](TzvDBGrid *g) { return int(g->GetRowSizing()); },
                        [](TzvDBGrid *g, int x) { g->SEtRowSizing(x != 0); }));
        v.push_back(opt("ColSizing", "ColSizing", "ColSizing", Kind::Bool, [](TzvDBGrid *g) { return int(g->GetColSizing()); },
                        [](TzvDBGrid *g, int x) { g->SetColSizing(x != 0); }));
        v.push_back(opt("HintInterval", "HintInterval", "HintInterval", Kind::Int, [](TzvDBGrid *g) { return g->HintInterval(); },
                        [](TzvDBGrid *g, int x) { g->SetHintInterval(x); }));
        v.push_back(opt("GridLineWidth", "GridLineWidth", "GridLineWidth", Kind::Int, [](TzvDBGrid *g) { return g->GridLineWidth(); },
                        [](TzvDBGrid *g, int x) { g->SetGridLineWidth(x); }, 1));
        v.push_back(opt("ColMoving", "ColMoving", "ColMoving", Kind::Bool, [](TzvDBGrid *g) { return int(g->GetColMoving()); },
                        [](TzvDBGrid *g, int x) { g->SEtColmoving(x != 0); }, 1));
        // The grid colour and the fixed colour must stand before "AutoSizeColumns", because
        // applyColumns falls back on them for columns stored without a colour of their own.
        v.push_back(opt("Color", "Color", "Color", Kind::Int, [](TzvDBGrid *g) { return int(g->Color()); },
                        [](TzvDBGrid *g, int x) { g->SetColor(x); }));
        v.push_back(colour("FixedColor", "FixedColor", "FixedColor", &TzvDBGrid::FixedColor, &TzvDBGrid::SetFixedColor, 0,
                           &gl.GlobalFixedColor));
        // Its place matters: ApplyLayoutValues restores both fonts when it reaches "ReadOnly", and
        // the columns, which start from those fonts, when it reaches "AutoSizeColumns".
        v.push_back(opt("ReadOnly", "ReadOnly", "ReadOnly", Kind::Bool, [](TzvDBGrid *g) { return int(g->ReadOnly()); },
                        [](TzvDBGrid *g, int x) { g->SetReadOnly(x != 0); }));
        // Kept last so that auto-sizing is switched after the columns have their stored order,
        // visibility and widths.
        v.push_back(opt("AutoSizeColumns", "AutoSizeColumns", "AutoSizeColumns", Kind::Bool,
                        [](TzvDBGrid *g) { return int(g->AutoSizeColumns()); },
                        [](TzvDBGrid *g, int x) { g->SetAutoSizeColumns(x != 0); }));
        return v;
    }();
    return list;
}

// Finds an option by property name, ignoring case. The pointer refers into the static list and
// stays valid; an unknown name gives nullptr, which callers must test.
const SaverOption *findOption(const QString &property)
{
    for (const SaverOption &o : options())
        if (property.compare(QLatin1String(o.Property), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// Line readers of the restore: a missing (or, for booleans, empty) line keeps the current value;
// an integer line that is not a number raises.
std::optional<int> readLine(const StringList &values, const QString &name, Kind kind)
{
    const int i = values.IndexOfName(name);
    if (i < 0)
        return std::nullopt;
    const QString s = values.ValueFromIndex(i);
    if (kind == Kind::Bool) {
        if (s.isEmpty())
            return std::nullopt;
        // Only "1" and "true" in any case count as true; other non-empty text, such as "yes",
        // reads as false and does not keep the current value.
        return int(s == QLatin1String("1") || s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    }
    return StrToInt(s.trimmed());
}

const char *const FontItems[] = {"CharSet", "Color", "Size", "Name", "Style.Bold", "Style.Underline", "Style.Italic",
                                 "Style.StrikeOut"};

// Lays the stored font lines over the font passed in, so whatever has no line keeps its present
// value. Character set and colour go to the extras, because QFont has no place for them.
void readFontLines(const StringList &values, const QString &prefix, QFont &font, FontExtras &x)
{
    if (auto v = readLine(values, prefix + QStringLiteral("CharSet"), Kind::Int))
        x.Charset = *v;
    if (auto v = readLine(values, prefix + QStringLiteral("Color"), Kind::Int))
        x.Color = *v;
    // Qt requires a point size above zero, so a stored 0 or negative size leaves the current one.
    if (auto v = readLine(values, prefix + QStringLiteral("Size"), Kind::Int); v && *v > 0)
        font.setPointSize(*v);
    if (auto v = readLine(values, prefix + QStringLiteral("Style.Bold"), Kind::Bool))
        font.setBold(*v);
    if (auto v = readLine(values, prefix + QStringLiteral("Style.Underline"), Kind::Bool))
        font.setUnderline(*v);
    if (auto v = readLine(values, prefix + QStringLiteral("Style.Italic"), Kind::Bool))
        font.setItalic(*v);
    if (auto v = readLine(values, prefix + QStringLiteral("Style.StrikeOut"), Kind::Bool))
        font.setStrikeOut(*v);
    const int i = values.IndexOfName(prefix + QStringLiteral("Name"));
    // A blank name is passed over, so the font keeps its family.
    if (i >= 0 && !values.ValueFromIndex(i).trimmed().isEmpty())
        font.setFamily(values.ValueFromIndex(i).trimmed());
}

} // namespace

TDBGridSaver::TDBGridSaver(QObject *AOwner) : TzvGridTool(AOwner) {}

TDBGridSaver::~TDBGridSaver() { FInserted.clear(); }

TzvCommonGridPopupMenu *TDBGridSaver::CreateOwnMenu(QWidget *parent) { return new TzvSaverPopupMenu(parent); }
TzvCommonGridMenuItem *TDBGridSaver::CreateSeparator() { return new TzvSaverMenuItem(this); }
bool TDBGridSaver::GridToolAddsItems(TzvDBGrid *grid) const
{
    // True when the grid is served by a different saver that has its popup enabled; this saver
    // itself does not count.
    return grid->Saver() && grid->Saver() != this && grid->Saver()->AutoPopup();
}

void TDBGridSaver::AddItems(QMenu *menu)
{
    auto *item = new TzvSaverMenuItem(this);
    item->setText(QStringLiteral("Редактор таблицы"));
    item->setObjectName(QStringLiteral("zvGridSaverMenuItem"));
    item->setProperty(HelpContextProperty, 10000);
    connect(item, &QAction::triggered, this, &TDBGridSaver::DoEditor);
    menu->addAction(item);
    // Registered after it is in the menu, so the tool knows this item as one of its own.
    RegisterItem(item);
}

// Gives the class name that forms part of the layout's file name. It must stay the same from
// restore to save, or the save would go to another layout.
QString TDBGridSaver::ownerClass()
{
    TzvDBGrid *g = ThisGrid();
    if (!g)
        return QString();
    // the form's class, read while the form is whole and kept for the final save
    QWidget *w = OwnerFormOf(g);
    if (FOwnerClass.isEmpty() && w && w != g)
        FOwnerClass = QString::fromLatin1(w->metaObject()->className());
    // The fallback to the grid's own class is not cached, so a later call can still find the form
    // once the grid has been placed in one.
    if (FOwnerClass.isEmpty())
        return QString::fromLatin1(g->metaObject()->className());
    return FOwnerClass;
}

// Prepares the saver and restores the layout once. A repeated call refreshes just
// FDefaultReadOnly, the flag that keeps a grid designed read-only from being unlocked by a stored
// line or by SetOptionValue.
void TDBGridSaver::Loaded()
{
    TzvDBGrid *g = ThisGrid();
    FDefaultReadOnly = g ? g->ReadOnly() : false;
    if (IsLoaded_)
        return;
    IsLoaded_ = true;
    if (FEnabled && g && parent() != g)
        FEnabled = false; // the grid's own saver does the work
    if (!g)
        return;
    // Called for its side effect: it caches the form's class now, for the save made while the form
    // is being destroyed.
    ownerClass();
    // The inherited loading runs only if the editor is allowed and the popup is on; otherwise the
    // tool is just marked as loaded. The layout is restored in both cases.
    if (GridEditorAllowed && AutoPopup())
        TzvGridTool::Loaded();
    else
        TzvGridTool::IsLoaded = true;
    RestoreGrid();
}

void TDBGridSaver::OwnerFormDestroy()
{
    // Save first, then disable: SaveGrid does nothing on a disabled saver, and disabling
    // afterwards keeps a later call from saving a grid that is being taken apart.
    SaveGrid();
    FEnabled = false;
}

QString TDBGridSaver::GetLayoutFileName(bool fromLocal)
{
    TzvDBGrid *g = ThisGrid();
    return ::GetLayoutFileName(ownerClass(), g ? g->objectName() : QString(), FThVariant, fromLocal);
}

// Fills FValues from the stored layout, at most once for a given layout name. Setters call this
// before writing their lines, so the early return is what keeps unsaved changes in the list from
// being replaced by the stored state.
void TDBGridSaver::LoadLayoutValues()
{
    if (!FValues)
        FValues = std::make_unique<StringList>();
    const QString name = GetLayoutFileName(false);
    if (name == OldSectionName)
        return;
    if (!LoadLayoutList(name, *FValues)) {
        const QString base = LayoutBaseFolder.isEmpty() ? GetAppLocalDataFolder() : LayoutBaseFolder;
        const QString local = LayoutLocalFolder.isEmpty() ? GetAppLocalDataFolder() : LayoutLocalFolder;
        // If the main folder has no layout, the local one is tried, but only when the two folders
        // differ; otherwise the same place would be searched twice.
        if (base != local) {
            const QString localName = GetLayoutFileName(true);
            if (!IsCatalogueName(localName))
                LoadLayoutList(localName, *FValues);
        }
    }
    // Noted even when nothing was found, so a grid without a stored layout is not searched for
    // again at each option change. The saving methods also use this name as their target.
    OldSectionName = name;
}

// Old files are renamed before the lookup so that it meets the current names. With an unchanged
// layout name, a second call applies the list in memory again and does not reread the stored
// layout.
void TDBGridSaver::RestoreGrid()
{
    if (!FEnabled)
        return;
    RenameOldLayoutFiles();
    LoadLayoutValues();
    ApplyLayoutValues();
}

// Brings the grid to the state in FValues. The cursor, title check, layout lock and focus are
// changed for the duration and put back by finish, on success and on an exception alike.
void TDBGridSaver::ApplyLayoutValues()
{
    TzvDBGrid *g = ThisGrid();
    if (!g || !FValues)
        return;
    // Title checking is off while flags and captions are being set, and comes back on only if it
    // was on before.
    const bool checkTitle = g->CheckTitle();
    g->SetCheckTitle(false);
    if (StopLayouts)
        g->StartLayout();
    QWidget *form = g->window();
    // Remembered because the changes below can move the focus; finish gives it back if the grid
    // held it and is still visible.
    const bool wasActive = form && form->focusWidget() == g;
    auto finish = [&] {
        QApplication::restoreOverrideCursor();
        if (StopLayouts)
            g->StopLayout();
        if (g->isVisible() && wasActive && form->focusWidget() != g)
            g->setFocus();
        if (checkTitle)
            g->SetCheckTitle(true);
        if (g->AfterRestore)
            g->AfterRestore();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The order is fixed: the design must be noted before stored values alter the columns, and
        // the upgrade needs that design to complete the list before it is applied.
        noteDesign();
        upgradeLayout();
        const StringList &values = *FValues;
        bool columnsDone = false;
        for (const SaverOption &o : options()) {
            if (QLatin1String(o.Property) == QLatin1String("AutoSizeColumns")) {
                applyColumns();
                columnsDone = true;
            }
            // The fonts come before the read-only test, since the "continue" below would otherwise
            // skip them for a grid that is read-only by design.
            if (QLatin1String(o.Property) == QLatin1String("ReadOnly")) {
                QFont f = g->font();
                readFontLines(values, QStringLiteral("Font."), f, FGridFontX);
                g->setFont(f);
                QFont tf = g->TitleFont();
                readFontLines(values, QStringLiteral("TitleFont."), tf, FTitleFontX);
                g->SetTitleFont(tf);
                if (FDefaultReadOnly)
                    continue;
            }
            if (!o.Read)
                continue;
            // A program-wide value wins over the stored line: with GlobalStrippedRows at 2 and a
            // stored 3, the grid gets 2. The stored line itself stays in the list.
            if (auto gv = o.global()) {
                o.set(g, *gv);
                continue;
            }
            if (auto v = readLine(values, QString::fromLatin1(o.Read), o.kind))
                o.set(g, *v);
        }
        // Covers an option list without "AutoSizeColumns", so the columns are applied in any
        // event.
        if (!columnsDone)
            applyColumns();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Applies the column lines in the order of their numbers, moving each column to its number as it
// goes. A field the grid lacks is passed over, unless the line is marked as inserted by the user;
// then the column is created and its ID kept, so the next save marks it again.
void TDBGridSaver::applyColumns()
{
    TzvDBGrid *g = ThisGrid();
    TzvDBGridColumns &cols = g->Columns();
    LayoutColumnValues v;
    for (int nomer = 0; GetValues(nomer, v); ++nomer) {
        TzvColumn *c = FindGridColumn(g, v.FieldName);
        if (!c) {
            if (!v.Inserted)
                continue;
            c = cols.Add();
            c->SetFieldName(v.FieldName);
            FInserted.push_back(c->ID());
        }
        const int from = cols.IndexOf(c);
        if (nomer >= cols.Count())
            cols.Move(from, cols.Count() - 1);
        else if (!FSaveWidthOnly)
            cols.Move(from, nomer);
        c->SetVisible(v.Visible);
        if (c->FieldName().isEmpty())
            c->SetFieldName(v.FieldName);
        // A stored width of 0 or less is not applied, and a visible column still narrower than 1
        // gets 64, so that it can be seen and resized.
        if (v.Width > 0)
            c->SetKeptWidth(v.Width);
        if (c->Visible() && c->Width() < 1)
            c->SetWidth(64);
        // Only 0 to 2 are valid alignments; a larger stored number falls back to left.
        c->SetAlignment(v.AlignMent > 2 ? taLeftJustify : v.AlignMent);
        // The column's read-only flag is noted the first time it is met, before the layout touches
        // it. A stored flag is taken only if that first value was "0", so a layout can lock a
        // writable column but cannot unlock one that started read-only.
        const QString key = v.FieldName + QStringLiteral("_READONLY");
        if (FDefaultPropsList.IndexOfName(key) < 0)
            FDefaultPropsList.Add(key + QLatin1Char('=') + (c->ReadOnly() ? QStringLiteral("1") : QStringLiteral("0")));
        if (FDefaultPropsList.Values(key) == QLatin1String("0"))
            c->SetReadOnly(v.ReadOnly);
        c->Title().Alignment = v.TitleAlignMent > 2 ? taLeftJustify : v.TitleAlignMent;
        // A missing colour means the column had its grid's colour when saved, so it takes whatever
        // colour the grid has now.
        c->SetColor(v.Color.value_or(g->Color()));
        c->Title().Color = v.TitleColor.value_or(g->FixedColor());
        c->SetTitleCaption(v.ColumnName);
        // The column's own font, or else the grid's, is the base over which the stored font values
        // are applied.
        QFont f = c->Font().value_or(g->font());
        v.Font.ApplyTo(f);
        c->SetFont(f);
        QFont tf = c->Title().Font.value_or(g->TitleFont());
        v.TitleFont.ApplyTo(tf);
        c->Title().Font = tf;
        // Character set and colour are kept by column ID, not by position, so they stay with the
        // column when it is moved.
        auto &x = FColumnX[c->ID()];
        if (v.Font.Charset)
            x.first.Charset = *v.Font.Charset;
        if (v.Font.Color)
            x.first.Color = *v.Font.Color;
        if (v.TitleFont.Charset)
            x.second.Charset = *v.TitleFont.Charset;
        if (v.TitleFont.Color)
            x.second.Color = *v.TitleFont.Color;
        c->Changed();
    }
}

bool TDBGridSaver::GetValues(int Nomer, LayoutColumnValues &values)
{
    if (!FValues)
        return false;
    const int i = FValues->IndexOfName(LayoutColumnKey(Nomer));
    if (i < 0)
        return false;
    return ParseLayoutColumn(FValues->ValueFromIndex(i), values);
}

bool TDBGridSaver::IsInserted(int Value) const
{
    return std::find(FInserted.begin(), FInserted.end(), Value) != FInserted.end();
}

// Turns one column's state into its numbered line in the list; nothing is stored on disk until
// EndValues.
void TDBGridSaver::SetValues(int ID, int Nomer, const QString &FieldName, const QString &ColumnName, int Width,
                             bool pVisible, int AlignMent, bool ReadOnly, int Title_AlignMent, TColor Color,
                             TColor ParentColor, const QFont &Font, const FontExtras &FontX, TColor TitleColor,
                             TColor ParentTitleColor, const QFont &TitleFont, const FontExtras &TitleFontX, bool FInserted)
{
    if (!FValues)
        return;
    LayoutColumnValues v;
    v.ID = ID;
    v.FieldName = FieldName;
    v.ColumnName = ColumnName;
    v.Width = Width;
    v.Visible = pVisible;
    v.AlignMent = AlignMent;
    v.ReadOnly = ReadOnly;
    v.TitleAlignMent = Title_AlignMent;
    // The colour is kept only if it differs from the grid's, so that a column without its own
    // colour follows a later change of the grid colour. The title colour is treated the same way.
    if (Color != ParentColor)
        v.Color = Color;
    if (TitleColor != ParentTitleColor)
        v.TitleColor = TitleColor;
    v.Font = LayoutFontValues::Of(Font, FontX.Charset, FontX.Color);
    v.TitleFont = LayoutFontValues::Of(TitleFont, TitleFontX.Charset, TitleFontX.Color);
    v.Inserted = FInserted;
    writeColumnLine(Nomer, v);
}

void TDBGridSaver::writeColumnLine(int Nomer, const LayoutColumnValues &v)
{
    const QString key = LayoutColumnKey(Nomer);
    const QString line = key + QLatin1Char('=') + FormatLayoutColumn(v);
    const int at = FValues->IndexOfName(key);
    if (at >= 0) {
        FValues->SetStrings(at, line);
        return;
    }
    // a new column line goes after the last column line, so the columns lead the list
    int last = -1;
    for (int i = 0; i < FValues->Count(); ++i)
        if (FValues->Names(i).startsWith(QLatin1String("Column"), Qt::CaseInsensitive))
            last = i;
    // Without any column line, last is still -1 and the new line goes to index 0; with column
    // lines at 0 and 1 it goes to index 2.
    FValues->Insert(last + 1, line);
}

namespace {
const QString LayoutVersionLine = QStringLiteral("LayoutVersion");

// Position of a field in the stored order, ignoring case, or -1 if it is not there.
int columnAt(const std::vector<LayoutColumnValues> &cols, const QString &field)
{
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
} // namespace

// Takes a snapshot of the columns as designed, once per saver, for upgradeLayout to compare with.
// Columns without a field name are left out, because stored lines are matched by field.
void TDBGridSaver::noteDesign()
{
    TzvDBGrid *g = ThisGrid();
    if (FDesignNoted || !g)
        return;
    // Set only once a grid is present, so an attempt without one does not use up the single
    // snapshot.
    FDesignNoted = true;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        const TzvColumn *c = g->Columns()[i];
        if (c->FieldName().isEmpty())
            continue;
        LayoutColumnValues v;
        v.ID = c->ID();
        v.FieldName = c->FieldName();
        v.ColumnName = c->Title().Caption;
        v.Width = c->Width();
        v.Visible = c->Visible();
        v.AlignMent = c->Alignment();
        v.ReadOnly = c->ReadOnly();
        v.TitleAlignMent = c->Title().Alignment;
        // clNone leaves the colour unset, which applyColumns later reads as "take the grid's".
        if (c->Color() != clNone)
            v.Color = c->Color();
        if (c->Title().Color != clNone)
            v.TitleColor = c->Title().Color;
        FDesign.push_back(v);
    }
}

// A layout without a version line, or with one that is not a number, counts as version 0 and so as
// older than any positive design version.
int TDBGridSaver::storedVersion() const
{
    const int i = FValues ? FValues->IndexOfName(LayoutVersionLine) : -1;
    return i < 0 ? 0 : FValues->ValueFromIndex(i).trimmed().toInt();
}

// Brings a layout stored under an older design up to the current one. Known fields keep their
// stored place, width and look but take the new caption; new design columns are inserted near
// their design neighbours; stored columns outside the design stay.
void TDBGridSaver::upgradeLayout()
{
    if (FDesignVersion <= 0 || !FValues || storedVersion() >= FDesignVersion)
        return;
    std::vector<LayoutColumnValues> cols;
    LayoutColumnValues v;
    for (int nomer = 0; GetValues(nomer, v); ++nomer) {
        cols.push_back(v);
        // Reset so that optional values of one line, such as a colour, cannot carry over into the
        // next.
        v = LayoutColumnValues();
    }
    if (cols.empty())
        return; // nothing stored: the grid shows its design and stores the version when it goes
    for (size_t d = 0; d < FDesign.size(); ++d) {
        const int i = columnAt(cols, FDesign[d].FieldName);
        if (i >= 0) {
            cols[i].ColumnName = FDesign[d].ColumnName;
            continue;
        }
        int at = 0;
        // Looks back for the nearest earlier design column that is stored and inserts behind it.
        // With design A, B, C, D and stored D, A, C, the missing B follows A at index 1, goes to
        // index 2 and gives D, A, B, C. Without such a neighbour the column goes first. The test
        // before the decrement keeps the unsigned index from wrapping below zero.
        for (size_t p = d; p-- > 0;)
            if (const int j = columnAt(cols, FDesign[p].FieldName); j >= 0) {
                at = j + 1;
                break;
            }
        cols.insert(cols.begin() + at, FDesign[d]);
    }
    // Insertions shift the numbers of the columns behind them, so all lines are written anew.
    for (size_t n = 0; n < cols.size(); ++n)
        writeColumnLine(int(n), cols[n]);
    // Lines can remain here if reading stopped at one that could not be parsed.
    removeSurplusColumnLines(int(cols.size()));
    // Stamped and stored at once, so the upgrade is not repeated at the next restore and captions
    // changed by the user after it are kept.
    writeLine(LayoutVersionLine, FDesignVersion);
    StoreLayoutList(OldSectionName.isEmpty() ? GetLayoutFileName(false) : OldSectionName, *FValues);
}

// Deletes column lines from the given number up to the first missing one. The index is looked up
// afresh each time, because every deletion shifts the lines behind it.
void TDBGridSaver::removeSurplusColumnLines(int from)
{
    for (int n = from;; ++n) {
        const int i = FValues->IndexOfName(LayoutColumnKey(n));
        if (i < 0)
            break;
        FValues->Delete(i);
    }
}

void TDBGridSaver::EndValues(int Value)
{
    if (!FValues)
        return;
    RenameOldLayoutFiles();
    removeSurplusColumnLines(Value);
    // The name noted at loading is preferred, so the layout goes back to where it was looked up.
    StoreLayoutList(OldSectionName.isEmpty() ? GetLayoutFileName(false) : OldSectionName, *FValues);
}

void TDBGridSaver::collectColumns()
{
    TzvDBGrid *g = ThisGrid();
    // Besides recording the cell height, this call loads the list through LoadLayoutValues. It
    // must come first, since the lines below need FValues to exist.
    SetOptionValue(QStringLiteral("CELLROWS"), g->CellHeights());
    // The list now describes the current design, so it is stamped with that version; a stored
    // version that is equal or newer stays.
    if (FDesignVersion > 0 && storedVersion() < FDesignVersion)
        writeLine(LayoutVersionLine, FDesignVersion);
    for (int i = 0; i < g->Columns().Count(); ++i) {
        TzvColumn *c = g->Columns()[i];
        // Unset colours are passed as the grid's own, which SetValues then sees as equal and
        // leaves out of the line.
        SetValues(c->ID(), i, c->FieldName(), c->Title().Caption, c->Width(), c->Visible(), c->Alignment(), c->ReadOnly(),
                  c->Title().Alignment, c->Color() == clNone ? g->Color() : c->Color(), g->Color(),
                  c->Font().value_or(g->font()), ColumnFontX(c), c->Title().Color == clNone ? g->FixedColor() : c->Title().Color,
                  g->FixedColor(), c->Title().Font.value_or(g->TitleFont()), ColumnTitleFontX(c), IsInserted(c->ID()));
    }
}

void TDBGridSaver::SaveGrid()
{
    TzvDBGrid *g = ThisGrid();
    if (!FEnabled || !g)
        return;
    TWaitCursor wait;
    collectColumns();
    EndValues(g->Columns().Count());
}

// Drops the stored layout and disables the saver, so that the save at the form's end does not
// write it again. The grid on screen is not changed here; the design look returns when the grid is
// next created.
void TDBGridSaver::SetDefault()
{
    RenameOldLayoutFiles();
    DeleteLayout(GetLayoutFileName(false));
    FEnabled = false;
}

namespace {
// An explicit layout file: a name with a folder as it is, a bare name in the local Grids folder.
QString explicitLayoutFile(const QString &FileName)
{
    const QString name = CorrectFilename(FileName, true);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return name;
    // Only the last suffix is replaced: "a.b.txt" becomes "a.b" followed by LayoutExt.
    return LayoutFolder(GetAppLocalDataFolder()) + QFileInfo(name).completeBaseName() + LayoutExt;
}
} // namespace

// Saves the current state on request, even while the saver is disabled. An empty name means the
// grid's own layout.
void TDBGridSaver::SaveGridToFile(const QString &FileName)
{
    TzvDBGrid *g = ThisGrid();
    if (!g)
        return;
    collectColumns();
    RenameOldLayoutFiles();
    removeSurplusColumnLines(g->Columns().Count());
    const QString target = FileName.isEmpty() ? GetLayoutFileName(false) : explicitLayoutFile(FileName);
    // Catalogue names are handled by StoreLayoutList; other targets are plain files, whose folder
    // has to exist before they are written.
    if (IsCatalogueName(target))
        StoreLayoutList(target, *FValues);
    else {
        QDir().mkpath(QFileInfo(target).absolutePath());
        FValues->SaveToFile(target);
    }
}

void TDBGridSaver::RestoreGridFromFile(const QString &FileName)
{
    if (FileName.isEmpty()) {
        RestoreGrid();
        return;
    }
    // Loading the grid's own layout first creates FValues and notes its name. The file's lines
    // then go into that list, so a later SaveGrid stores them as the grid's own layout and leaves
    // the named file alone.
    LoadLayoutValues();
    const QString target = explicitLayoutFile(FileName);
    // If the file does not exist, the grid keeps its current state.
    if (QFileInfo::exists(target)) {
        FValues->LoadFromFile(target);
        ApplyLayoutValues();
    }
}

void TDBGridSaver::DoEditor()
{
    if (!ThisGrid())
        return;
    auto editor = std::make_unique<TColEditForm>(this, ThisGrid()->window());
    editor->BitBtnInsert->setEnabled(!FCannotAddColumns);
    QApplication::processEvents();
    // Runs modally; the form is destroyed when this method returns.
    editor->exec();
}

// ---------------------------------------------------------------------------------------------
// Options

QStringList TDBGridSaver::OptionProperties()
{
    QStringList out;
    for (const SaverOption &o : options())
        out << QString::fromLatin1(o.Property);
    return out;
}

// An unknown property and one without a program-wide value both give an empty result.
std::optional<int> TDBGridSaver::GlobalValue(const QString &Property) const
{
    const SaverOption *o = findOption(Property);
    return o ? o->global() : std::nullopt;
}

// The live value from the grid, not the stored line. Without a grid the option's fixed substitute
// is returned, and 0 for an unknown property.
int TDBGridSaver::OptionValue(const QString &Property) const
{
    const SaverOption *o = findOption(Property);
    if (!o)
        return 0;
    TzvDBGrid *g = ThisGrid();
    if (!g)
        return o->noGrid;
    if (QLatin1String(o->Property) == QLatin1String("HintInterval"))
        return g->HintInterval();
    return o->get(g);
}

void TDBGridSaver::writeLine(const QString &name, int value)
{
    if (FValues)
        FValues->SetValue(name, QString::number(value));
}

// Changes an option on the grid and in the list, not yet in the stored layout. Unknown names, a
// missing grid, "ReadOnly" on a grid designed read-only and a negative "FixedCols" are ignored.
void TDBGridSaver::SetOptionValue(const QString &Property, int Value)
{
    const SaverOption *o = findOption(Property);
    TzvDBGrid *g = ThisGrid();
    if (!o || !g)
        return;
    const QString prop = QString::fromLatin1(o->Property);
    if (prop == QLatin1String("ReadOnly") && FDefaultReadOnly)
        return;
    if (prop == QLatin1String("FixedCols") && Value < 0)
        return;
    o->set(g, Value);
    // Loaded before the line is written; a first load coming later could overwrite the new value.
    LoadLayoutValues();
    // The getter's value is written, not the argument, because setters may adjust it: a
    // DrawingStyle of 7 reaches the grid as 2. With a program-wide value in force no line is
    // written, so the layout's own value survives for when that is lifted.
    if (!o->global())
        writeLine(QString::fromLatin1(o->Written), o->get(g));
}

QFont TDBGridSaver::Font() const { return ThisGrid() ? ThisGrid()->font() : QFont(); }
QFont TDBGridSaver::TitleFont() const { return ThisGrid() ? ThisGrid()->TitleFont() : QFont(); }

// Writes the lines that readFontLines reads back. The style lines have a prefix of their own,
// because the title font spells it with a different first letter. The dereferences rely on
// LayoutFontValues::Of filling in all of its fields.
void TDBGridSaver::writeFontLines(const QString &prefix, const QString &stylePrefix, const QFont &f, const FontExtras &x)
{
    const LayoutFontValues v = LayoutFontValues::Of(f, x.Charset, x.Color);
    writeLine(prefix + QStringLiteral("CharSet"), *v.Charset);
    writeLine(prefix + QStringLiteral("Color"), *v.Color);
    writeLine(prefix + QStringLiteral("Size"), *v.Size);
    if (FValues)
        FValues->SetValue(prefix + QStringLiteral("Name"), *v.Name);
    writeLine(stylePrefix + QStringLiteral("Style.Bold"), *v.Bold);
    writeLine(stylePrefix + QStringLiteral("Style.Underline"), *v.Underline);
    writeLine(stylePrefix + QStringLiteral("Style.Italic"), *v.Italic);
    writeLine(stylePrefix + QStringLiteral("Style.StrikeOut"), *v.StrikeOut);
}

void TDBGridSaver::SetFont(const QFont &f, const FontExtras &x)
{
    TzvDBGrid *g = ThisGrid();
    if (!g)
        return;
    g->setFont(f);
    FGridFontX = x;
    LoadLayoutValues();
    // The font is read back from the grid, so the lines hold what Qt settled on and not merely
    // what was asked for.
    writeFontLines(QStringLiteral("Font."), QStringLiteral("Font."), g->font(), x);
}

void TDBGridSaver::SetTitleFont(const QFont &f, const FontExtras &x)
{
    TzvDBGrid *g = ThisGrid();
    if (!g)
        return;
    g->SetTitleFont(f);
    // Kept beside the grid because QFont cannot carry them; ColumnTitleFontX also hands them to
    // columns without their own entry.
    FTitleFontX = x;
    LoadLayoutValues();
    writeFontLines(QStringLiteral("TitleFont."), QStringLiteral("titleFont."), g->TitleFont(), x);
}

// A column without an entry of its own uses the grid's values, so a column never edited or
// restored follows the grid font.
FontExtras TDBGridSaver::ColumnFontX(const TzvColumn *c) const
{
    auto it = FColumnX.find(c->ID());
    return it == FColumnX.end() ? FGridFontX : it->second.first;
}

FontExtras TDBGridSaver::ColumnTitleFontX(const TzvColumn *c) const
{
    auto it = FColumnX.find(c->ID());
    return it == FColumnX.end() ? FTitleFontX : it->second.second;
}

// Replaces both entries of the column in memory; they reach the list when collectColumns next
// writes the column lines.
void TDBGridSaver::SetColumnFontX(const TzvColumn *c, const FontExtras &data, const FontExtras &title)
{
    FColumnX[c->ID()] = {data, title};
}
