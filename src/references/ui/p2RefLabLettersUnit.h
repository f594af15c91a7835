#pragma once
// The list "Письма" of the letters of rejected series: several letters may be selected; the
// description of the current letter beside the grid; deleting takes each letter's rejected
// series with it (one unit of work per letter); "Разрешить выбранные письма к
// распространению" marks letters allowed.
#include "p2RefElementLabLettersUnit.h"
#include "p2RefUnit.h"

#include <functional>

class QPlainTextEdit;
class QSplitter;

class tP2RefLabLettersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefLabLettersForm(QObject *aOwner = nullptr);
    ~tP2RefLabLettersForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementLabLetters>(); }

    void LettersDeleteExecute();
    void ActionCheckCanUseLetterExecute();

    QAction *ActionCheckCanUseLetter = nullptr;
    QSplitter *Splitter1 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;

protected:
    void TableAfterOpen() override;
    void TableAfterScroll() override;

private:
    // The letters to act on: the selected rows with multiple selection, else the current row
    // (when the list has one and the grid has the focus).
    QStringList chosenIDs(bool &multi);
    // Does Each for every letter under a wait window with progress over them, the list's
    // controls disabled meanwhile; an error ends the run where it stands.
    void overLetters(const QString &WaitText, const QStringList &IDs, const std::function<void(const QString &)> &Each);
};
