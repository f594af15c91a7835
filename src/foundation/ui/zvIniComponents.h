#pragma once
// Storing the values of dialog controls in a TzvIniFile: the section is the class name of the
// control's window ("common_components" for a control without one), the key its objectName.
// Classes, first match deciding: QCheckBox (checked, "1"/"0"), DateEdit (date, "dd/mm/yyyy"),
// QComboBox (current index), RadioGroup (item index), ColorBox (colour value), QLineEdit (text),
// ValidateEdit (value as a float). Any other class throws.
#include "Variant.h"
#include "zvIniUnit.h"

#include <QList>

class QObject;

void WriteComponent(TzvIniFile &ini, QObject *Comp);
// In order; the first error stops the run.
void Writecomponents(TzvIniFile &ini, const QList<QObject *> &Comps);
// Restores the control; a missing key leaves it as it is.
void ReadComponent(TzvIniFile &ini, QObject *Comp);
// A missing key gives DefaultValue converted to the control's type (Null: the control's value).
void ReadComponent(TzvIniFile &ini, QObject *Comp, const Variant &DefaultValue);
void ReadComponents(TzvIniFile &ini, const QList<QObject *> &Comps);

// The section a control is stored in.
QString ComponentSection(QObject *Comp);
