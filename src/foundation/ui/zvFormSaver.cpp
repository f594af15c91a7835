/*
 * Keeps window bounds and state in one ini file per process, one section per window name. A
 * TzvFormSaver filters its form's events, restores on the first Show and saves from its
 * destructor, which runs as the form deletes its children. Both directions work on window(), the
 * frame that really moves, and go through FormsLayoutFile(), which opens the shared file on first
 * use. SaveFormLayout and RestoreFormLayout do one half each with a temporary saver. Separately,
 * TSDIChildMaximizeHelper corrects maximised windows on each resize.
 */
#include "zvFormSaver.h"

#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "StringList.h"
#include "zvControls.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <memory>

namespace {
const char *const PositionProperty = "Position";

// The single owner of the open file; resetting it makes references handed out by FormsLayoutFile()
// dangle, and the next call opens the file anew.
std::unique_ptr<MemIniFile> &layoutFile()
{
    static std::unique_ptr<MemIniFile> file;
    return file;
}

[[noreturn]] void ownerError(const char *className)
{
    throw Exception(QStringLiteral("Родителем для ") + QString::fromLatin1(className)
                    + QStringLiteral(" должен быть объект класса TForm"));
}

// Runs in the constructors' initialiser lists, so a wrong owner throws before the object exists
// and no destructor follows.
QWidget *ownerForm(QObject *owner, const char *className)
{
    auto *w = qobject_cast<QWidget *>(owner);
    if (!w)
        ownerError(className);
    return w;
}

// Null means the single-document interface: no main form, or one whose central widget is not an
// MDI area.
QMdiArea *mdiAreaOfMain()
{
    auto *mw = qobject_cast<QMainWindow *>(MainForm());
    return mw ? qobject_cast<QMdiArea *>(mw->centralWidget()) : nullptr;
}

// Old per-form files of the "Forms" folder become sections of the new file.
void migrate(MemIniFile &ini)
{
    const QDir old(GetAppLocalDataFolder() + QStringLiteral("Forms"));
    if (!old.exists())
        return;
    const QString common = QStringLiteral("common");
    for (const QFileInfo &fi : old.entryInfoList(QDir::Files, QDir::Name)) {
        if (!fi.suffix().isEmpty() && fi.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0)
            continue;
        IniFile src(fi.absoluteFilePath());
        const QString section = fi.completeBaseName();
        // A key absent from the old file is stored as 0. Restore sets no geometry when the width
        // it reads is 0.
        for (const char *key : {"Top", "Left", "Width", "Height", "WindowState"})
            ini.WriteInteger(section, QString::fromLatin1(key), src.ReadInteger(common, QString::fromLatin1(key), 0));
    }
}

QRect availableArea(QWidget *form)
{
    // Subwindow geometry is relative to the area's viewport, hence a rectangle starting at (0, 0)
    // instead of screen coordinates.
    if (QMdiArea *area = mdiAreaOfMain(); area && MainForm()->isVisible())
        return QRect(QPoint(0, 0), area->viewport()->size());
    QScreen *s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool onSomeScreen(const QPoint &p)
{
    return QGuiApplication::screenAt(p) != nullptr;
}

bool hasDialogBorder(const QWidget *w)
{
    // Equal limits mean a fixed size, for which Restore ignores the stored width and height.
    return w->minimumSize() == w->maximumSize();
}
} // namespace

TPosition FormPosition(const QWidget *form)
{
    const QVariant v = form ? form->property(PositionProperty) : QVariant();
    return v.isValid() ? TPosition(v.toInt()) : poDesigned;
}

void SetFormPosition(QWidget *form, TPosition position)
{
    form->setProperty(PositionProperty, int(position));
}

bool IsCenteredPosition(TPosition p)
{
    return p == poScreenCenter || p == poDesktopCenter || p == poMainFormCenter || p == poOwnerFormCenter;
}

TForm::TForm(QWidget *parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    SetFormPosition(this, poDesigned);
}

QString FormsLayoutFileName()
{
    return GetAppLocalDataFolder() + QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".Forms.ini");
}

MemIniFile &FormsLayoutFile()
{
    auto &file = layoutFile();
    if (!file) {
        const QString name = FormsLayoutFileName();
        // Checked before the file object is made, so that migration runs only when there was no
        // layout file yet.
        const bool existed = QFileInfo::exists(name);
        file = std::make_unique<MemIniFile>(name);
        if (!existed) {
            QDir().mkpath(QFileInfo(name).absolutePath());
            migrate(*file);
            file->UpdateFile();
        }
    }
    return *file;
}

void CloseFormsLayoutFile()
{
    layoutFile().reset();
}

TzvFormSaver::TzvFormSaver(QObject *AOwner)
    : QObject(AOwner), FForm(ownerForm(AOwner, "TzvFormSaver"))
{
    setObjectName(QStringLiteral("zvFormSaver1"));
    FForm->installEventFilter(this);
    QWidget *main = MainForm();
    // Owned by the form, so it outlives a temporary saver; the search among direct children keeps
    // later savers from adding a second one.
    if (main && main != FForm && !mdiAreaOfMain()
        && !FForm->findChild<TSDIChildMaximizeHelper *>(QString(), Qt::FindDirectChildrenOnly))
        new TSDIChildMaximizeHelper(FForm);
}

TzvFormSaver::~TzvFormSaver()
{
    // A window that was never restored still has its initial bounds, and saving those would
    // overwrite the user's layout.
    if (Enabled && FIsRestored) {
        try {
            Save();
        } catch (...) {
            // A failed save must not break the window's destruction.
        }
    }
}

QWidget *TzvFormSaver::window() const
{
    // Inside an MDI area the form is wrapped in a subwindow, and it is the wrapper that has the
    // position and state.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(FForm->parentWidget()))
        return sub;
    return FForm;
}

// For example, form "Orders" with AdvName "2" gives "Orders_2". The name is built on each call, so
// AdvName must be the same when restoring and saving.
QString TzvFormSaver::GetSectionName() const
{
    const QString name = FForm->objectName();
    return AdvName.isEmpty() ? name : name + QLatin1Char('_') + AdvName;
}

bool TzvFormSaver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FForm && event->type() == QEvent::Show && !FIsRestored)
        Restore();
    return QObject::eventFilter(watched, event);
}

// Works out a size, then a position, then fits both to the available area, and applies the state
// last so that a maximised window has the restored bounds to return to. When disabled it returns
// without setting FIsRestored, so a later Show tries again.
void TzvFormSaver::Restore()
{
    if (!Enabled)
        return;
    MemIniFile &ini = FormsLayoutFile();
    QWidget *w = window();
    QWidget *main = MainForm();
    const bool mdi = mdiAreaOfMain() != nullptr;
    const bool isMdiChild = w != FForm;
    // The first row below the main window, used as the default top of a single-document window
    // that is not centred.
    const int topLimit = main && !mdi && FForm != main ? main->geometry().bottom() + 1 : 0;
    const QString section = GetSectionName();

    const QRect g = w->geometry();
    FirstLeft = g.left();
    FirstTop = g.top();
    FirstWidth = g.width();
    FirstHeight = g.height();

    const QRect avail = availableArea(w);
    int width = g.width(), height = g.height();
    if (!RestorePosOnly && !hasDialogBorder(w)) {
        int dw = width, dh = height;
        if (CheckMDI && !DefaultSize) {
            // Three quarters of the area but at least 640 by 480: 1600x900 gives 1200x675, while
            // 800x600 gives 640x480.
            dw = qMax(avail.width() * 3 / 4, 640);
            dh = qMax(avail.height() * 3 / 4, 480);
        }
        width = ini.ReadInteger(section, QStringLiteral("Width"), dw);
        height = ini.ReadInteger(section, QStringLiteral("Height"), dh);
    }

    int left, top;
    if (DefaultCenter) {
        left = avail.left() + (avail.width() - width) / 2;
        top = avail.top() + (avail.height() - height) / 2;
    } else {
        left = 0;
        top = topLimit;
    }
    const TPosition mode = FormPosition(FForm);
    // A centred form keeps the computed position even when one is stored; only its size comes from
    // the file.
    if (ini.SectionExists(section) && !IsCenteredPosition(mode)) {
        left = qMax(0, ini.ReadInteger(section, QStringLiteral("Left"), left));
        top = qMax(0, ini.ReadInteger(section, QStringLiteral("Top"), top));
    }

    // Bounds kept on a larger screen are brought inside the area the window has now: no larger
    // than it and, when they start inside it, moved back from its right and bottom edges. Bounds
    // starting on no screen at all are left out below.
    const QRect frame = w->frameGeometry();
    // The frame's extra size counts only for a visible top-level window; a subwindow's geometry
    // already includes its frame.
    const int frameW = w->isWindow() && w->isVisible() ? frame.width() - g.width() : 0;
    const int frameH = w->isWindow() && w->isVisible() ? frame.height() - g.height() : 0;
    // (The main window keeps its own rules: a bar of fixed height in the single-document mode.)
    const bool clamp = FForm != main;
    if (clamp && width > 0 && height > 0 && !avail.isEmpty()) {
        width = qMin(width, avail.width() - frameW);
        height = qMin(height, avail.height() - frameH);
    }
    if (clamp && width > 0 && height > 0 && avail.contains(QPoint(left, top))) {
        // With an area 1600 wide starting at 0, no frame and a width of 1200, a left of 700
        // becomes 400. The size was cut above, so the upper limit cannot fall below the lower one.
        left = qBound(avail.left(), left, avail.left() + avail.width() - frameW - width);
        top = qBound(avail.top(), top, avail.top() + avail.height() - frameH - height);
    }
    const QRect r(left, top, width, height);
    const QPoint origin = isMdiChild ? w->parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    // A window of the main window's area must start inside that area; any other must lie on a screen.
    const bool placeable = isMdiChild && mdi ? r.left() >= 0 && r.top() >= 0 && r.left() < avail.width() && r.top() < avail.height()
                                             : onSomeScreen(origin + r.topLeft()) && onSomeScreen(origin + r.bottomRight());
    if (width > 0 && placeable) {
        // The stored mode changes once the window is placed: poDefault keeps only its default size
        // when just the position is restored, and the other cases end as poDesigned.
        if (RestorePosOnly)
            SetFormPosition(FForm, mode == poDefault ? poDefaultSizeOnly : poDesigned);
        else
            SetFormPosition(FForm, poDesigned);
        w->setGeometry(r);
    }

    // The list includes this window, so more than one means the area already holds another; the
    // state is then left alone.
    const bool manyMdiChildren = isMdiChild && mdiAreaOfMain() && mdiAreaOfMain()->subWindowList().size() > 1;
    if (RestoreWindowState && !RestorePosOnly && !manyMdiChildren) {
        int state = w->windowState() & Qt::WindowMaximized ? 2 : 0;
        // Without a stored state, the main window, or any window when no main form is set, opens
        // maximised in MDI or with poDefault.
        if ((FForm == main || !main) && (mdi || mode == poDefault))
            state = 2;
        state = ini.ReadInteger(section, QStringLiteral("WindowState"), state);
        Qt::WindowStates ws = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        // Only 2 sets a flag, so a window saved minimised (1) comes back in its normal state.
        if (state == 2)
            ws |= Qt::WindowMaximized;
        w->setWindowState(ws);
    }
    w->update();
    FIsRestored = true;
}

void TzvFormSaver::Save()
{
    if (!Enabled)
        return;
    MemIniFile &ini = FormsLayoutFile();
    QWidget *w = window();
    const QString section = GetSectionName();
    QRect r;
    // normalGeometry() gives the bounds a maximised top-level window returns to. It is meant for
    // top-level windows and may be empty, so geometry() serves otherwise.
    if (w != FForm || w->normalGeometry().isEmpty())
        r = w->geometry();
    else
        r = w->normalGeometry();
    // With no main form set, a subwindow's bounds are written only in the normal state, since its
    // geometry() would otherwise be the maximised or minimised one.
    const bool mdiChildNoMain = w != FForm && !MainForm();
    if (!mdiChildNoMain || w->windowState() == Qt::WindowNoState) {
        ini.WriteInteger(section, QStringLiteral("Top"), r.top());
        ini.WriteInteger(section, QStringLiteral("Left"), r.left());
        ini.WriteInteger(section, QStringLiteral("Width"), r.width());
        ini.WriteInteger(section, QStringLiteral("Height"), r.height());
    }
    const Qt::WindowStates st = w->windowState();
    // Minimised is tested first, so a window with both flags is stored as 1.
    const int state = st & Qt::WindowMinimized ? 1 : st & Qt::WindowMaximized ? 2 : 0;
    ini.WriteInteger(section, QStringLiteral("WindowState"), state);
    ini.UpdateFile();
}

void SaveFormLayout(QWidget *Form, const QString &AdvName)
{
    TzvFormSaver saver(Form);
    saver.AdvName = AdvName;
    saver.Save();
    saver.Enabled = false;
    Form->removeEventFilter(&saver);
}

void RestoreFormLayout(QWidget *Form, bool RestorePosOnly, bool RestoreWindowState, bool DefaultSize,
                       bool DefaultCenter, const QString &AdvName)
{
    TzvFormSaver saver(Form);
    saver.RestorePosOnly = RestorePosOnly;
    saver.RestoreWindowState = RestoreWindowState;
    saver.DefaultSize = DefaultSize;
    saver.DefaultCenter = DefaultCenter;
    saver.AdvName = AdvName;
    saver.Restore();
    // Restore has set FIsRestored, so without this the destructor would write the layout straight
    // back to the file.
    saver.Enabled = false;
}

bool SDIChildMaximizedBounds(const QRect &form, const QRect &mainForm, int screenHeight, int workAreaHeight,
                             QRect &bounds)
{
    // With a main window 100 high at the top, a screen height of 1080 and a work area of 1040, b
    // is 100, within the limit of 270. A form at top 0, 1040 high, gets top 100 and height 940.
    const int b = mainForm.top() + mainForm.height();
    if (b > screenHeight / 4)
        return false;
    if (!(form.top() < b || form.top() + form.height() > workAreaHeight - b))
        return false;
    bounds = QRect(form.left(), b, form.width(), workAreaHeight - b);
    // A corrected form still passes the test above (100 + 940 > 940), so this comparison is what
    // reports that nothing is left to change.
    return bounds != form;
}

TSDIChildMaximizeHelper::TSDIChildMaximizeHelper(QObject *AOwner)
    : QObject(AOwner), FForm(ownerForm(AOwner, "TSDIChildMaximizeHelper"))
{
    setObjectName(QStringLiteral("SDIChildMaximizeHelper"));
    FForm->installEventFilter(this);
}

// Returns false after its own work so that the form still gets the resize. setGeometry below
// causes another Resize, and the chain ends when SDIChildMaximizedBounds finds the bounds already
// in place.
bool TSDIChildMaximizeHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FForm || event->type() != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    QWidget *main = MainForm();
    if (!main || main == FForm || !(FForm->windowState() & Qt::WindowMaximized) || mdiAreaOfMain())
        return false;
    // On a different screen the main window covers no part of this one, so no room is left for it.
    if (QGuiApplication::screens().size() > 1 && FForm->screen() != main->screen())
        return false;
    QScreen *s = FForm->screen();
    if (!s)
        return false;
    QRect bounds;
    if (SDIChildMaximizedBounds(FForm->geometry(), main->geometry(), s->geometry().height(),
                                s->availableGeometry().height(), bounds))
        FForm->setGeometry(bounds);
    return false;
}
