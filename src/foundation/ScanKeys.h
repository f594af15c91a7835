#pragma once
// The keystrokes a keyboard-wedge scanner types, as the characters of its code. A GS1 code's
// group separator (character 29) arrives as the key "]" with Ctrl: depending on the keyboard
// layout its event text is the character 29 or empty, and some layouts send the character 29
// with no key at all. Every place that turns key presses into a scanned code asks here, so the
// separator is never lost between the scanner and the code's parser (MarkScanCode.h).
#include <QString>
#include <Qt>

// The group separator of GS1 codes.
constexpr char16_t ScanGroupSeparator = 29;

// True for a press that types the group separator: Ctrl+] (whatever its text, Shift and the
// keypad flag aside) or any key whose text is the character 29.
bool IsScanGroupSeparatorKey(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text);

// The text the press adds to a code: the character 29 for the group separator, otherwise the
// event's text as it came.
QString ScanKeyText(int Key, Qt::KeyboardModifiers Modifiers, const QString &Text);
