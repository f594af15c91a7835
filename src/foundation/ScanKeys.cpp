/*
 * Recognises the separator by the event's text first and by key and modifiers second, and replaces
 * both forms with the same single character.
 */
#include "ScanKeys.h"

bool IsScanGroupSeparatorKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    if (Text.size() == 1 && Text.at(0).unicode() == ScanGroupSeparator)
        return true;
    // Alt or Meta stays in the set and makes the comparison fail.
    const Qt::KeyboardModifiers m = Modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return Key == Qt::Key_BracketRight && m == Qt::ControlModifier;
}

QString ScanKeyText(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text)
{
    if (IsScanGroupSeparatorKey(Key, Modifiers, Text))
        return QString(QChar(ScanGroupSeparator));
    return Text;
}
