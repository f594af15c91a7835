/*
 * Creates edit and list forms from class names through two maps of factories, and shows, captions
 * and frees them for the reference elements. A factory has to be registered before its name is
 * requested; an unknown name gives a null form, not an error. ShowModal does not free the form, so
 * creation and FreeForm belong together.
 */
#include "RefFormRegistry.h"

#include "zvControls.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMap>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The map is built on first use, so forms may be registered from static initialisers in any order.
QMap<QString, TRefEditFormFactory> &editForms()
{
    static QMap<QString, TRefEditFormFactory> m;
    return m;
}

QMap<QString, TRefListFormFactory> &listForms()
{
    static QMap<QString, TRefListFormFactory> m;
    return m;
}

// The nearest widget at or above the object.
QWidget *widgetOf(QObject *o)
{
    while (o && !o->isWidgetType())
        o = o->parent();
    // The loop stops at a widget or at null, so the cast holds; null means a form without a
    // parent.
    return static_cast<QWidget *>(o);
}

} // namespace

// Registering a name again replaces its earlier factory.
void RegisterRefEditForm(const QString &ClassName, TRefEditFormFactory Factory) { editForms()[ClassName] = std::move(Factory); }
void RegisterRefListForm(const QString &ClassName, TRefListFormFactory Factory) { listForms()[ClassName] = std::move(Factory); }
bool RefEditFormRegistered(const QString &ClassName) { return editForms().contains(ClassName); }
QStringList RefEditFormNames() { return editForms().keys(); }
QStringList RefListFormNames() { return listForms().keys(); }

QObject *TRefDialogHostQt::CreateEditForm(const QString &ClassName, QObject *Owner)
{
    // value() returns an empty factory for an unknown name and, unlike operator[], adds no entry.
    auto f = editForms().value(ClassName);
    if (!f)
        return nullptr;
    QWidget *w = f(widgetOf(Owner));
    // Without a window flag, a plain widget with a parent would appear inside that parent.
    if (w)
        w->setWindowFlag(Qt::Dialog, true);
    return w;
}

TRefListForm TRefDialogHostQt::CreateListForm(const QString &ClassName, TzvRefElement *Owner)
{
    TRefListForm r;
    auto f = listForms().value(ClassName);
    if (!f)
        return r;
    QWidget *w = f(Owner);
    r.Form = w;
    // A cross cast from the widget to an interface it may also inherit; the pointer is null when
    // the form does not implement it.
    r.Control = dynamic_cast<IzvRefControlInterface *>(w);
    r.Detail = dynamic_cast<IzvRefControlInterfaceDetail *>(w);
    return r;
}

void TRefDialogHostQt::SetCaption(QObject *Form, const QString &Caption)
{
    if (auto *w = qobject_cast<QWidget *>(Form))
        w->setWindowTitle(Caption);
}

bool TRefDialogHostQt::ShowModal(QObject *Form)
{
    if (auto *d = qobject_cast<QDialog *>(Form))
        return d->exec() == QDialog::Accepted;
    auto *w = qobject_cast<QWidget *>(Form);
    if (!w)
        return false;
    // Another widget is shown inside a modal dialog; it closes that dialog with the result
    // through its window's accept()/reject().
    QDialog frame(w->parentWidget());
    frame.setWindowTitle(w->windowTitle());
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *oldParent = w->parentWidget();
    // Qt::Widget drops the window flag so that the form sits inside the frame. setParent also
    // hides it, hence the show() below.
    w->setParent(&frame, Qt::Widget);
    layout->addWidget(w);
    w->show();
    // A list to choose from shows a screenful of rows, not the few its size hint asks for.
    const QSize hint = frame.sizeHint().expandedTo(w->testAttribute(Qt::WA_Resized) ? w->size() : QSize());
    // At least 760x520, at most nine tenths of the free screen: a hint of 400x900 grows to
    // 760x900, and a free area of 1000x800 cuts it to 760x720.
    QSize size = hint.expandedTo(QSize(760, 520));
    if (const QScreen *screen = frame.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    frame.resize(size);
    const bool ok = frame.exec() == QDialog::Accepted;
    // The form must leave the frame before the frame is destroyed, or it would be deleted as its
    // child.
    w->setParent(oldParent, Qt::Window);
    return ok;
}

void TRefDialogHostQt::FreeForm(QObject *Form) { delete Form; }

// The leading :: calls the global function; without it the method would call itself.
void TRefDialogHostQt::UpdateAllForms() { ::UpdateAllForms(); }

void TRefDialogHostQt::ProcessMessages() { QCoreApplication::processEvents(); }
