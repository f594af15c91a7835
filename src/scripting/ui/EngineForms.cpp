/*
 * Gives scripts a set of Delphi-style forms, controls and file dialogs built on Qt widgets.
 * RegisterEngineFormsLibrary hands over engineForms, which fills a script scope with enums,
 * classes, properties, methods and events whose accessors work directly on the widgets.
 * Per-control state that Qt has no place for is kept in dynamic "vex..." properties, and script
 * handlers sit in a table keyed by object, from which Qt signals reach them through fire(). A
 * control goes through made() at creation and through setParentControl() when its Parent is set;
 * after that, changes of size, place, visibility or alignment dock the container's controls again.
 * Code that runs a handler counts its depth, so that a form freed meanwhile is deleted only after
 * the handler has returned.
 */
#include "EngineForms.h"
#include "EngineDialogs.h"
#include "QtColors.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "UiPort.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

const char *const EngineFormsModuleName = "EngineForms";

namespace {

// The accessors pass these values to and from scripts as plain integers, so the order here must
// match the name lists in registerEnums: alClient is 5 in both. A value inserted in one place has
// to go into the other at the same position.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// These are dynamic properties on the QWidget itself, so plain Qt widgets such as QLabel can carry
// them without a subclass. A property that was not set reads as an invalid QVariant, which turns
// into false, 0 or an empty string; an untouched control therefore has alNone and TabOrder 0.
const char *const ControlKey = "vexControl";     // a control made by a script
const char *const ParentedKey = "vexParented";   // its Parent was set (it is shown inside it)
const char *const VisibleKey = "vexVisible";     // Visible as the script set it
const char *const AlignKey = "vexAlign";
const char *const HintKey = "vexHint";
const char *const ShowHintKey = "vexShowHint";
const char *const TabOrderKey = "vexTabOrder";

// ---------------------------------------------------------------- events

// Script handlers by object and event; an object's entries go with it.
QHash<const QObject *, QHash<QString, ScriptEventHandler>> &handlerTable()
{
    static QHash<const QObject *, QHash<QString, ScriptEventHandler>> t;
    return t;
}

// Stores or replaces the handler for one event; an empty handler switches the event off, because
// fire() tests for it. The cleanup is connected once per object, with its first entry. It is
// needed because the key is a bare address: a later object allocated at the same place would
// otherwise inherit the handlers of the dead one.
void setHandler(QObject *o, const QString &event, ScriptEventHandler h)
{
    auto &t = handlerTable();
    if (!t.contains(o))
        QObject::connect(o, &QObject::destroyed, [o] { handlerTable().remove(o); });
    t[o][event] = std::move(h);
}

// Returns a copy, empty when the object or the event has no entry. The copy matters to the
// callers: a handler may replace itself or destroy its sender while it runs, and the table entry
// then disappears without touching the function being executed.
ScriptEventHandler handlerOf(const QObject *o, const QString &event)
{
    auto it = handlerTable().constFind(o);
    return it == handlerTable().constEnd() ? ScriptEventHandler() : it->value(event);
}

// How deep the program is in script event handlers: a form freed by caFree from inside one of
// them goes once the handler has returned.
int eventDepth = 0;

// Calls the script handler with the sender as its single argument. Nothing after the call uses the
// sender, since the handler may have destroyed it.
void fire(QObject *sender, const QString &event)
{
    ScriptEventHandler h = handlerOf(sender, event);
    if (!h)
        return;
    ++eventDepth;
    // The destructor lowers the depth on an exception too. If a throwing handler left it raised,
    // freeWidget would put off every later deletion.
    struct Leave { ~Leave() { --eventDepth; } } leave;
    std::vector<Variant> args{ScriptResult::Object(sender)};
    h(args);
}

// Frees a form now, or once the event or handler that runs (deferred) has returned.
void freeWidget(QWidget *w, bool deferred = false)
{
    // Hidden first so that the window vanishes at once even when the deletion has to wait.
    // deleteLater keeps the object valid for the code still on the call stack, which may be one of
    // its own methods or a handler that refers to it.
    w->hide();
    if (deferred || eventDepth > 0)
        w->deleteLater();
    else
        delete w;
}

// ---------------------------------------------------------------- layout

int alignOf(const QWidget *w) { return w->property(AlignKey).toInt(); }

// Tells a control whose Parent the script set from one that merely has an owner. made() turns a
// widget owner into the Qt parent as well, so parentWidget() alone cannot answer this.
bool isPlaced(const QWidget *w) { return w->property(ControlKey).toBool() && w->property(ParentedKey).toBool(); }

// The script controls placed in a container, in the order they were placed.
QList<QWidget *> placedControls(const QWidget *container)
{
    // Collected anew on each call, so the callers work on a snapshot. Forms owned by the container
    // are Qt children of it too, but isWindow() keeps them out of the layout and of the Controls
    // list.
    QList<QWidget *> out;
    for (QObject *o : container->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && isPlaced(w))
            out << w;
    return out;
}

// Docks the aligned controls: top ones from the top down, then bottom, left, right, and the
// client one in what is left.
void alignControls(QWidget *container)
{
    // r is the area still free, and each docked control cuts its strip from it. In a 300x200
    // container, an alTop control 41 high gets (0, 0, 300, 41) and leaves y = 41 with height 159,
    // which an alClient control then fills.
    QRect r = container->rect();
    for (int pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        // One pass per alignment makes the docking order independent of the order in which
        // controls with different alignments were placed; within a pass the placing order decides.
        for (QWidget *w : placedControls(container)) {
            // The stored Visible flag is tested rather than isVisible(), which is false for every
            // child while the form is not shown yet. The layout can thus be ready before the first
            // show.
            if (alignOf(w) != pass || !w->property(VisibleKey).toBool())
                continue;
            switch (pass) {
            case alTop:
                w->setGeometry(r.x(), r.y(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case alBottom:
                // QRect::bottom() is y + height - 1, hence the + 1 here and in the alRight case.
                // With 200 free rows bottom() is 199, so a control 25 high starts at 175 and the
                // new bottom is 174.
                w->setGeometry(r.x(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case alLeft:
                w->setGeometry(r.x(), r.y(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
                break;
            case alRight:
                w->setGeometry(r.right() + 1 - w->width(), r.y(), w->width(), r.height());
                r.setRight(r.right() - w->width());
                break;
            default:
                // When the docked controls need more room than the container has, the rest is
                // negative; it is cut to 0 to give a valid size. Several alClient controls all get
                // this same rectangle, as r is not reduced here.
                w->setGeometry(r.x(), r.y(), std::max(0, r.width()), std::max(0, r.height()));
            }
        }
    }
}

// Called after a property that may affect docking has changed. The layout has the last word:
// setting Left on an alTop control is undone here at once. A null widget or one not placed by a
// script is ignored.
void realignParent(QWidget *w)
{
    if (w && isPlaced(w) && w->parentWidget())
        alignControls(w->parentWidget());
}

// ---------------------------------------------------------------- classes

class ScriptForm : public QDialog
{
public:
    // Starts hidden at 320x240. Without WA_DeleteOnClose a closed form stays usable and can be
    // shown again; it is deleted when OnClose answers caFree or when its owner goes.
    explicit ScriptForm(QWidget *owner) : QDialog(owner)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        resize(320, 240);
        setSizeGripEnabled(false);
    }

    int ModalResult() const { return FModalResult; }
    // On a form that is not shown modally this only stores the number. On a modal one a result
    // other than mrNone is a request to close: OnClose is asked, and its answer decides whether
    // exec() ends. The result is stored before the handler runs, so the handler can read it.
    void SetModalResult(int r)
    {
        FModalResult = r;
        if (FModal && r != mrNone) {
            int action = caHide;
            doClose(action);
            // The handler refused, so the result is cleared and the modal loop goes on. Any other
            // action ends the loop, caMinimize included.
            if (action == caNone) {
                FModalResult = mrNone;
                return;
            }
            // The form cannot be deleted here, because ShowModal is still inside exec() on it. The
            // wish is noted and carried out there.
            FFreeAfterModal = action == caFree;
            // While done() runs, a close event that it sends must go straight to QDialog. Without
            // the mark closeEvent would start CloseForm and ask OnClose a second time.
            FInternal = true;
            done(r);
            FInternal = false;
        }
    }
    // Blocks in a nested event loop until SetModalResult accepts a result. A second call while the
    // form is already modal throws. The old result is cleared first, so that a value left from an
    // earlier run is not returned.
    int ShowModal()
    {
        if (FModal)
            throw Exception(QStringLiteral("Окно уже показано модально"));
        place();
        FModalResult = mrNone;
        FModal = true;
        // Handlers run inside exec(), and the form may be destroyed there, for example together
        // with its owner. After that no member may be touched, so the call returns mrCancel at
        // once.
        QPointer<ScriptForm> self(this);
        exec();
        if (!self)
            return mrCancel;
        FModal = false;
        const int r = FModalResult ? FModalResult : mrCancel;
        // Deferred, because this method and the script that called it are still running and may
        // read the form once more, for instance its fields after the result came back.
        if (FFreeAfterModal)
            deleteLater();
        return r;
    }
    void ShowForm()
    {
        // Only a hidden form is positioned; Show on a visible one brings it to the front and
        // leaves it where the user moved it.
        if (!isVisible())
            place();
        show();
        raise();
    }
    // fromEvent: the window system asked (the form's own close event is running).
    void CloseForm(bool fromEvent = false)
    {
        // A modal form closes through its result, so OnClose is asked once, in SetModalResult, and
        // ShowModal returns mrCancel unless the handler refuses.
        if (FModal) {
            SetModalResult(mrCancel);
            return;
        }
        // Hiding is what happens without an OnClose handler, or with one that leaves the action
        // alone.
        int action = caHide;
        doClose(action);
        switch (action) {
        case caNone:
            break;
        case caMinimize:
            showMinimized();
            break;
        case caFree:
            // Deletion waits while the form's own close event is on the stack (fromEvent) or a
            // script handler is running. Otherwise the form is deleted right here, so nothing
            // after this switch may use a member.
            freeWidget(this, fromEvent);
            break;
        default:
            hide();
        }
    }

    // Position is read by place() when the form is about to be shown, so setting it on a visible
    // form has no effect until the next show.
    int Position = poDesigned;
    int BorderStyle = bsSizeable;

protected:
    void reject() override
    {
        // Esc: the form's Cancel button answers it; without one nothing happens
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b->property("vexCancel").toBool() && b->isVisible() && b->isEnabled()) {
                // Return straight after the click: its handlers may close or free the form, and
                // further buttons must not be clicked for the same key.
                b->click();
                return;
            }
    }
    void closeEvent(QCloseEvent *e) override
    {
        if (FInternal) {
            QDialog::closeEvent(e);
            return;
        }
        // Ignoring the event keeps Qt from closing the window by itself. CloseForm then hides,
        // minimises, frees or keeps it as OnClose decides.
        e->ignore();
        CloseForm(true);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QDialog::resizeEvent(e);
        // Docked controls follow the new size. Resizing a docked ScriptPanel brings its own
        // resizeEvent, so nested containers are laid out the same way.
        alignControls(this);
    }

private:
    // Asks OnClose, passing the form and the proposed action, and leaves action unchanged when
    // there is no handler. The second argument works as a var parameter: the handler's new value
    // is read back from args[1].
    void doClose(int &action)
    {
        ScriptEventHandler h = handlerOf(this, QStringLiteral("ONCLOSE"));
        if (!h)
            return;
        // Raised for the handler's time, so that a form freed from inside it is deleted later; the
        // callers still need this object when doClose returns.
        ++eventDepth;
        struct Leave { ~Leave() { --eventDepth; } } leave;
        std::vector<Variant> args{ScriptResult::Object(this), Variant(action)};
        h(args);
        action = args.size() > 1 ? args[1].toInt() : action;
    }
    void place()
    {
        QRect area;
        // Both values centre on the first visible main window found. When there is none, area
        // stays null and the screen is used instead, as for poScreenCenter and poDesktopCenter.
        if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
                    area = w->frameGeometry();
                    break;
                }
        }
        // The four positions named here leave area null, so the form is not moved.
        if (area.isNull() && Position != poDesigned && Position != poDefault && Position != poDefaultPosOnly
            && Position != poDefaultSizeOnly)
            if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
                area = s->availableGeometry();
        // With a main window at (100, 100) of 800x600, center() is (499, 399), and a 320x240 form
        // goes to (339, 279).
        if (!area.isNull())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
    int FModalResult = mrNone;
    bool FModal = false;
    // Set when OnClose answered caFree in modal mode; ShowModal reads it after exec() has
    // returned.
    bool FFreeAfterModal = false;
    // True while SetModalResult is inside done(); closeEvent checks it.
    bool FInternal = false;
};

// A framed container that docks its children like a form and draws a centred caption. Caption is a
// plain field, so whoever changes it must call update() to have it repainted, as the property
// setter does.
class ScriptPanel : public QFrame
{
public:
    explicit ScriptPanel(QWidget *parent) : QFrame(parent)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        resize(185, 41);
    }
    QString Caption;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QFrame::paintEvent(e);
        if (!Caption.isEmpty()) {
            QPainter p(this);
            p.drawText(contentsRect(), Qt::AlignCenter, Caption);
        }
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        alignControls(this);
    }
};

// A push button that can also finish a modal form. On a click the form gets the button's
// ModalResult first, then OnClick runs; exec() returns only after this slot has finished, so the
// handler still finds the form.
class ScriptButton : public QPushButton
{
public:
    explicit ScriptButton(QWidget *parent) : QPushButton(parent)
    {
        resize(75, 25);
        // Buttons in a QDialog are auto-default, which lets Enter press one the script did not
        // choose. With this off, Enter is left to the button whose Default was set.
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [this] {
            // SetModalResult runs the OnClose handler, which may destroy this button; the guard is
            // checked before OnClick is fired. In a window that is not a ScriptForm the result is
            // ignored.
            QPointer<ScriptButton> self(this);
            if (ModalResult != mrNone)
                if (auto *f = dynamic_cast<ScriptForm *>(window()))
                    f->SetModalResult(ModalResult);
            if (self)
                fire(this, QStringLiteral("ONCLICK"));
        });
    }
    int ModalResult = mrNone;
};

// The memo's lines as a live list: read from the memo on every use, written back on change.
class MemoLines : public ScriptStrings
{
public:
    // FLines is constructed after the base class, so at this point only its address is valid.
    explicit MemoLines(QPlainTextEdit *memo) : ScriptStrings(&FLines, memo), FMemo(memo) {}
    StringList &List() override
    {
        // An empty memo must give no lines, but split() on an empty text returns one empty string,
        // hence the test. The text "a\nb" gives two lines.
        const QString text = FMemo->toPlainText();
        FLines.Clear();
        if (!text.isEmpty())
            for (const QString &l : text.split(QLatin1Char('\n')))
                FLines.Add(l);
        return FLines;
    }
    // Writes back whatever FLines holds, so List() must have refreshed it before the edit;
    // otherwise text typed meanwhile is lost. setPlainText replaces the whole document, which also
    // resets the undo history and the cursor.
    void Changed() override { FMemo->setPlainText(FLines.toQStringList().join(QLatin1Char('\n'))); }

private:
    StringList FLines;
    QPlainTextEdit *FMemo;
};

// The combo box's items as a live list; the chosen item stays chosen while it exists.
class ComboItems : public ScriptStrings
{
public:
    explicit ComboItems(QComboBox *combo) : ScriptStrings(&FLines, combo), FCombo(combo) {}
    StringList &List() override
    {
        // Refilled from the combo box on each use, so changes made to the widget elsewhere are
        // seen.
        FLines.Clear();
        for (int i = 0; i < FCombo->count(); ++i)
            FLines.Add(FCombo->itemText(i));
        return FLines;
    }
    void Changed() override
    {
        // The items are replaced as a whole, so the selection and the typed text are saved first
        // and restored afterwards, with the combo box's signals blocked meanwhile. The selection
        // is kept by position: index 2 survives while at least three items remain and becomes -1
        // with two.
        const int index = FCombo->currentIndex();
        const QString edit = FCombo->isEditable() ? FCombo->currentText() : QString();
        QSignalBlocker block(FCombo);
        FCombo->clear();
        FCombo->addItems(FLines.toQStringList());
        FCombo->setCurrentIndex(index < FCombo->count() ? index : -1);
        // Restored last, because setCurrentIndex puts the chosen item's text into the edit field.
        if (FCombo->isEditable())
            FCombo->setEditText(edit);
    }

private:
    StringList FLines;
    QComboBox *FCombo;
};

// The object behind the script variable Application. Title is plain storage: its setter changes no
// window.
class ScriptApplication : public QObject
{
public:
    ScriptApplication()
    {
        setObjectName(QStringLiteral("Application"));
        ScriptWrappers::MarkBorrowed(this);
    }
    QString Title;
};

// A file dialog's settings between runs.
class ScriptFileDialog : public QObject
{
public:
    explicit ScriptFileDialog(bool save) : Save(save) {}
    // Builds a new dialog from the stored settings on each run. On cancel the fields keep their
    // values; on acceptance FileName and FilterIndex are updated, so the next run starts from the
    // last choice.
    bool Execute()
    {
        QFileDialog dlg(QApplication::activeWindow(), Title);
        dlg.setObjectName(Save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // "Текст|*.txt|Все|*.*": pairs of a name and its masks (separated by ";")
        QStringList filters;
        // "Текст|*.txt;*.log|Все|*.*" becomes "Текст (*.txt *.log)" and "Все (*.*)", the form Qt
        // expects. A last name without masks is dropped, and an empty Filter yields no pairs at
        // all.
        const QStringList parts = Filter.split(QLatin1Char('|'));
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // FilterIndex counts from 1 for scripts. It is clamped to the list: with two filters,
            // 5 selects the second and 0 the first. The test above guarantees the non-empty range
            // that std::clamp needs.
            dlg.selectNameFilter(filters.value(std::clamp(FilterIndex, 1, int(filters.size())) - 1));
        }
        // InitialDir has priority; without it the dialog opens in the folder of the current
        // FileName.
        QString dir = InitialDir;
        if (dir.isEmpty() && !FileName.isEmpty())
            dir = QFileInfo(FileName).absolutePath();
        if (!dir.isEmpty())
            dlg.setDirectory(dir);
        // Only the name part is selected, since the folder was chosen above and InitialDir may
        // differ from the file's own.
        if (!FileName.isEmpty())
            dlg.selectFile(QFileInfo(FileName).fileName());
        if (!DefaultExt.isEmpty())
            dlg.setDefaultSuffix(DefaultExt);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        FileName = dlg.selectedFiles().first();
        // Back to counting from 1. A filter that is not found gives -1 + 1 = 0, which the clamp
        // turns into 1 on the next run.
        if (!filters.isEmpty())
            FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    }

    bool Save;
    QString FileName, Filter, InitialDir, DefaultExt, Title;
    int FilterIndex = 1;
};

// ---------------------------------------------------------------- helpers

QWidget *widgetOf(QObject *o) { return CallContext::Cast<QWidget>(o); }
template <class T> T *as(QObject *o) { return CallContext::Cast<T>(o); }

// The direct child of that class (classes without meta-objects, so no findChild).
template <class T> T *childOf(QObject *o)
{
    for (QObject *c : o->children())
        if (auto *t = dynamic_cast<T *>(c))
            return t;
    return nullptr;
}

// A new control of a script: with a widget owner it lives inside the owner (hidden until its
// Parent is set), with another owner it goes with that owner, without one it is the script's.
template <class W> Variant made(W *w, QObject *owner, const QString &className)
{
    // Forms are recognised here because they differ twice below: they start with Visible false and
    // they stay windows under an owner, while other controls count as visible from the start and
    // appear once they are placed.
    const bool window = dynamic_cast<ScriptForm *>(w) != nullptr; // a new control has no parent yet
    w->setProperty(ControlKey, true);
    w->setProperty(VisibleKey, !window);
    if (auto *ow = qobject_cast<QWidget *>(owner)) {
        // setParent without flags would turn a form into an embedded child; passing its window
        // flags keeps it a separate window that is still deleted with its owner.
        w->setParent(ow, window ? w->windowFlags() : Qt::WindowFlags());
        if (!window)
            w->hide();
    } else if (owner && owner != ScriptApplicationObject()) {
        // (forms of the application object are the program's: they stay until it ends)
        QPointer<W> p(w);
        // An owner that is not a widget cannot be a widget's Qt parent, so its destruction is tied
        // to the control by hand. The control as context drops the connection if it goes first,
        // and the QPointer makes the delete harmless in that case.
        QObject::connect(owner, &QObject::destroyed, w, [p] { delete p.data(); });
    }
    return ScriptResult::Object(w, className);
}

// Moves a control into a container, or takes it out when parent is null, and lays out both
// containers concerned. Forms are refused.
void setParentControl(QWidget *w, QWidget *parent)
{
    if (w->isWindow() && !w->property(ParentedKey).toBool() && dynamic_cast<ScriptForm *>(w))
        throw Exception(QStringLiteral("Окно нельзя поместить в другой элемент"));
    // Read before setParent, which overwrites the link. A parent that came only from the owner
    // does not count, as the control took no room in its layout.
    QWidget *old = isPlaced(w) ? w->parentWidget() : nullptr;
    const QRect g = w->geometry();
    w->setParent(parent);
    w->setProperty(ParentedKey, parent != nullptr);
    if (parent) {
        // setParent moves the widget to (0, 0) and hides it. The saved geometry and the stored
        // Visible flag bring back what the script had set, also when that was done before Parent.
        w->setGeometry(g);
        w->setVisible(w->property(VisibleKey).toBool());
        alignControls(parent);
    }
    // The former container closes the gap the control left. Setting the same parent again needs no
    // second layout.
    if (old && old != parent)
        alignControls(old);
}

// Shortens the registrations below. A property added without a setter, such as ControlCount,
// passes an empty one.
void add(ClassEntry *c, const char *name, const char *type, ScriptGetter g, ScriptSetter s = {})
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(g), std::move(s));
}

// Gives the function that stores a script handler under the event name. The name must equal the
// string passed to fire() or handlerOf() exactly, in capitals; a mismatch would leave the handler
// stored but not called.
ScriptEventAdapter eventAdapter(const char *event)
{
    const QString name = QString::fromLatin1(event);
    return [name](QObject *o, ScriptEventHandler h) { setHandler(o, name, std::move(h)); };
}

void registerEnums(ScriptScope &s)
{
    // The position of each name is its value, so these lists must keep the order of the C++ enums
    // at the top.
    s.AddEnum(QStringLiteral("TAlign"), QStringLiteral("alNone, alTop, alBottom, alLeft, alRight, alClient"));
    s.AddEnum(QStringLiteral("TPosition"), QStringLiteral("poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, "
                                                          "poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter"));
    s.AddEnum(QStringLiteral("TFormBorderStyle"), QStringLiteral("bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin"));
    s.AddEnum(QStringLiteral("TCloseAction"), QStringLiteral("caNone, caHide, caFree, caMinimize"));
    s.AddEnum(QStringLiteral("TComboBoxStyle"), QStringLiteral("csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"));
}

void registerApplication(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TApplication"), QStringLiteral("TComponent"));
    c->AddMethod(QStringLiteral("procedure ProcessMessages"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        // Delivers pending events before it returns, so other handlers of the script may run in
        // the middle of the statement that called it, and controls may have changed afterwards.
        QCoreApplication::processEvents();
        return Variant();
    });
    c->AddMethod(QStringLiteral("procedure Terminate"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        // the exit comes from the event loop, after the running script has returned
        QMetaObject::invokeMethod(qApp, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
                    // Closing the main window lets its own close handling run, which can still
                    // refuse. quit() is used when no main window is visible.
                    w->close();
                    return;
                }
            QCoreApplication::quit();
        }, Qt::QueuedConnection);
        return Variant();
    });
    add(c, "Title", "String",
        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptApplication>(o)->Title); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptApplication>(o)->Title = v.toString(); });
    s.AddVariable(QStringLiteral("Application"), QStringLiteral("TApplication"),
                  ScriptResult::Object(ScriptApplicationObject(), QStringLiteral("TApplication")));
}

void registerControls(ScriptScope &s)
{
    // Base classes are registered before those derived from them, and a derived class names its
    // parent by string. Properties added here serve all the controls below, which is why they use
    // only QWidget calls and dynamic properties.
    ClassEntry *c = s.AddClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    add(c, "Left", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->x()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { widgetOf(o)->move(v.toInt(), widgetOf(o)->y()); realignParent(widgetOf(o)); });
    add(c, "Top", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->y()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { widgetOf(o)->move(widgetOf(o)->x(), v.toInt()); realignParent(widgetOf(o)); });
    add(c, "Width", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->width()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            // A negative size from the script is raised to 0. On a docked control the realignment
            // may then replace the width again.
            widgetOf(o)->resize(std::max(0, v.toInt()), widgetOf(o)->height());
            realignParent(widgetOf(o));
        });
    add(c, "Height", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->height()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            widgetOf(o)->resize(widgetOf(o)->width(), std::max(0, v.toInt()));
            realignParent(widgetOf(o));
        });
    add(c, "Parent", "TWinControl",
        [](QObject *o, ClassEntry *, const QString &) {
            QWidget *w = widgetOf(o);
            // A control that has an owner but no Parent reports 0, though Qt does have a parent
            // widget for it.
            return isPlaced(w) ? ScriptResult::Object(w->parentWidget()) : Variant(0);
        },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            setParentControl(widgetOf(o), qobject_cast<QWidget *>(ScriptValueToObject(v)));
        });
    add(c, "Visible", "Boolean",
        [](QObject *o, ClassEntry *, const QString &) {
            QWidget *w = widgetOf(o);
            // For a child the script gets back the value it set; isVisible() would say false for
            // as long as the form around it is hidden. A window reports its real state.
            return Variant(w->isWindow() ? w->isVisible() : w->property(VisibleKey).toBool());
        },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QWidget *w = widgetOf(o);
            w->setProperty(VisibleKey, v.toBool());
            // A child that is not placed yet just remembers the value; setParentControl applies it
            // later. The realignment lets the neighbours take or give up the space.
            if (w->isWindow() || isPlaced(w))
                w->setVisible(v.toBool());
            realignParent(w);
        });
    add(c, "Enabled", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->isEnabled()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { widgetOf(o)->setEnabled(v.toBool()); });
    add(c, "Align", "TAlign", [](QObject *o, ClassEntry *, const QString &) { return Variant(alignOf(widgetOf(o))); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            widgetOf(o)->setProperty(AlignKey, std::clamp(v.toInt(), int(alNone), int(alClient)));
            realignParent(widgetOf(o));
        });
    // Shared by the Hint and ShowHint setters, so the two can be set in either order. With
    // ShowHint off the tooltip is emptied while the text stays stored.
    auto applyHint = [](QWidget *w) {
        w->setToolTip(w->property(ShowHintKey).toBool() ? w->property(HintKey).toString() : QString());
    };
    add(c, "Hint", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->property(HintKey).toString()); },
        [applyHint](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            widgetOf(o)->setProperty(HintKey, v.toString());
            applyHint(widgetOf(o));
        });
    add(c, "ShowHint", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->property(ShowHintKey).toBool()); },
        [applyHint](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            widgetOf(o)->setProperty(ShowHintKey, v.toBool());
            applyHint(widgetOf(o));
        });
    add(c, "Color", "TColor",
        [](QObject *o, ClassEntry *, const QString &) {
            QVariant v = widgetOf(o)->property("vexColor");
            return Variant(v.isValid() ? v.toInt() : int(clDefault));
        },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QWidget *w = widgetOf(o);
            const TColor color = TColor(v.toInt());
            // The script's number is kept as given and returned by the getter, because the palette
            // could not give back special values such as clDefault.
            w->setProperty("vexColor", int(color));
            // Both values mean no colour of its own: an empty palette lets the widget inherit its
            // colours again.
            if (color == clDefault || color == clNone) {
                w->setPalette(QPalette());
                w->setAutoFillBackground(false);
                return;
            }
            QPalette p = w->palette();
            const QColor q = ColorToQColor(color);
            // Widgets take their background from different roles: Base for edit fields, Button for
            // buttons, Window for labels and panels. Setting all three lets one property serve
            // them all; autoFillBackground is needed for those that do not paint a background
            // themselves.
            p.setColor(QPalette::Window, q);
            p.setColor(QPalette::Base, q);
            p.setColor(QPalette::Button, q);
            w->setPalette(p);
            w->setAutoFillBackground(true);
        });

    ClassEntry *wc = s.AddClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    wc->AddMethod(QStringLiteral("procedure SetFocus"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        widgetOf(o)->setFocus(Qt::OtherFocusReason);
        return Variant();
    });
    add(wc, "TabOrder", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(widgetOf(o)->property(TabOrderKey).toInt()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QWidget *w = widgetOf(o);
            w->setProperty(TabOrderKey, v.toInt());
            // Without a parent there are no siblings to order; the number is only remembered.
            if (!w->parentWidget())
                return;
            QList<QWidget *> siblings = placedControls(w->parentWidget());
            // The sort is stable, so controls with equal numbers, such as the default 0, keep
            // their placing order. For A, B, C with 2, 0, 1 the list becomes B, C, A, and the loop
            // links B to C and C to A.
            std::stable_sort(siblings.begin(), siblings.end(), [](QWidget *a, QWidget *b) {
                return a->property(TabOrderKey).toInt() < b->property(TabOrderKey).toInt();
            });
            for (int i = 1; i < siblings.size(); ++i)
                QWidget::setTabOrder(siblings[i - 1], siblings[i]);
        });
    add(wc, "ControlCount", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(int(placedControls(widgetOf(o)).size())); });
    wc->AddIndexProperty(QStringLiteral("Controls"), QStringLiteral("Index: Integer"), QStringLiteral("TControl"),
        [](QObject *o, ClassEntry *, const QString &, CallContext &c) {
            // The same list that ControlCount measures, so the indices 0 to ControlCount - 1 are
            // valid until a control is added or removed; anything outside raises EListError.
            const QList<QWidget *> list = placedControls(widgetOf(o));
            const int i = c.ArgInteger(0);
            if (i < 0 || i >= list.size())
                throw EListError(QStringLiteral("Индекс элемента %1 вне границ").arg(i));
            return ScriptResult::Object(list[i]);
        },
        true);

    ClassEntry *cf = s.AddClass(QStringLiteral("TCustomForm"), QStringLiteral("TWinControl"));
    cf->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *cls, const QString &, CallContext &c) {
        QObject *owner = c.ArgObject(0);
        // The name comes from the class entry the constructor was called for, so a class derived
        // from TCustomForm gets its own name on the object.
        return made(new ScriptForm(nullptr), owner, cls ? cls->Name() : QStringLiteral("TForm"));
    });
    add(cf, "Caption", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptForm>(o)->windowTitle()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptForm>(o)->setWindowTitle(v.toString()); });
    cf->AddMethod(QStringLiteral("procedure Show"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        as<ScriptForm>(o)->ShowForm();
        return Variant();
    });
    cf->AddMethod(QStringLiteral("procedure Hide"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        as<ScriptForm>(o)->hide();
        return Variant();
    });
    cf->AddMethod(QStringLiteral("function ShowModal: Integer"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        return Variant(as<ScriptForm>(o)->ShowModal());
    });
    cf->AddMethod(QStringLiteral("procedure Close"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        as<ScriptForm>(o)->CloseForm();
        return Variant();
    });
    add(cf, "ModalResult", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptForm>(o)->ModalResult()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptForm>(o)->SetModalResult(v.toInt()); });
    add(cf, "Position", "TPosition", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptForm>(o)->Position); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptForm>(o)->Position = v.toInt(); });
    add(cf, "BorderStyle", "TFormBorderStyle", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptForm>(o)->BorderStyle); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            ScriptForm *f = as<ScriptForm>(o);
            f->BorderStyle = std::clamp(v.toInt(), int(bsNone), int(bsSizeToolWin));
            // bsSingle, bsSizeable and bsDialog share the ordinary dialog window; what separates
            // them is whether the size is fixed below.
            Qt::WindowFlags flags = Qt::Dialog;
            switch (f->BorderStyle) {
            case bsNone: flags = Qt::Dialog | Qt::FramelessWindowHint; break;
            case bsToolWindow:
            case bsSizeToolWin: flags = Qt::Tool; break;
            default: break;
            }
            const bool fixed = f->BorderStyle == bsSingle || f->BorderStyle == bsDialog || f->BorderStyle == bsToolWindow;
            // setWindowFlags hides the window, so its state is taken first and the form is shown
            // again at the end.
            const bool shown = f->isVisible();
            f->setWindowFlags(flags);
            // A fixed form is frozen at its present size. For the others the limits are lifted:
            // setFixedSize sets minimum and maximum alike, so the minimum has to be put back to 0
            // afterwards.
            if (fixed)
                f->setFixedSize(f->size());
            else
                f->setFixedSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), f->setMinimumSize(0, 0);
            if (shown)
                f->show();
        });
    cf->AddEvent(QStringLiteral("OnClose"), eventAdapter("ONCLOSE"));
    ClassEntry *form = s.AddClass(QStringLiteral("TForm"), QStringLiteral("TCustomForm"));
    form->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &c) {
        return made(new ScriptForm(nullptr), c.ArgObject(0), QStringLiteral("TForm"));
    });

    // Registers the same Create for each simple control: make builds the widget without a parent,
    // and made() attaches it to the owner. The name is captured by value, because the constructor
    // runs long after this function has returned.
    auto ctor = [](ClassEntry *e, std::function<QWidget *()> make) {
        const QString name = e->Name();
        e->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [name, make](QObject *, ClassEntry *, const QString &, CallContext &c) {
            return made(make(), c.ArgObject(0), name);
        });
    };

    ClassEntry *btn = s.AddClass(QStringLiteral("TButton"), QStringLiteral("TWinControl"));
    ctor(btn, [] { return new ScriptButton(nullptr); });
    add(btn, "Caption", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QPushButton>(o)->text()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QPushButton>(o)->setText(v.toString()); });
    add(btn, "ModalResult", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptButton>(o)->ModalResult); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptButton>(o)->ModalResult = v.toInt(); });
    add(btn, "Default", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QPushButton>(o)->isDefault()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QPushButton>(o)->setDefault(v.toBool()); });
    // ScriptForm::reject looks for this property to find the button that answers Esc.
    add(btn, "Cancel", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(o->property("vexCancel").toBool()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QPushButton>(o)->setProperty("vexCancel", v.toBool()); });
    btn->AddEvent(QStringLiteral("OnClick"), eventAdapter("ONCLICK"));

    ClassEntry *lbl = s.AddClass(QStringLiteral("TLabel"), QStringLiteral("TControl"));
    ctor(lbl, [] {
        auto *l = new QLabel;
        l->resize(65, 13);
        return l;
    });
    add(lbl, "Caption", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QLabel>(o)->text()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QLabel *l = as<QLabel>(o);
            l->setText(v.toString());
            // Without word wrap the label widens to fit its text but does not shrink: from 65 it
            // grows to 120 for a text of that width and stays there for a shorter one.
            if (!l->wordWrap())
                l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
        });
    add(lbl, "WordWrap", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QLabel>(o)->wordWrap()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QLabel>(o)->setWordWrap(v.toBool()); });

    ClassEntry *ed = s.AddClass(QStringLiteral("TEdit"), QStringLiteral("TWinControl"));
    ctor(ed, [] {
        auto *e = new QLineEdit;
        e->resize(121, 21);
        // textChanged also comes when a script assigns Text, so OnChange runs then too. A handler
        // that sets Text itself is entered again if the text differs.
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { fire(e, QStringLiteral("ONCHANGE")); });
        return e;
    });
    add(ed, "Text", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QLineEdit>(o)->text()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QLineEdit>(o)->setText(v.toString()); });
    add(ed, "ReadOnly", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QLineEdit>(o)->isReadOnly()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QLineEdit>(o)->setReadOnly(v.toBool()); });
    add(ed, "MaxLength", "Integer",
        [](QObject *o, ClassEntry *, const QString &) { return Variant(o->property("vexMaxLength").toInt()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            const int n = std::max(0, v.toInt());
            o->setProperty("vexMaxLength", n);
            // For scripts 0 means no limit, while QLineEdit would accept no characters at all; its
            // default limit of 32767 is used instead. The getter returns the stored 0.
            as<QLineEdit>(o)->setMaxLength(n == 0 ? 32767 : n);
        });
    ed->AddEvent(QStringLiteral("OnChange"), eventAdapter("ONCHANGE"));

    ClassEntry *memo = s.AddClass(QStringLiteral("TMemo"), QStringLiteral("TWinControl"));
    ctor(memo, [] {
        auto *m = new QPlainTextEdit;
        m->resize(185, 89);
        return m;
    });
    add(memo, "Lines", "TStrings", [](QObject *o, ClassEntry *, const QString &) {
        auto *m = as<QPlainTextEdit>(o);
        // Looked up among the memo's children before a new one is made, so repeated reads of Lines
        // share one list object.
        auto *lines = childOf<MemoLines>(m);
        if (!lines)
            lines = new MemoLines(m);
        return ScriptResult::Object(lines, QStringLiteral("TStrings"));
    });
    add(memo, "ReadOnly", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QPlainTextEdit>(o)->isReadOnly()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QPlainTextEdit>(o)->setReadOnly(v.toBool()); });
    add(memo, "WordWrap", "Boolean",
        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QPlainTextEdit>(o)->lineWrapMode() != QPlainTextEdit::NoWrap); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            as<QPlainTextEdit>(o)->setLineWrapMode(v.toBool() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });

    ClassEntry *cb = s.AddClass(QStringLiteral("TCheckBox"), QStringLiteral("TWinControl"));
    ctor(cb, [] {
        auto *b = new QCheckBox;
        b->resize(97, 17);
        // toggled reports each change of state, so assigning a different value to Checked from a
        // script runs OnClick as well.
        QObject::connect(b, &QCheckBox::toggled, b, [b] { fire(b, QStringLiteral("ONCLICK")); });
        return b;
    });
    add(cb, "Caption", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QCheckBox>(o)->text()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QCheckBox>(o)->setText(v.toString()); });
    add(cb, "Checked", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QCheckBox>(o)->isChecked()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<QCheckBox>(o)->setChecked(v.toBool()); });
    cb->AddEvent(QStringLiteral("OnClick"), eventAdapter("ONCLICK"));

    ClassEntry *combo = s.AddClass(QStringLiteral("TComboBox"), QStringLiteral("TWinControl"));
    ctor(combo, [] {
        auto *b = new QComboBox;
        b->resize(145, 21);
        // Editable from the start to agree with Style, whose unset property reads as 0, that is
        // csDropDown.
        b->setEditable(true);
        // activated and textEdited are sent for user actions alone, so a script that sets
        // ItemIndex or Text does not trigger its own OnChange.
        QObject::connect(b, &QComboBox::activated, b, [b] { fire(b, QStringLiteral("ONCHANGE")); });
        QObject::connect(b->lineEdit(), &QLineEdit::textEdited, b, [b] { fire(b, QStringLiteral("ONCHANGE")); });
        return b;
    });
    add(combo, "Items", "TStrings", [](QObject *o, ClassEntry *, const QString &) {
        auto *b = as<QComboBox>(o);
        auto *items = childOf<ComboItems>(b);
        if (!items)
            items = new ComboItems(b);
        return ScriptResult::Object(items, QStringLiteral("TStrings"));
    });
    add(combo, "ItemIndex", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QComboBox>(o)->currentIndex()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QComboBox *b = as<QComboBox>(o);
            const int i = v.toInt();
            // An index outside the list clears the selection instead of raising an error.
            b->setCurrentIndex(i >= 0 && i < b->count() ? i : -1);
        });
    add(combo, "Text", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<QComboBox>(o)->currentText()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QComboBox *b = as<QComboBox>(o);
            // With a fixed list the text can only choose an existing item; findText returns -1 for
            // an unknown one, which clears the selection.
            if (b->isEditable())
                b->setEditText(v.toString());
            else
                b->setCurrentIndex(b->findText(v.toString()));
        });
    add(combo, "Style", "TComboBoxStyle",
        [](QObject *o, ClassEntry *, const QString &) { return Variant(o->property("vexStyle").toInt()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QComboBox *b = as<QComboBox>(o);
            const int style = std::clamp(v.toInt(), int(csDropDown), int(csOwnerDrawVariable));
            b->setProperty("vexStyle", style);
            // Only csDropDown and csSimple allow typing. The full style is stored for the getter,
            // since several styles look the same on the widget.
            const bool editable = style == csDropDown || style == csSimple;
            // Leaving early when nothing changes also avoids a second textEdited connection, which
            // would run OnChange twice per key.
            if (editable == b->isEditable())
                return;
            const int index = b->currentIndex();
            b->setEditable(editable);
            // Turning editing off destroys the line edit and turning it on creates a new one, so
            // the connection made at construction is gone and has to be made again.
            if (editable)
                QObject::connect(b->lineEdit(), &QLineEdit::textEdited, b, [b] { fire(b, QStringLiteral("ONCHANGE")); });
            b->setCurrentIndex(index);
        });
    combo->AddEvent(QStringLiteral("OnChange"), eventAdapter("ONCHANGE"));

    ClassEntry *panel = s.AddClass(QStringLiteral("TPanel"), QStringLiteral("TWinControl"));
    ctor(panel, [] { return new ScriptPanel(nullptr); });
    add(panel, "Caption", "String", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptPanel>(o)->Caption); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            as<ScriptPanel>(o)->Caption = v.toString();
            as<ScriptPanel>(o)->update();
        });

    ClassEntry *grid = s.AddClass(QStringLiteral("TDBGrid"), QStringLiteral("TWinControl"));
    ctor(grid, [] {
        auto *g = new TzvDBGrid;
        g->resize(320, 120);
        return g;
    });
    add(grid, "DataSource", "TDataSource",
        [](QObject *o, ClassEntry *, const QString &) { return ScriptResult::Object(as<TzvDBGrid>(o)->DataSource()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            QObject *src = ScriptValueToObject(v);
            auto *ds = dynamic_cast<::DataSource *>(src);
            // nil is allowed and detaches the grid; an object of another class raises EInvalidCast
            // before the grid is touched.
            if (src && !ds)
                throw EInvalidCast(QStringLiteral("Значение не является источником данных"));
            as<TzvDBGrid>(o)->SetDataSource(ds);
        });
    add(grid, "ReadOnly", "Boolean", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<TzvDBGrid>(o)->ReadOnly()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<TzvDBGrid>(o)->SetReadOnly(v.toBool()); });
}

void registerFileDialogs(ScriptScope &s)
{
    // The open dialog comes first, because TSaveDialog names TOpenDialog as its parent and
    // inherits its properties and Execute. The save flag given to the object makes the same code
    // behave as either dialog.
    for (bool save : {false, true}) {
        const QString name = save ? QStringLiteral("TSaveDialog") : QStringLiteral("TOpenDialog");
        ClassEntry *c = s.AddClass(name, save ? QStringLiteral("TOpenDialog") : QStringLiteral("TComponent"));
        c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [save, name](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
            auto *d = new ScriptFileDialog(save);
            if (QObject *owner = ctx.ArgObject(0))
                d->setParent(owner);
            return ScriptResult::Object(d, name);
        });
        if (save)
            continue; // the rest comes from TOpenDialog
        // Registers one string property by pointer to member. The helper itself is used only
        // within this pass, but the accessors outlive it and therefore capture the pointer by
        // value.
        auto text = [&](const char *prop, QString ScriptFileDialog::*field) {
            add(c, prop, "String", [field](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptFileDialog>(o)->*field); },
                [field](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptFileDialog>(o)->*field = v.toString(); });
        };
        text("FileName", &ScriptFileDialog::FileName);
        text("Filter", &ScriptFileDialog::Filter);
        text("InitialDir", &ScriptFileDialog::InitialDir);
        text("DefaultExt", &ScriptFileDialog::DefaultExt);
        text("Title", &ScriptFileDialog::Title);
        add(c, "FilterIndex", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(as<ScriptFileDialog>(o)->FilterIndex); },
            [](QObject *o, ClassEntry *, const QString &, const Variant &v) { as<ScriptFileDialog>(o)->FilterIndex = v.toInt(); });
        c->AddMethod(QStringLiteral("function Execute: Boolean"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
            return Variant(as<ScriptFileDialog>(o)->Execute());
        });
    }
}

void engineForms(ScriptScope &s)
{
    // Enums come first, since the control properties refer to them by type name, such as TAlign.
    registerEnums(s);
    registerApplication(s);
    registerControls(s);
    registerFileDialogs(s);
}
} // namespace

// Gives the one application object, made on first use and owned by the Qt application when there
// is one. The QPointer turns null once that object is destroyed, so a later call makes a new one
// instead of returning a dead address. made() compares owners with this address.
QObject *ScriptApplicationObject()
{
    static QPointer<ScriptApplication> app;
    if (!app) {
        app = new ScriptApplication;
        if (QCoreApplication::instance())
            app->setParent(QCoreApplication::instance());
    }
    return app;
}

// Lets other code give its own widget the same treatment as a built-in control. The widget should
// be new and without a parent, since made() resets its Visible flag and may give it the owner as
// parent.
Variant ScriptNewControl(QWidget *control, QObject *owner, const QString &className)
{
    return made(control, owner, className);
}

void RegisterEngineFormsLibrary()
{
    // Only hands the function over; a scope is filled when engineForms is called with it.
    SetEngineWindowsModule(QString::fromLatin1(EngineFormsModuleName), engineForms);
}
