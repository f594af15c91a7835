/*
 * Describes widget classes to the script engine: value edits, the data grid, the application's
 * main window, the screen and the button click. RegisterScriptWidgetClasses hands one function per
 * part to fsfunc::SetWidgetPart; when such a function is called with a ScriptScope, it adds
 * classes, members and, for the screen, a variable. The lambdas given there run later, on script
 * access, so they capture by value what they need and look up windows and screens afresh on
 * access. Script nil is written as Variant(0). The screen members share one ScriptScreen object,
 * which holds the cursor number, the font list and the focused form between calls.
 */
#include "ScriptWidgetClasses.h"

#include "EngineForms.h"
#include "FsFuncUnit.h"
#include "JvEdits.h"
#include "ScriptDataSets.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>

namespace fs_widgets {

using H = ScriptHandler;

// Turns the QObject passed to a member into its widget type. Callers use the result without a null
// test, so a member must be registered on a class whose objects really are of type T.
template <class T> T *as(QObject *o) { return CallContext::Cast<T>(o); }

// Adds the Create constructor to a script class. The factory make and the class name are copied
// into the lambda, because it runs on a script's Create call, long after the registering function
// has returned.
void ctor(ClassEntry *c, std::function<QWidget *()> make)
{
    const QString name = c->Name();
    c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                      [name, make](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                          // Argument 0 is AOwner from the declaration above. make() builds the
                          // widget without a parent; ScriptNewControl receives it together with
                          // the owner and the script class name.
                          return ScriptNewControl(make(), ctx.ArgObject(0), name);
                      });
}

// ---------------------------------------------------------------- the edits

void validateEdits(ScriptScope &s)
{
    ClassEntry *v = s.AddClass(QStringLiteral("TJvValidateEdit"), QStringLiteral("TWinControl"), &TJvValidateEdit::staticMetaObject);
    ctor(v, [] { return new TJvValidateEdit; });
    v->AddMethod(QStringLiteral("function IsValid: Boolean"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        return Variant(as<TJvValidateEdit>(o)->IsValid());
    });
    // The setter reads the variant as 64 bits to match the declared Int64; the two properties
    // below likewise use the conversion of their own declared type. Changing a declared type means
    // changing its setter too.
    v->AddProperty(QStringLiteral("AsInteger"), QStringLiteral("Int64"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<TJvValidateEdit>(o)->AsInteger()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &val) { as<TJvValidateEdit>(o)->SetAsInteger(val.toInt64()); });
    v->AddProperty(QStringLiteral("AsCurrency"), QStringLiteral("Currency"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<TJvValidateEdit>(o)->AsCurrency()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &val) { as<TJvValidateEdit>(o)->SetAsCurrency(val.toCurrency()); });
    v->AddProperty(QStringLiteral("AsFloat"), QStringLiteral("Double"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<TJvValidateEdit>(o)->AsFloat()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &val) { as<TJvValidateEdit>(o)->SetAsFloat(val.toDouble()); });
    // Four script classes share one widget, TJvEdit. The factory is the same for them, and only
    // the name that ctor takes from the class entry tells them apart.
    for (const char *name : {"TJvComboEdit", "TJvFilenameEdit", "TJvDirectoryEdit", "TJvDateEdit"}) {
        ClassEntry *e = s.AddClass(QString::fromLatin1(name), QStringLiteral("TWinControl"), &TJvEdit::staticMetaObject);
        ctor(e, [] { return new TJvEdit; });
    }
}

// ---------------------------------------------------------------- the data grid

// The script field of the grid's dataset in this host (nil without one).
Variant gridField(QObject *host, TzvDBGrid *g, Field *field)
{
    // Tested from left to right, so the data source is asked for its dataset only once it is known
    // to exist. A missing host, field, source or dataset gives nil.
    if (!host || !field || !g->DataSource() || !g->DataSource()->DataSet())
        return Variant(0);
    // The dataset is first turned into its script value for this host, then back into an object.
    // If that object is not a ScriptDataSet, the cast gives null and the field reads as nil.
    auto *w = dynamic_cast<ScriptDataSet *>(ScriptValueToObject(ScriptDataSetValue(host, g->DataSource()->DataSet())));
    return w ? w->FieldValue(field) : Variant(0);
}

// Adds TzvDBGrid with its layout methods and two events. An event setter receives the grid and the
// script handler; an empty handler removes the one set before.
void dataGrid(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TzvDBGrid"), QStringLiteral("TDBGrid"));
    ctor(c, [] {
        auto *g = new TzvDBGrid;
        g->resize(320, 120);
        return g;
    });
    // the layout saver acts only while it is on
    auto saver = [](QObject *o) -> TDBGridSaver * {
        // Returns null both without a saver and with a disabled one, so SaveGrid and RestoreGrid
        // have a single test to make and otherwise quietly do nothing.
        TDBGridSaver *sv = as<TzvDBGrid>(o)->Saver();
        return sv && sv->Enabled() ? sv : nullptr;
    };
    c->AddMethod(QStringLiteral("procedure SaveGrid"), [saver](QObject *o, ClassEntry *, const QString &, CallContext &) {
        if (TDBGridSaver *sv = saver(o))
            sv->SaveGrid();
        return Variant();
    });
    c->AddMethod(QStringLiteral("procedure RestoreGrid"), [saver](QObject *o, ClassEntry *, const QString &, CallContext &) {
        if (TDBGridSaver *sv = saver(o))
            sv->RestoreGrid();
        return Variant();
    });
    c->AddMethod(QStringLiteral("procedure Loaded"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        as<TzvDBGrid>(o)->Loaded();
        return Variant();
    });
    // The event lambda is stored in the grid and can outlive the host. The QPointer turns null
    // when the host is destroyed, and gridField then passes nil as the field.
    QPointer<QObject> host = s.Host();
    // OnGetCellParams(Sender, Field, AFont, var Background, Highlight): the handler's fourth
    // argument comes back as the cell's colour; the font has no script class here (nil)
    c->AddEvent(QStringLiteral("OnGetCellParams"), [host](QObject *o, ScriptEventHandler h) {
        auto *g = as<TzvDBGrid>(o);
        if (!h) {
            g->OnGetCellParams = nullptr;
            return;
        }
        // A weak pointer, since the lambda is kept in the grid itself and must not touch it once
        // it is gone.
        QPointer<TzvDBGrid> gp(g);
        g->OnGetCellParams = [gp, h, host](QObject *sender, Field *field, CellFont &, TColor &background, bool highlight) {
            if (!gp)
                return;
            // The order must follow the event's parameters, since the colour is read back by
            // position: 0 Sender, 1 Field, 2 AFont, 3 Background, 4 Highlight.
            std::vector<Variant> args{ScriptResult::Object(sender), gridField(host, gp, field), Variant(0),
                                      Variant(int(background)), Variant(highlight)};
            try {
                h(args);
            } catch (const Exception &) {
                return; // a failing handler leaves the cell as the grid paints it
            }
            // Slot 3 was filled with the current background, so a handler that leaves it alone
            // gives the same colour back. Inserting an argument before it would mean changing this
            // index.
            background = TColor(args[3].toInt());
        };
    });
    // OnCellClick(Column): the column's number, counted from 0
    c->AddEvent(QStringLiteral("OnCellClick"), [](QObject *o, ScriptEventHandler h) {
        auto *g = as<TzvDBGrid>(o);
        // The relay child is the context object of the click connection, so deleting it also
        // disconnects the earlier handler. Without this, assigning OnCellClick twice would call
        // both handlers. Deleting null, when no handler was set, does nothing.
        delete g->findChild<QObject *>(QStringLiteral("vexCellClick"), Qt::FindDirectChildrenOnly);
        if (!h)
            return;
        // The grid owns the relay, so the connection ends with the grid at the latest. The name
        // set below is what the next assignment searches for.
        auto *relay = new QObject(g);
        relay->setObjectName(QStringLiteral("vexCellClick"));
        QObject::connect(g, &QTableView::clicked, relay, [h](const QModelIndex &index) {
            // This is the model's column, not the place on the screen: if column 2 has been
            // dragged to the front, a click on it still gives 2.
            std::vector<Variant> args{Variant(index.column())};
            h(args);
        });
    });
}

// ---------------------------------------------------------------- application and screen

QWidget *mainWindow()
{
    // Takes the first QMainWindow among the top-level widgets, shown or hidden. With several main
    // windows the choice follows Qt's list order; with none the result is null.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

// Extends an existing TApplication class and adds nothing if the scope has none, so that class
// must be registered first. Both getters look for the window on each read, as it may be created
// after registration.
void application(ScriptScope &s)
{
    ClassEntry *c = s.FindClass(QStringLiteral("TApplication"));
    if (!c)
        return;
    c->AddPropertyIfNew(QStringLiteral("MainForm"), QStringLiteral("TForm"), [](QObject *, ClassEntry *, const QString &) {
        QWidget *w = mainWindow();
        return w ? ScriptResult::Object(w) : Variant(0);
    });
    c->AddPropertyIfNew(QStringLiteral("MainFormHandle"), QStringLiteral("integer"), [](QObject *, ClassEntry *, const QString &) {
        QWidget *w = mainWindow();
        // Reading this has a side effect: winId() makes Qt create the native window if the widget
        // has none yet. Without a main window the handle reads 0.
        return Variant(w ? int(w->winId()) : 0);
    });
}

// The program's screen as scripts see it.
class ScriptScreen : public QObject
{
public:
    // Done in the constructor, so the object is already marked when it is first handed to a
    // script.
    ScriptScreen() { ScriptWrappers::MarkBorrowed(this); }
    StringList Fonts, Imes;
    QPointer<QWidget> FocusedForm;
    int Cursor = 0;
};

// Returns the one ScriptScreen of the process, made on first use. The application object becomes
// its parent and destroys it; the QPointer then turns null instead of dangling, and a later call
// would make a new object.
ScriptScreen *screenObject()
{
    static QPointer<ScriptScreen> screen;
    if (!screen) {
        screen = new ScriptScreen;
        if (QCoreApplication::instance())
            screen->setParent(QCoreApplication::instance());
    }
    return screen;
}

// The program's forms: its windows, menus, tips and the desktop left out.
QList<QWidget *> forms()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType t = w->windowType();
        // The cast also drops a menu whose window type is not Popup. Dialogs, tool windows and
        // hidden windows stay in the result.
        if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::Desktop || qobject_cast<QMenu *>(w))
            continue;
        out << w;
    }
    return out;
}

// The platform's cursor numbers (crDefault 0, crArrow -2 … crSizeAll -22) as Qt's shapes.
Qt::CursorShape cursorShape(int cursor)
{
    // Several numbers share a shape, for example -7 and -15 both give the vertical size cursor.
    // Numbers not listed, among them 0, -2 and -5, fall to the arrow.
    switch (cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: case -15: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: case -14: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: case -17: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// With workArea the result leaves out space the system reserves, such as a task bar. Without a
// screen it is a null rectangle, so the width and height built on it read 0.
QRect primary(bool workArea)
{
    QScreen *sc = QGuiApplication::primaryScreen();
    if (!sc)
        return {};
    return workArea ? sc->availableGeometry() : sc->geometry();
}

// Builds TScreen through three local helpers: p adds a read-only property, m a procedure without
// arguments, list an indexed property with a range check. Members that already exist are kept.
void screen(ScriptScope &s)
{
    ClassEntry *c = s.AddClassIfNew(QStringLiteral("TScreen"), QStringLiteral("TComponent"));
    auto p = [c](const char *name, const char *type, std::function<Variant()> get) {
        c->AddPropertyIfNew(QString::fromLatin1(name), QString::fromLatin1(type), [get](QObject *, ClassEntry *, const QString &) { return get(); });
    };
    auto m = [c](const char *decl, std::function<void()> fn) {
        c->AddMethodIfNew(QString::fromLatin1(decl), [fn](QObject *, ClassEntry *, const QString &, CallContext &) {
            fn();
            return Variant();
        });
    };
    auto list = [c](const char *name, const char *type, std::function<Variant(int)> at, std::function<int()> count) {
        if (c->HasMember(QString::fromLatin1(name)))
            return;
        c->AddIndexProperty(QString::fromLatin1(name), QStringLiteral("Index: Integer"), QString::fromLatin1(type),
            [at, count](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                const int i = ctx.ArgInteger(0);
                // The count is taken on each access because windows come and go. With two forms,
                // indexes 0 and 1 are valid, while 2 and -1 raise EListError.
                if (i < 0 || i >= count())
                    throw EListError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
                return at(i);
            },
            true);
    };
    p("Width", "Integer", [] { return Variant(primary(false).width()); });
    p("Height", "Integer", [] { return Variant(primary(false).height()); });
    // Qt lays the windows out itself: there is nothing to suspend or redo
    m("procedure DisableAlign", [] {});
    m("procedure EnableAlign", [] {});
    m("procedure Realign", [] {});
    // Only empties the cached list; the next read of Fonts fills it again from the font database.
    m("procedure ResetFonts", [] { screenObject()->Fonts.Clear(); });
    p("ActiveControl", "TWinControl", [] {
        QWidget *w = QApplication::focusWidget();
        return w ? ScriptResult::Object(w) : Variant(0);
    });
    // Shared by both properties below. It gives nil while no window of this program is active.
    auto active = [] {
        QWidget *w = QApplication::activeWindow();
        return w ? ScriptResult::Object(w) : Variant(0);
    };
    p("ActiveCustomForm", "TCustomForm", active);
    p("ActiveForm", "TForm", active);
    // Count and access each build the form list anew, so an index is good only as long as no
    // window is created or destroyed in between.
    auto formCount = [] { return int(forms().size()); };
    auto formAt = [](int i) { return ScriptResult::Object(forms().at(i)); };
    p("CustomFormCount", "Integer", [formCount] { return Variant(formCount()); });
    p("FormCount", "Integer", [formCount] { return Variant(formCount()); });
    p("DataModuleCount", "Integer", [] { return Variant(0); });
    list("CustomForms", "TCustomForm", formAt, formCount);
    list("Forms", "TForm", formAt, formCount);
    // The count of 0 makes the range check raise for any index, so the value function is never
    // reached.
    list("DataModules", "TDataModule", [](int) { return Variant(0); }, [] { return 0; });
    if (!c->HasMember(QStringLiteral("Cursor")))
        c->AddProperty(QStringLiteral("Cursor"), QStringLiteral("Integer"),
            [](QObject *, ClassEntry *, const QString &) { return Variant(screenObject()->Cursor); },
            [](QObject *, ClassEntry *, const QString &, const Variant &v) {
                ScriptScreen *sc = screenObject();
                // Qt keeps override cursors on a stack. A nonzero Cursor means one entry of ours
                // is on it, so that entry is removed before another is pushed. Going from -11 to
                // -19 pops once and pushes once; going to 0 only pops.
                if (sc->Cursor != 0)
                    QGuiApplication::restoreOverrideCursor();
                sc->Cursor = v.toInt();
                if (sc->Cursor != 0)
                    QGuiApplication::setOverrideCursor(QCursor(cursorShape(sc->Cursor)));
            });
    // no cursor handles here: every number reads 0 and writing one changes nothing
    if (!c->HasMember(QStringLiteral("Cursors")))
        c->AddIndexProperty(QStringLiteral("Cursors"), QStringLiteral("Index: Integer"), QStringLiteral("Integer"),
                            [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(0); });
    if (!c->HasMember(QStringLiteral("FocusedForm")))
        c->AddProperty(QStringLiteral("FocusedForm"), QStringLiteral("TCustomForm"),
            [](QObject *, ClassEntry *, const QString &) {
                // Falls back to the active window when no form was assigned or the assigned one
                // has been destroyed.
                QWidget *w = screenObject()->FocusedForm ? screenObject()->FocusedForm.data() : QApplication::activeWindow();
                return w ? ScriptResult::Object(w) : Variant(0);
            },
            [](QObject *, ClassEntry *, const QString &, const Variant &v) {
                // A value that yields no widget clears the stored form, after which reads follow
                // the active window again.
                screenObject()->FocusedForm = qobject_cast<QWidget *>(ScriptValueToObject(v));
            });
    // Qt keeps no list of remembered focused forms
    p("SaveFocusedList", "TList", [] { return Variant(0); });
    p("MonitorCount", "Integer", [] { return Variant(int(QGuiApplication::screens().size())); });
    // Spans the whole virtual desktop, so left and top can be negative. With a 1280 wide monitor
    // to the left of a 1920 wide primary one, DesktopLeft is -1280 and DesktopWidth 3200.
    auto desktop = [] {
        QScreen *sc = QGuiApplication::primaryScreen();
        return sc ? sc->virtualGeometry() : QRect();
    };
    p("DesktopHeight", "Integer", [desktop] { return Variant(desktop().height()); });
    p("DesktopLeft", "Integer", [desktop] { return Variant(desktop().left()); });
    p("DesktopTop", "Integer", [desktop] { return Variant(desktop().top()); });
    p("DesktopWidth", "Integer", [desktop] { return Variant(desktop().width()); });
    p("WorkAreaHeight", "Integer", [] { return Variant(primary(true).height()); });
    p("WorkAreaLeft", "Integer", [] { return Variant(primary(true).left()); });
    p("WorkAreaTop", "Integer", [] { return Variant(primary(true).top()); });
    p("WorkAreaWidth", "Integer", [] { return Variant(primary(true).width()); });
    p("Fonts", "TStrings", [] {
        ScriptScreen *sc = screenObject();
        // Filled on the first read and whenever the list is empty, so later reads hand out the
        // same list. It lives in the screen object, as the script value is given a pointer to it.
        if (sc->Fonts.Count() == 0)
            for (const QString &f : QFontDatabase::families())
                sc->Fonts.Add(f);
        return ScriptStringsValue(sc, &sc->Fonts);
    });
    // no input-method list on this system
    p("Imes", "TStrings", [] { return ScriptStringsValue(screenObject(), &screenObject()->Imes); });
    p("DefaultIme", "string", [] { return Variant(QString()); });
    p("PixelsPerInch", "Integer", [] {
        QScreen *sc = QGuiApplication::primaryScreen();
        return Variant(sc ? int(sc->logicalDotsPerInch()) : 96);
    });
    // The class name is given explicitly: ScriptScreen has no Q_OBJECT, so its meta object would
    // only report QObject.
    s.AddVariable(QStringLiteral("Screen"), QStringLiteral("TScreen"), ScriptResult::Object(screenObject(), QStringLiteral("TScreen")));
}

void buttonClick(ScriptScope &s)
{
    // Adds Click only if TButton is already registered. QAbstractButton::click() acts like a
    // user's click and does nothing on a disabled button.
    if (ClassEntry *b = s.FindClass(QStringLiteral("TButton")))
        b->AddMethodIfNew(QStringLiteral("procedure Click"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
            as<QAbstractButton>(o)->click();
            return Variant();
        });
}
} // namespace fs_widgets

// Pairs each part with the function that fills it. None is called here: they need a ScriptScope,
// which this function does not have.
void RegisterScriptWidgetClasses()
{
    using fsfunc::WidgetPart;
    fsfunc::SetWidgetPart(WidgetPart::ValidateEdits, fs_widgets::validateEdits);
    fsfunc::SetWidgetPart(WidgetPart::DBGrid, fs_widgets::dataGrid);
    fsfunc::SetWidgetPart(WidgetPart::Application, fs_widgets::application);
    fsfunc::SetWidgetPart(WidgetPart::Screen, fs_widgets::screen);
    fsfunc::SetWidgetPart(WidgetPart::ButtonClick, fs_widgets::buttonClick);
}
