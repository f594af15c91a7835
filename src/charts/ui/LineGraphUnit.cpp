#include "LineGraphUnit.h"

TLineGraphForm::TLineGraphForm(QWidget *parent) : TGraphForm(parent, TGraphKind::Line, QString()) {}
