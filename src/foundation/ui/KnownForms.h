#pragma once
// Form classes that can be created by class name (menus, scripts and settings name them).
#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <functional>

class QWidget;

using TKnownFormFactory = std::function<QWidget *(QWidget *owner)>;

// Appends a class; duplicates are allowed and the first one registered wins the look-up.
void RegisterKnownForm(const QString &ClassName, TKnownFormFactory factory);
template <class TForm>
void RegisterKnownForm()
{
    RegisterKnownForm(QString::fromLatin1(TForm::staticMetaObject.className()),
                      [](QWidget *owner) -> QWidget * { return new TForm(owner); });
}
// The registered class name as registered (case-insensitive look-up), empty when missing.
QString FindKnownForm(const QString &ClassName);
// The new form (owner nullptr: a top-level window), minimised when asked, then every form
// repainted; nullptr when the class is unknown, with the warning alert
// "Функция недоступна в данном проекте." when WarnIfMissing.
QWidget *CreateKnownForm(const QString &ClassName, QWidget *Owner = nullptr, bool WarnIfMissing = true,
                         bool Minimized = false);
// A document window of the class made, styled, shown and opened on the document ID at its row
// IDRow (through the window's IInterfaceOpen); nullptr when the class is unknown.
QWidget *OpenKnownDocumentForm(const QString &ClassName, qint64 ID, qint64 IDRow);
// The registered class names in the order they were registered, duplicates included.
QStringList KnownFormNames();
// Empties the list (program end; tests).
void ClearKnownForms();
