#pragma once
// What Field::AsFloat, AsCurrency, AsInteger and AsLargeInt read from a value, for values held outside a
// dataset (a row on its way into one): Null and Empty read as 0, a text is converted as the
// field converts it.
#include "Currency.h"
#include "Variant.h"

double FieldFloatOf(const Variant &v);
Currency FieldCurrencyOf(const Variant &v);
int FieldIntegerOf(const Variant &v);
qint64 FieldLargeIntOf(const Variant &v);
