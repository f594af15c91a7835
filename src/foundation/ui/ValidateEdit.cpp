#include "ValidateEdit.h"
#include "Formatting.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

ValidateEdit::ValidateEdit(QWidget *parent) : QLineEdit(parent)
{
    const QString sep = QRegularExpression::escape(QString(GetFormatSettings().DecimalSeparator));
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?\\d*(%1\\d*)?$").arg(sep)), this));
    SetValue(0);
}

double ValidateEdit::Value() const { return StrToFloatDef(text(), 0); }

void ValidateEdit::SetValue(double value) { setText(FloatToStr(value)); }
