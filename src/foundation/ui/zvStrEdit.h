#pragma once
// A panel with an optional additional text line: the caption "Дополнительно:", the open/close
// button at the left and the edit. Opened, the edit is enabled; closed, it is disabled.
// Setting a non-empty Text opens it; an empty one leaves the state alone.
#include <QFrame>
#include <QToolButton>
#include <functional>

class QLabel;
class QLineEdit;
class TzvStrEdit;

// The open/close button: a click toggles its TzvStrEdit.
class TMyButt : public QToolButton
{
    Q_OBJECT
public:
    explicit TMyButt(TzvStrEdit *owner);
};

class TzvStrEdit : public QFrame
{
    Q_OBJECT
public:
    explicit TzvStrEdit(QWidget *parent = nullptr);

    bool IsOpened() const { return FIsOpened; }
    void SetIsOpened(bool value);
    QString Text() const;
    void SetText(const QString &value);
    QString CaptionText() const;
    void SetCaptionText(const QString &value);

    TMyButt *FButton = nullptr;
    QLineEdit *FEdit = nullptr;
    QLabel *FCaption = nullptr;
    QFrame *Fbevel = nullptr;
    // Fired with the component when the open state changes.
    std::function<void(QObject *Sender)> OnButtonClick;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class TMyButt;
    void buttonClicked();
    void applyState();
    bool FIsOpened = false;
};
