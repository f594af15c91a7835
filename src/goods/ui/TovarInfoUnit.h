#pragma once
// The annotation window "О товаре..": the INFO text of one goods item, a tool window that
// stays on top and keeps its bounds. The program holds at most one; ShowTovarInfo makes it on
// demand and FollowTovarInfo moves an open one to another item.
//
// Promises:
// - Given the same item again it keeps an unsaved edit; another item replaces the text and
//   hides the save panel.
// - Saving writes INFO of an existing row only: a row deleted meanwhile is reported as
//   "Указанный ID = <id> не существует" and nothing is written; item 0 writes nothing.
#include "zvFormSaver.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TTovarInfoForm : public TForm
{
    Q_OBJECT
public:
    explicit TTovarInfoForm(QWidget *parent = nullptr);
    ~TTovarInfoForm() override;

    qint64 ThisID() const { return FThisID; }
    void SetThisID(qint64 ID);

    QPlainTextEdit *Memo = nullptr;
    QWidget *Panel = nullptr;
    QPushButton *SpeedButtonSave = nullptr;

    void SpeedButtonSaveClick();

private:
    void MemoChange();
    void setSaveShown(bool on);
    qint64 FThisID = 0;
    bool FLoading = false;
};

// The one annotation window, or null.
TTovarInfoForm *TovarInfoForm();
// Shows the annotation window (made when there is none) on the item.
void ShowTovarInfo(qint64 ID, QWidget *Owner = nullptr);
// Moves the open annotation window, if any, to the item.
void FollowTovarInfo(qint64 ID);
