#pragma once
// The search window "Поиск в списке": one for the whole program, on top of the others, it
// searches the table of the topmost reference list by name (containing search on NAME, or the
// faster starting search on NAME_NORM; F12 switches) and moves that list to the result the user
// points at. The history of search texts lives in "FindOptions.ini" (AdvFindQuery.h).
//
// The goods search window derives from it: it names its own list (TargetList), its book (the
// conditions on MNN as well) and its result columns.
//
// Promises:
// - Moving in the results moves the list only while it shows the table searched; with no list
//   window open the search does nothing, and "Перейти" and "Вернуться" do nothing.
// - The window is freed when closed; then the history (at most 20 texts) and the search mode
//   ("DoContaining" in the section named after the window's class) are saved.
#include "AdvFindQuery.h"
#include "ShowColumnProperties.h"

#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class DataSource;
class Field;
class Tp2RefForm;
class TzvDBGrid;

class TAdvFindForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAdvFindForm(QWidget *parent = nullptr);
    ~TAdvFindForm() override;

    // The creation steps, run once the window is whole (its class name is a settings section).
    void FormCreate();

    // The list the results move: the topmost reference list window; null when none.
    virtual Tp2RefForm *TargetList() const;
    virtual TAdvFindBook Book() const { return TAdvFindBook::Plain; }

    void BitBtnFindClick();
    void BitBtnOkClick();
    void NREturnClick();
    // Enter: the search in the text field, "Перейти" in the results.
    void NOkClick();
    // A mode button: searches again when results are shown.
    void BtnDoStartingClick();
    void InvisibleF12ActionExecute();
    // Moves the list to the current result; whether it was found.
    bool Find();
    void GridGetCellParams(QObject *Sender, Field *AField, CellFont &AFont, TColor &Background, bool Highlight);

    TAdvFindQuery &Search() const { return *FSearch; }
    // The table of the last search; empty until one ran.
    QString TableName() const { return FSearch->TableName(); }
    TFindOptionsHistory History;

    QComboBox *EditText = nullptr;
    QToolButton *BtnDoStarting = nullptr, *BtnDoContaining = nullptr;
    QPushButton *BitBtnFind = nullptr, *BitBtnOk = nullptr, *BitBtnCancel = nullptr;
    TzvDBGrid *Grid = nullptr;
    ::DataSource *DS = nullptr;
    QLabel *DBStatusLabel = nullptr, *LabFetched = nullptr;
    QMenu *Popup = nullptr;
    QAction *NOk = nullptr, *NREturn = nullptr, *InvisibleF12Action = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    // The result columns (field, title) of the grid; called by FormCreate.
    virtual void SetColumns();
    // What a search needs and does, for windows that search by more than the name: whether
    // there is something to search for, the search over the list's table (the number of rows),
    // and what follows a search that found rows.
    virtual bool HasSearchText() const;
    virtual int RunSearch(Tp2RefForm *List, const QString &Text);
    virtual void AfterFound() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TAdvFindQuery> FSearch;
    bool FCreated = false;
    QString FSection;
    void addToHistory(const QString &text);
    void updateStatus();
};

// The single search window, created (without owner) when there is none.
TAdvFindForm *GetAdvFindForm();
