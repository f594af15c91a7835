#pragma once
// Checked filter trees. A report or journal window shows the rows of a reference table in a
// tree with check boxes, grouped by city, group, type … in a user-chosen order of levels; the
// checked IDs become the SQL filter of its query. TCheckTreeModel holds the nodes,
// TTreeViewHelper loads them, answers what is checked, produces the SQL and keeps the state
// (marks, colours, column widths, grouping order, sort) in the settings store between runs.
// The tree view itself (a QTreeView) is in the user-interface library; it reaches this code
// through ITreeOwner.
#include "FbClient.h"
#include "IDArray.h"
#include "WinColors.h"
#include "DateTime.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class DataSet;
class CustomIniFile;
class TzvIniFile;
class TTreeViewHelper;

enum TCheckState {
    csUncheckedNormal = 0,
    csUncheckedPressed = 1,
    csCheckedNormal = 2,
    csCheckedPressed = 3,
    csMixedNormal = 4,
    csMixedPressed = 5
};
enum class TCheckType { ctNone, ctCheckBox, ctTriStateCheckBox, ctRadioButton };
enum TmyCheckType { mctUncheck, mctCheck, mctInvert };

inline bool IsCheckedState(TCheckState s) { return s == csCheckedNormal || s == csCheckedPressed; }
inline bool IsUncheckedState(TCheckState s) { return s == csUncheckedNormal || s == csUncheckedPressed; }
inline bool IsMixedState(TCheckState s) { return s == csMixedNormal || s == csMixedPressed; }

// The record of one node.
struct TTreeNodeData
{
    qint64 ID = 0;
    qint64 ID1 = 0;
    QString Code;
    QString Name;
    QString StaticText;
    qint64 IDParent = 0;
    bool IsSection = false;
    bool IsGroup = false;
    int Cnt = 0;
    TColor FontColor = clNone;
    TColor BGColor = clNone;
    DateTime DT = 0;
    DateTime DT1 = 0;
    QString TXT;
    bool Enabled = true;
};

struct TTreeNode
{
    TTreeNodeData Data;
    TCheckType CheckType = TCheckType::ctNone;
    TCheckState CheckState = csUncheckedNormal;
    bool Expanded = true;
    TTreeNode *Parent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> Children;

    TTreeNode *AddChild();
    int ChildCount() const { return int(Children.size()); }
    TTreeNode *Child(int i) const { return Children.at(size_t(i)).get(); }
    int Index() const; // position among the parent's children
    bool Checkable() const { return CheckType != TCheckType::ctNone; }
    bool IsItem() const { return !Data.IsGroup; }
};

// One possible grouping level.
struct TGroupRec
{
    QString Name;        // caption in the grouping dialog; empty: a section level
    QString FieldName;   // column whose value names the group
    QString IDFieldName; // column whose value is the group node's ID
    QString NullText;    // group name when the value is empty
};

// What GenerateList builds with.
struct TTreeBuildOptions
{
    bool UseNull = false;
    bool RadioCheck = false;
    TCheckState DefaultCheckState = csUncheckedNormal;
    QString NullName;
};

// Builds the nodes of the rows under root (steps 7-13 of the build): checks the level columns,
// sorts the rows by the levels in order and then by "name", adds the null node, the group
// nodes on every change of a level's value and the items, all expanded, and sums the groups'
// counts and latest dates bottom-up. The rows must have the columns "id" and "name".
void BuildTreeNodes(DataSet &rows, const QList<TGroupRec> &Groups, const QList<int> &GroupsOrder,
                    const TTreeBuildOptions &options, TTreeNode *root);
// Group states from their children, bottom-up: mixed when any child is mixed or some but not
// all are checked, checked when all are, else unchecked.
void RecalcGroupCheckStates(TTreeNode *root);

// The nodes behind a tree view: column captions and widths, check marks (Qt::CheckStateRole;
// a click sets the node and its subtree and recomputes the groups above), the cell texts of the
// helper, sorting.
class TCheckTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Roles { StaticTextRole = Qt::UserRole + 1, IsGroupRole, IsSectionRole, FontColorRole, BGColorRole, RadioRole };

    explicit TCheckTreeModel(QObject *parent = nullptr);
    ~TCheckTreeModel() override;

    TTreeNode *Root() const { return FRoot.get(); }
    void SetHelper(TTreeViewHelper *helper) { FHelper = helper; }
    TTreeViewHelper *Helper() const { return FHelper; }

    // Columns.
    void SetColumns(const QStringList &captions);
    int ColumnCount() const { return int(FCaptions.size()); }
    QString ColumnCaption(int i) const { return FCaptions.value(i); }
    int ColumnWidth(int i) const { return FWidths.value(i, 100); }
    void SetColumnWidth(int i, int width);

    // A build: the model is reset, the nodes cleared, and the views told at EndBuild.
    void BeginBuild();
    void EndBuild();
    bool Building() const { return FBuilding; }
    void Clear();

    QModelIndex IndexOf(const TTreeNode *node, int column = 0) const;
    TTreeNode *NodeOf(const QModelIndex &index) const;
    // Tells the views that every node may have changed (marks, texts, colours).
    void NotifyAllChanged();
    void NotifyNodeChanged(TTreeNode *node);

    // Sorting: column -1 = none; the nodes of every level are ordered by the compare rules.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortDirection; }
    void SetSort(int column, Qt::SortOrder direction);
    void sort(int column, Qt::SortOrder order) override { SetSort(column, order); }

    // A user's click on a check mark: the node takes the state, a check box's subtree with it,
    // a radio button's siblings are unchecked; the groups above are recomputed.
    void UserSetCheck(TTreeNode *node, bool checked);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnWidthChanged(int column, int width);
    void columnsChanged();
    // A mark changed by a click (node) or by a menu command (nullptr).
    void checkChanged(TTreeNode *node);

private:
    std::unique_ptr<TTreeNode> FRoot;
    QStringList FCaptions;
    QList<int> FWidths;
    TTreeViewHelper *FHelper = nullptr;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    bool FBuilding = false;

    void sortChildren(TTreeNode *node);
    void notifyChildren(TTreeNode *node);
};

// What a tree view offers to its helper.
class ITreeOwner
{
public:
    virtual ~ITreeOwner() = default;
    virtual TCheckTreeModel *TreeModel() = 0;
    // The window the tree lies on; nullptr when the tree has none.
    virtual QObject *TreeForm() const = 0;
    // The view options, display handlers and menus of the helper (InitFull).
    virtual void InitHelperView(TTreeViewHelper *helper) = 0;
    // Completes the popup menu (InitMenus).
    virtual void InitHelperMenus(TTreeViewHelper *helper) = 0;
    // A command appended to the popup menu after the standard entries.
    virtual void AddHelperMenuCommand(const QString &caption, const QString &name, std::function<void()> command) = 0;
    // Removes the helper's own handlers from the view (ClearEvents).
    virtual void ClearHelperEvents(TTreeViewHelper *helper) = 0;
    // Expands or collapses every node.
    virtual void SetAllExpanded(bool expanded) = 0;
};
#define ITreeOwner_iid "vexlager.ITreeOwner"
Q_DECLARE_INTERFACE(ITreeOwner, ITreeOwner_iid)

// The settings object of all trees of the process: "<program>_TreeViewHelper.ini" in the data
// folder, or the registry key of the program + "/TreeViewHelper" with the registry marker.
TzvIniFile &TreeViewHelperIni();
// Frees it (saved first); the next use opens it again.
void FreeTreeViewHelperIni();

// The display name of a stored colour (the standard, extended and system colours by name,
// other colours as "$00BBGGRR").
QString TreeColorName(TColor color);
// The named colours in the order the colour pickers offer them ("none" first).
QList<TColor> TreeColorList();

class TTreeViewHelper : public QObject
{
    Q_OBJECT
public:
    // AOwner must be a tree view: "Owner должен быть элементом класса TVirtualStringTree".
    explicit TTreeViewHelper(QObject *AOwner);
    ~TTreeViewHelper() override;

    QObject *Tree() const { return FTree; }
    TCheckTreeModel *Model() const { return FModel; }
    ITreeOwner *TreeOwner() const;
    QString TreeName() const;

    // Loading.
    fb::Transaction *FibTransaction() const { return FFibTransaction; }
    void SetFibTransaction(fb::Transaction *tr) { FFibTransaction = tr; }
    QString BDEDatabase;
    QString SQLText;
    bool UseNull = false;
    bool RadioCheck = false;
    bool SaveParamsGlobal = true;
    bool AllowEditGroupsOrder = true;
    bool GetSQLAllways = false;
    bool SaveFullCheckedList = false;
    TCheckState DefaultCheckState = csUncheckedNormal;
    QString NullName = QStringLiteral("  [Не указано]");

    QList<TGroupRec> Groups;
    QList<int> GroupsOrder;

    // Column captions and the columns they find (-1 when the tree has none).
    QString CodeHeaderName() const { return FCodeHeaderName; }
    void SetCodeHeaderName(const QString &v);
    QString IDHeaderName() const { return FIDHeaderName; }
    void SetIDHeaderName(const QString &v);
    QString ID1HeaderName() const { return FID1HeaderName; }
    void SetID1HeaderName(const QString &v);
    QString DTHeaderName() const { return FDTHeaderName; }
    void SetDTHeaderName(const QString &v);
    QString DT1HeaderName() const { return FDT1HeaderName; }
    void SetDT1HeaderName(const QString &v);
    QString TXTHeaderName() const { return FTXTHeaderName; }
    void SetTXTHeaderName(const QString &v);
    QString CountHeaderName() const { return FCountHeaderName; }
    void SetCountHeaderName(const QString &v);
    QString ColorHeaderName() const { return FColorHeaderName; }
    void SetColorHeaderName(const QString &v);
    int CodeHeaderIndex() const { return FCodeHeaderIndex; }
    int IDHeaderIndex() const { return FIDHeaderIndex; }
    int ID1HeaderIndex() const { return FID1HeaderIndex; }
    int DTHeaderIndex() const { return FDTHeaderIndex; }
    int DT1HeaderIndex() const { return FDT1HeaderIndex; }
    int TXTHeaderIndex() const { return FTXTHeaderIndex; }
    int CountHeaderIndex() const { return FCountHeaderIndex; }
    int ColorHeaderIndex() const { return FColorHeaderIndex; }
    // Looks the columns up again (after the tree's columns changed).
    void UpdateHeaderIndexes();

    void AddGroup(const QString &pName, const QString &pFieldName, const QString &pIDFieldName, const QString &pNullText);
    void SetGroupsOrder(const QList<int> &order) { GroupsOrder = order; }
    void InitFull();
    void InitMenus();
    void CheckDB();
    virtual void GenerateList();

    // Check marks (ParentNode nullptr: the whole tree).
    void SetCheckedAll(TTreeNode *ParentNode, TmyCheckType CheckType);
    void SetCheckedAll(TmyCheckType CheckType) { SetCheckedAll(nullptr, CheckType); }
    bool SetSingleCheck(TTreeNode *ParentNode, qint64 ID);
    bool SetSingleCheck(qint64 ID) { return SetSingleCheck(nullptr, ID); }
    void SetChecked(qint64 ID, TCheckState CheckState);
    bool IsChecked(qint64 ID, TCheckState CheckState);
    TTreeNode *FindNode(qint64 ID, bool IsGroup) const;
    void SetEnabled(qint64 ID, bool Value);
    void SetEnabledAll(bool Value);
    bool CheckedAll(TTreeNode *ParentNode = nullptr) const;
    int CheckedCount(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    bool HasChecked(TTreeNode *ParentNode = nullptr) const;

    TInt64DynArray GetIDsArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    TStringDynArray GetCodesArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    TStringDynArray GetNamesArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    QString GetIDsAsString(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    QString GetCodesAsString(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    QString GetNamesAsString(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const;
    TInt64DynArray GetCheckedIDsArr(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    TStringDynArray GetCheckedCodesArr(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    TStringDynArray GetCheckedNamesArr(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    QString GetCheckedIDsAsString(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    QString GetCheckedCodesAsString(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    QString GetCheckedNamesAsString(TTreeNode *ParentNode = nullptr, bool OnlyEnabled = false) const;
    qint64 GetCheckedIDFirst() const;
    QString GetCheckedCodeFirst() const;

    // The filter of the checked IDs; the IDs go to IDArr under the tree's name.
    QString GenCheckedSQL(const QString &FieldName, TIDArray *IDArr);
    QString GenCheckedSQL(const QString &Expression, const QString &ExpressionNull, TIDArray *IDArr);

    // Keeps the tree and a reference element (or the edit control bound to one) in step.
    void SynchronizeFrom(QObject *Source);
    void SynchronizeTo(QObject *Destination);

    // Display.
    QString NodeText(const TTreeNode *node, int column) const;
    QString NodeStaticText(const TTreeNode *node) const;
    // Compare rules of the sort column; 0 leaves the order.
    int CompareNodes(const TTreeNode *a, const TTreeNode *b, int column) const;
    // A click on a header section with the left button (other buttons do nothing).
    void TreeStdHeaderClick(int column, bool leftButton = true);
    void ClearEvents();

    // Settings.
    QString OwnerFormName() const;
    QString WindowSection() const;
    QString ClassSection() const;
    void SaveCheckedList();
    void RestoreCheckedList();
    void SaveColorField();
    void RestoreColorField();
    void SaveGrid();
    void RestoreGrid();
    void SaveGroupsOrder();
    void RestoreGroupsOrder();
    void ClearGroupsOrderIni();
    void InitSorting();
    void SaveSorting();
    // The key of a node in the check and colour sections.
    QString ItemKey(const TTreeNode *node) const;
    QString ColorKey(const TTreeNode *node) const;

    // Menu commands.
    void TreeNSelectClick(TmyCheckType CheckType);
    void TreeNFullExpandClick();
    void TreeNFullCollapseClick();
    // Opens the grouping dialog (installed by the user-interface library).
    void EditGroupsOrder();
    static void SetEditGroupsOrderDialog(std::function<bool(TTreeViewHelper *)> dialog);
    static bool SetEditGroupsOrderDialogInstalled();

    // Commands appended to the popup menu by descendants.
    void AddMenuCommand(const QString &caption, const QString &name, std::function<void()> command);

protected:
    QPointer<QObject> FTree;
    QPointer<TCheckTreeModel> FModel;
    QPointer<fb::Transaction> FFibTransaction;

private:
    QString FCodeHeaderName = QStringLiteral("Код");
    QString FIDHeaderName = QStringLiteral("ID");
    QString FID1HeaderName = QStringLiteral("ID");
    QString FDTHeaderName = QStringLiteral("Дата");
    QString FDT1HeaderName = QStringLiteral("?");
    QString FTXTHeaderName = QStringLiteral("?");
    QString FCountHeaderName = QStringLiteral("Записей");
    QString FColorHeaderName = QStringLiteral("Цвет");
    int FCodeHeaderIndex = -1, FIDHeaderIndex = -1, FID1HeaderIndex = -1, FDTHeaderIndex = -1, FDT1HeaderIndex = -1,
        FTXTHeaderIndex = -1, FCountHeaderIndex = -1, FColorHeaderIndex = -1;
    bool FEventsInstalled = false;

    int FindHeader(const QString &caption) const;
    QString GridSection() const;
    QString CheckSection() const { return WindowSection() + QStringLiteral(".CheckedItems"); }
    // Calls f(node, prefix of the last section met before it) in tree order.
    void ForEachWithPrefix(const std::function<void(TTreeNode *, const QString &)> &f) const;
};

// The helper owned by the component (a tree); nullptr when none, or "GetHelper: искомый объект
// типа TTreeViewHelper не найден" when Required.
TTreeViewHelper *GetHelper(QObject *Component, bool Required);

// Calls f for every node below parent (parent excluded) in tree order: a node before its children.
void ForEachNode(TTreeNode *parent, const std::function<void(TTreeNode *)> &f);
