#pragma once
// The search window of a check list (QListWidget with checkable items), a filter tree or a tree
// widget: it
// finds the next entry or node containing the text, ignoring case, selects it and shows it in
// an information alert. It belongs to the list, frees itself when closed and keeps its bounds.
#include <QDialog>
#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
struct TTreeNode;

class TSearchInListForm : public QDialog
{
    Q_OBJECT
public:
    // List: the list to search (nullptr: none; the search then reports it).
    explicit TSearchInListForm(QWidget *List);

    QLineEdit *EditSearch = nullptr;
    QPushButton *ButtonSearch = nullptr;
    int LastItemIndex = -100;
    TTreeNode *LastNode = nullptr;
    QTreeWidgetItem *LastItem = nullptr; // the last match in a tree widget

    // The button: "Поиск" starts a search, "СТОП" ends a running one.
    void ButtonSearchClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPointer<QWidget> FList;
    bool running() const;
    void searchList();
    void searchTree();
    void searchTreeWidget();
    // Steps from start through count entries until one matches, asking to start anew at the end;
    // the entry found, -1 when the search ended without one.
    int walk(int count, int start, const std::function<bool(int)> &matches);
};

// Creates the search window owned by the list and shows it without waiting.
TSearchInListForm *ShowSearchInListForm(QWidget *AOwner);
