#pragma once
// A small status box with the input language as two letters (lower case: the Caps Lock state
// is not available here) and its full name as the hint. One per window.
#include <QLabel>

class TzvKeyboardLayoutLabel : public QLabel
{
    Q_OBJECT
public:
    // Fails with "Only one TKeyboardLayoutLabel component per Form/DataModule allowed!" when
    // the window already has one.
    explicit TzvKeyboardLayoutLabel(QWidget *parent = nullptr);
    // Re-reads the input language (every 100 ms while the label lives).
    void Refresh();

private:
    static QWidget *checkedOwner(QWidget *parent);
    QString FShown;
};
