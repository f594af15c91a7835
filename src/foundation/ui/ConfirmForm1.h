#pragma once
// The confirm dialog: the question, "Да" (1), "Нет" (2) and optionally a third button (5)
// below them. Closing the window answers 2.
#include "UiPort.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

class TConfirmForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmForm1(QWidget *parent = nullptr);

    // Applies the texts and fits the dialog (the steps of GetConfirm before showing).
    void Setup(const ConfirmSpec &spec);

    QLabel *LabelText = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnNo = nullptr;
    QPushButton *BtnIgnore = nullptr;
    QWidget *BottomPanel = nullptr;
    QScrollArea *ScrollBox = nullptr;

    static constexpr int TopLine = 2;
    static constexpr int Margin = 10;
    static constexpr int StripHeight = 88;
    static constexpr int ButtonTop = 12;
    static constexpr int IgnoreTop = 50;

    void reject() override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeControls();
    static void setButtonText(QPushButton *b, const QString &text);
    QFrame *FTopLine = nullptr;
    QFrame *FStripLine = nullptr;
    int FStripHeight = StripHeight;
};

// Shows the dialog modally and returns 1, 2 or 5.
int ShowConfirmDialog(const ConfirmSpec &spec);
