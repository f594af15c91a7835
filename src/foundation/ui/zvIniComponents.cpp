/*
 * Saves and restores the values of dialog controls through an ini file. WriteComponent and
 * ReadComponent both classify the control with checkedKind, take the section from ComponentSection
 * and the key from objectName, then switch on the kind to convert the value. The two switches must
 * stay in step, because each kind has to be read in the form it was written. The list versions
 * simply repeat the single call.
 */
#include "zvIniComponents.h"
#include "ColorBox.h"
#include "CompHelpersUi.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "RadioGroup.h"
#include "ValidateEdit.h"
#include "zvVariants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
enum class Kind { CheckBox, Date, ComboBox, Radio, Color, Edit, Number, Unknown };

// The classes in their order of precedence; our own widgets derived from a Qt control
// are told apart from the plain one.
Kind kindOf(QObject *c)
{
    if (qobject_cast<QCheckBox *>(c))
        return Kind::CheckBox;
    if (qobject_cast<DateEdit *>(c))
        return Kind::Date;
    // A ColorBox that is also a combo box must pass this test by, or its index would be stored
    // instead of its colour. ValidateEdit is kept out of the plain edits below in the same way.
    if (qobject_cast<QComboBox *>(c) && !qobject_cast<ColorBox *>(c))
        return Kind::ComboBox;
    if (qobject_cast<RadioGroup *>(c))
        return Kind::Radio;
    if (qobject_cast<ColorBox *>(c))
        return Kind::Color;
    if (qobject_cast<QLineEdit *>(c) && !qobject_cast<ValidateEdit *>(c))
        return Kind::Edit;
    if (qobject_cast<ValidateEdit *>(c))
        return Kind::Number;
    return Kind::Unknown;
}

// Rejects null and unsupported classes before the ini file is touched. The static_casts in the
// callers rely on the kind returned here.
Kind checkedKind(QObject *Comp, const char *routine)
{
    if (!Comp)
        throw Exception(QStringLiteral("Не указан компонент Comp в функции TzvIniFile.%1").arg(QLatin1String(routine)));
    Kind k = kindOf(Comp);
    if (k == Kind::Unknown)
        throw Exception(QStringLiteral("Данный тип компонента (%1) не описан в функции TzvIniFile.%2")
                            .arg(QLatin1String(Comp->metaObject()->className()), QLatin1String(routine)));
    return k;
}
} // namespace

// Instances of one form class share a section, and controls in it with equal object names share a
// value. Renaming the class or a control leaves its stored value behind. A form subclass without
// Q_OBJECT reports its base class's name.
QString ComponentSection(QObject *Comp)
{
    // The control's form (inside the MDI area the form, not the main window).
    auto *w = qobject_cast<QWidget *>(Comp);
    if (w && !w->isWindow())
        if (QWidget *form = OwnerFormOf(w->parentWidget()))
            return QLatin1String(form->metaObject()->className());
    return QStringLiteral("common_components");
}

void WriteComponent(TzvIniFile &ini, QObject *Comp)
{
    const Kind k = checkedKind(Comp, "WriteComponent");
    const QString s = ComponentSection(Comp), key = Comp->objectName();
    switch (k) {
    case Kind::CheckBox: ini.WriteBool(s, key, static_cast<QCheckBox *>(Comp)->isChecked()); break;
    case Kind::Date: ini.WriteDate(s, key, static_cast<DateEdit *>(Comp)->Date()); break;
    case Kind::ComboBox: ini.WriteInteger(s, key, static_cast<QComboBox *>(Comp)->currentIndex()); break;
    case Kind::Radio: ini.WriteInteger(s, key, static_cast<RadioGroup *>(Comp)->ItemIndex()); break;
    case Kind::Color: ini.WriteInteger(s, key, static_cast<ColorBox *>(Comp)->Selected()); break;
    case Kind::Edit: ini.WriteString(s, key, static_cast<QLineEdit *>(Comp)->text()); break;
    case Kind::Number: ini.WriteFloat(s, key, static_cast<ValidateEdit *>(Comp)->Value()); break;
    // Not reached, as checkedKind has already thrown; it keeps the switch complete over the enum.
    case Kind::Unknown: break;
    }
}

// Values written before a control that throws stay in the ini object.
void Writecomponents(TzvIniFile &ini, const QList<QObject *> &Comps)
{
    for (QObject *c : Comps)
        WriteComponent(ini, c);
}

void ReadComponent(TzvIniFile &ini, QObject *Comp) { ReadComponent(ini, Comp, Variant::null()); }

void ReadComponent(TzvIniFile &ini, QObject *Comp, const Variant &DefaultValue)
{
    const Kind k = checkedKind(Comp, "ReadComponent");
    const QString s = ComponentSection(Comp), key = Comp->objectName();
    // A Null default means the control's present value, so a missing key sets the control to what
    // it already shows. The conversions below run only for a default that is not Null.
    const bool own = DefaultValue.isNull();
    switch (k) {
    case Kind::CheckBox: {
        auto *c = static_cast<QCheckBox *>(Comp);
        c->setChecked(ini.ReadBool(s, key, own ? c->isChecked() : AsBoolean(DefaultValue)));
        break;
    }
    case Kind::Date: {
        auto *c = static_cast<DateEdit *>(Comp);
        c->SetDate(ini.ReadDate(s, key, own ? c->Date() : AsDateTime(DefaultValue)));
        break;
    }
    case Kind::ComboBox: {
        auto *c = static_cast<QComboBox *>(Comp);
        // The stored value is a position, so the items must be filled in beforehand and keep their
        // order; an index past the end leaves nothing selected.
        c->setCurrentIndex(ini.ReadInteger(s, key, own ? c->currentIndex() : AsInteger(DefaultValue)));
        break;
    }
    case Kind::Radio: {
        auto *c = static_cast<RadioGroup *>(Comp);
        c->SetItemIndex(ini.ReadInteger(s, key, own ? c->ItemIndex() : AsInteger(DefaultValue)));
        break;
    }
    case Kind::Color: {
        auto *c = static_cast<ColorBox *>(Comp);
        c->SetSelected(ini.ReadInteger(s, key, own ? c->Selected() : AsInteger(DefaultValue)));
        break;
    }
    case Kind::Edit: {
        auto *c = static_cast<QLineEdit *>(Comp);
        c->setText(ini.ReadString(s, key, own ? c->text() : AsString(DefaultValue)));
        break;
    }
    case Kind::Number: {
        auto *c = static_cast<ValidateEdit *>(Comp);
        c->SetValue(ini.ReadFloat(s, key, own ? c->Value() : AsFloat(DefaultValue)));
        break;
    }
    case Kind::Unknown: break;
    }
}

// Uses the version without a default, so controls whose keys are missing keep their values.
// Controls handled before an exception stay restored.
void ReadComponents(TzvIniFile &ini, const QList<QObject *> &Comps)
{
    for (QObject *c : Comps)
        ReadComponent(ini, c);
}
