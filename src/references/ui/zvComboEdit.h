#pragma once
// An edit field with a trailing flat button ("…", hand cursor): the field of a reference choice.
// The button shortcut (ClickKey, Down without modifiers unless set otherwise) clicks the button;
// with direct input off the text cannot be typed; the font's underline and colour are set from
// outside to mark the field's state.
#include <QKeySequence>
#include <QLineEdit>

class QToolButton;

class TzvComboEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TzvComboEdit(QWidget *parent = nullptr);

    QToolButton *Button() const { return FButton; }
    void SetButtonFlat(bool flat);
    void SetButtonText(const QString &text);

    // The key that clicks the button; an empty combination turns the shortcut off.
    QKeyCombination ClickKey() const { return FClickKey; }
    void SetClickKey(QKeyCombination key) { FClickKey = key; }

    bool DirectInput() const { return !isReadOnly(); }
    void SetDirectInput(bool on) { setReadOnly(!on); }

    bool FontUnderline() const { return font().underline(); }
    void SetFontUnderline(bool on);
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    // Clicks the button (as the user would).
    void DoClick();

signals:
    void ButtonClick();
    void DoubleClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *FButton;
    QKeyCombination FClickKey{Qt::NoModifier, Qt::Key_Down};
    void placeButton();
};
