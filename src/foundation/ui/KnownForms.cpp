/*
 * Keeps a list of form class names with their factories and creates windows from it. Registration
 * appends to the list, look-ups go through find(), and creation calls the factory found. A plug-in
 * form is an ordinary entry whose factory loads the plug-in first.
 */
#include "KnownForms.h"

#include "DocInterfaces.h"
#include "FormPlugin.h"
#include "ProgramPlugins.h"

#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QList>
#include <QWidget>

namespace {
struct KnownForm
{
    QString name;
    TKnownFormFactory factory;
};
// A function-local static is built on first use, so registering works even during static
// initialisation.
QList<KnownForm> &knownForms()
{
    static QList<KnownForm> list;
    return list;
}
// Scans from the front, which is what lets the first of several duplicates win. The pointer refers
// into the list, so it must not be kept across a registration or a clear.
const KnownForm *find(const QString &ClassName)
{
    const QString upper = ClassName.toUpper();
    for (const auto &k : knownForms())
        if (k.name.toUpper() == upper)
            return &k;
    return nullptr;
}
} // namespace

void RegisterKnownForm(const QString &ClassName, TKnownFormFactory factory)
{
    knownForms().append({ClassName, std::move(factory)});
}

QString FindKnownForm(const QString &ClassName)
{
    const KnownForm *k = find(ClassName);
    return k ? k->name : QString();
}

QWidget *CreateKnownForm(const QString &ClassName, QWidget *Owner, bool WarnIfMissing, bool Minimized)
{
    const KnownForm *k = find(ClassName);
    if (!k) {
        if (WarnIfMissing)
            CreateHintW(QStringLiteral("Функция недоступна в данном проекте."));
        return nullptr;
    }
    QWidget *form = k->factory(Owner);
    // A factory may return null, as the plug-in one does when loading fails. The OR adds the
    // minimised flag and keeps the other state flags.
    if (form && Minimized)
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
    UpdateAllForms();
    return form;
}

QStringList KnownFormNames()
{
    QStringList names;
    for (const auto &k : knownForms())
        names.append(k.name);
    return names;
}

void ClearKnownForms()
{
    knownForms().clear();
}

QWidget *OpenKnownDocumentForm(const QString &ClassName, qint64 ID, qint64 IDRow)
{
    QWidget *w = CreateKnownForm(ClassName);
    if (!w)
        return nullptr;
    AdjustFormStyleToInterface(w);
    w->show();
    // A window without this interface is still shown and returned, only without a document opened
    // in it.
    if (IInterfaceOpen *o = GetIInterfaceOpen(w))
        o->Open(ID, IDRow);
    return w;
}

void RegisterPluginForm(const QString &ClassName, const QString &PluginName)
{
    // Names are captured by value because the lambda outlives this call. The plug-in is loaded
    // when a form is requested, not at registration.
    RegisterKnownForm(ClassName, [ClassName, PluginName](QWidget *owner) -> QWidget * {
        QString error;
        IFormPlugin *plugin = LoadProgramPluginAs<IFormPlugin>(PluginName, &error);
        if (!plugin) {
            CreateHintE(error);
            return nullptr;
        }
        return plugin->CreateForm(ClassName, owner);
    });
}
