#pragma once
// What the windows of the cash desk's rule books share.
//
// TDiscountBookListForm: an MDI list over an in-memory copy of its book with the tool bar
// "Открыть/обновить", add, edit and delete, a record counter, the sort choice kept in the local
// settings (section = the window's class name, key "order", written back when the window goes),
// and the rights: add, edit and delete need the book's ":EDIT" key. Rows flagged off are painted
// with the "DISABLED" colours (ColorDisabledCode, ColorDisabledCodeBG).
//
// TStorageTreeLink: a storage field and a check tree of storages kept in step both ways (the
// tree's checked set written into the field, a chosen storage checked in the tree); the tree's
// checked set is saved when the editor closes with OK and brought back by the button
// "Восстановить последний список складов".
#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CheckTreeView;
class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QBoxLayout;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TTreeViewHelper;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElementClass;

class TDiscountBookListForm : public QWidget
{
    Q_OBJECT
public:
    ~TDiscountBookListForm() override;

    QToolBar *ToolBar = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    MemDataSet *Table = nullptr;
    ::DataSource *DS = nullptr;
    QLabel *LabelStatus = nullptr;
    // The line saying what the book's rules need set elsewhere (hidden when nothing is missing).
    QLabel *LabelNeeds = nullptr;
    QAction *ActionOpen = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;

    // The current row's ID, 0 without one.
    qint64 CurrentID() const;
    // Reads the list and moves to ID (0: the row that was current).
    virtual void Open(qint64 ID) = 0;

protected:
    // The window's own tool bar actions are made here; EditKey opens them.
    TDiscountBookListForm(QWidget *parent, const QString &Caption, const QString &EditKey);
    QAction *addBookAction(const char *Name, const QString &Caption, const QKeySequence &Key, const QKeySequence &Key2 = {});
    // The sort box after a label; its index is read from and written to the local settings.
    QComboBox *addOrderBox(QBoxLayout *Into, const QString &Label, const QStringList &Items);
    // Reads the settings and applies the rights; the derived window calls it at the end of its
    // constructor (class name known by then).
    void finishCreation();
    // Rows whose Field is FlagValue are painted in the "DISABLED" colours.
    void paintDisabled(const QString &Field, int FlagValue);
    // The status after a read.
    void updateStatus();
    // What the rules need set elsewhere, asked again at every read; empty: nothing.
    std::function<QString()> NeedsText;
    void refreshNeeds();
    // Open → Open(0), add → Edit(0), edit (and a double click when it is enabled) → Edit of the
    // current row (0 on an empty list), delete → Delete.
    void connectBookActions(const std::function<void(qint64)> &Edit, const std::function<void()> &Delete);
    // With a current row and Question confirmed: Delete(ID), the row leaves the list and, when
    // Done is given, the information alert Done; an error is shown as an error alert.
    void deleteCurrentRow(const QString &Question, const std::function<void(qint64)> &Delete, const QString &Done);
    // Reads through Read under a wait cursor with the grid detached, then moves to ID.
    void reread(qint64 ID, const std::function<void()> &Read);

    QVBoxLayout *Root = nullptr;
    QWidget *TopPanel = nullptr;
    QString FEditKey;
    // The sort index fields of each item of EditOrder (empty: the order is in the statement).
    QStringList OrderIndexes;

private:
    std::unique_ptr<MemDataSet> FTable;
};

// The storage field and its check tree (see the header's note).
class TStorageTreeLink : public QObject
{
    Q_OBJECT
public:
    TStorageTreeLink(QWidget *Owner, TzvComboEdit *Edit, CheckTreeView *Tree, QToolButton *Restore, TTreeViewHelper *Helper);
    TTreeViewHelper *Helper() const { return FHelper; }
    QList<qint64> Checked() const;
    int AllCount() const;
    void SetEnabled(bool Enabled);
    void SaveChecked();
    // The field's storage changed: check it in the tree.
    void EditChanged();

private:
    TzvComboEdit *FEdit;
    CheckTreeView *FTree;
    QToolButton *FRestore;
    TTreeViewHelper *FHelper;
    bool FSyncing = false;
};

// Editor parts.
TzvComboEdit *AddBookRef(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption, const TzvRefElementClass &Class,
                         const QString &Filter = QString(), std::function<void(QObject *)> OnSetID = {});
DateEdit *AddBookDate(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption);
QDoubleSpinBox *AddBookNumber(QWidget *Owner, QFormLayout *Form, const char *Name, const QString &Caption, int Decimals);
// The storage tree with its restore button in a box under Caption.
CheckTreeView *AddStorageTree(QWidget *Owner, QBoxLayout *Into, const QString &Caption, QToolButton **Restore);
// "Принять" (default) and "Отмена".
std::pair<class QPushButton *, class QPushButton *> AddBookButtons(QDialog *Owner, QBoxLayout *Into);
qint64 BookRefID(TzvComboEdit *Edit);
void SetBookRefID(TzvComboEdit *Edit, qint64 ID);
