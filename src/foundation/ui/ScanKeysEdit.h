#pragma once
// A text box that takes a scanned code typed by a keyboard-wedge scanner keeps the code's group
// separators: the box's own key handling drops the character 29 and the Ctrl+] press, so a
// filter inserts the character 29 for them (ScanKeys.h says which presses those are).
class QLineEdit;

// Installs the filter on the box (owned by it); twice is once.
void InstallScanKeys(QLineEdit *Edit);
