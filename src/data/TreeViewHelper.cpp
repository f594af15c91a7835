#include "TreeViewHelper.h"

#include "AppDataFolderUnit.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "RefElement.h"
#include "zvIniUnit.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

// ---------------------------------------------------------------- nodes

TTreeNode *TTreeNode::AddChild()
{
    Children.push_back(std::make_unique<TTreeNode>());
    TTreeNode *n = Children.back().get();
    n->Parent = this;
    return n;
}

int TTreeNode::Index() const
{
    if (!Parent)
        return 0;
    for (int i = 0; i < Parent->ChildCount(); ++i)
        if (Parent->Child(i) == this)
            return i;
    return 0;
}

void ForEachNode(TTreeNode *parent, const std::function<void(TTreeNode *)> &f)
{
    if (!parent)
        return;
    for (const auto &c : parent->Children) {
        f(c.get());
        ForEachNode(c.get(), f);
    }
}

namespace {
QString VarText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
qint64 VarInt64(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toInt64();
    } catch (const Exception &) {
        return 0;
    }
}
DateTime VarDate(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toDateTime();
    } catch (const Exception &) {
        return 0;
    }
}

// Orders values as an index of the in-memory dataset does: nulls first, numbers as numbers,
// texts as texts.
int CompareValues(const Variant &a, const Variant &b)
{
    const bool an = a.isNullOrEmpty(), bn = b.isNullOrEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.isNumeric() && b.isNumeric()) {
        if (a.isOrdinal() && b.isOrdinal()) {
            const qint64 x = a.toInt64(), y = b.toInt64();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

TCheckState GroupStateFromChildren(const TTreeNode *group)
{
    int checkable = 0, checked = 0;
    bool mixed = false;
    for (const auto &c : group->Children) {
        if (!c->Checkable())
            continue;
        ++checkable;
        if (IsMixedState(c->CheckState))
            mixed = true;
        else if (IsCheckedState(c->CheckState))
            ++checked;
    }
    if (mixed || (checked > 0 && checked < checkable))
        return csMixedNormal;
    if (checkable > 0 && checked == checkable)
        return csCheckedNormal;
    return csUncheckedNormal;
}

void RecalcGroups(TTreeNode *node)
{
    for (const auto &c : node->Children)
        RecalcGroups(c.get());
    if (node->Parent && node->Data.IsGroup && node->Checkable() && node->ChildCount() > 0)
        node->CheckState = GroupStateFromChildren(node);
}

QString BracketsReplaced(QString name)
{
    int i = name.indexOf(QLatin1Char('['));
    if (i >= 0)
        name[i] = QLatin1Char('<');
    i = name.indexOf(QLatin1Char(']'));
    if (i >= 0)
        name[i] = QLatin1Char('>');
    return name;
}

QString SectionPrefix(const TTreeNode *section)
{
    if (section->Data.ID != 0)
        return QString::number(section->Data.ID);
    if (!section->Data.Code.isEmpty())
        return section->Data.Code;
    return BracketsReplaced(section->Data.Name);
}
} // namespace

void RecalcGroupCheckStates(TTreeNode *root)
{
    if (root)
        RecalcGroups(root);
}

// ---------------------------------------------------------------- the build

void BuildTreeNodes(DataSet &rows, const QList<TGroupRec> &Groups, const QList<int> &GroupsOrder,
                    const TTreeBuildOptions &options, TTreeNode *root)
{
    // Levels in use and their columns.
    struct Level
    {
        const TGroupRec *Rec;
        Field *ValueField;
        Field *IDField;
        bool Section;
    };
    std::vector<Level> levels;
    for (int g : GroupsOrder) {
        const TGroupRec &rec = Groups.at(g);
        Field *f = rows.FindField(rec.FieldName);
        if (!f)
            throw Exception(QStringLiteral("GenerateList: поле ") + rec.FieldName
                            + QStringLiteral(" не найдено в сгенерированной таблице"));
        levels.push_back(Level{&rec, f, rec.IDFieldName.isEmpty() ? nullptr : rows.FindField(rec.IDFieldName),
                               rec.Name.isEmpty()});
    }
    bool hasSection = false;
    for (const TGroupRec &g : Groups)
        if (g.Name.isEmpty())
            hasSection = true;

    Field *fID = rows.FieldByName(QStringLiteral("id"));
    Field *fName = rows.FieldByName(QStringLiteral("name"));
    Field *fID1 = rows.FindField(QStringLiteral("id1"));
    Field *fCode = rows.FindField(QStringLiteral("code"));
    Field *fStatic = rows.FindField(QStringLiteral("static_text"));
    Field *fParent = rows.FindField(QStringLiteral("id_parent"));
    Field *fCnt = rows.FindField(QStringLiteral("cnt"));
    Field *fDT = rows.FindField(QStringLiteral("DT"));
    Field *fDT1 = rows.FindField(QStringLiteral("DT1"));
    Field *fTXT = rows.FindField(QStringLiteral("TXT"));

    // The rows as values, then sorted by the levels and the name.
    struct Row
    {
        std::vector<Variant> Keys; // level values, then the name
        std::vector<Variant> IDs;  // level IDs
        TTreeNodeData Data;
    };
    std::vector<Row> data;
    auto val = [](Field *f) { return f ? f->Value() : Variant(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        Row r;
        for (const Level &l : levels) {
            r.Keys.push_back(l.ValueField->Value());
            r.IDs.push_back(val(l.IDField));
        }
        r.Keys.push_back(fName->Value());
        TTreeNodeData &d = r.Data;
        d.ID = VarInt64(fID->Value());
        d.ID1 = VarInt64(val(fID1));
        d.Code = VarText(val(fCode));
        d.Name = VarText(fName->Value());
        d.StaticText = VarText(val(fStatic));
        d.IDParent = VarInt64(val(fParent));
        d.Cnt = int(VarInt64(val(fCnt)));
        d.DT = VarDate(val(fDT));
        d.DT1 = VarDate(val(fDT1));
        d.TXT = VarText(val(fTXT));
        d.Enabled = true;
        data.push_back(std::move(r));
    }
    std::stable_sort(data.begin(), data.end(), [](const Row &a, const Row &b) {
        for (size_t i = 0; i < a.Keys.size(); ++i) {
            const int c = CompareValues(a.Keys[i], b.Keys[i]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });

    auto setCheck = [&](TTreeNode *n, bool group) {
        if (options.RadioCheck) {
            n->CheckType = group ? ctNone : ctRadioButton;
            n->CheckState = csUncheckedNormal;
        } else {
            n->CheckType = group ? ctTriStateCheckBox : ctCheckBox;
            n->CheckState = options.DefaultCheckState;
        }
    };
    auto addNull = [&](TTreeNode *parent, bool checkedRadio) {
        TTreeNode *n = parent->AddChild();
        n->Data.ID = 0;
        n->Data.Name = options.NullName;
        n->Data.Enabled = true;
        if (options.RadioCheck) {
            n->CheckType = ctRadioButton;
            n->CheckState = checkedRadio ? csCheckedNormal : options.DefaultCheckState;
        } else {
            n->CheckType = ctCheckBox;
            n->CheckState = options.DefaultCheckState;
        }
    };

    if (!hasSection && options.UseNull)
        addNull(root, true);

    const QString tab = QStringLiteral("\t");
    std::vector<QString> last(levels.size(), tab);
    std::vector<TTreeNode *> current(levels.size(), nullptr);
    for (const Row &r : data) {
        for (size_t i = 0; i < levels.size(); ++i) {
            const QString value = VarText(r.Keys[i]);
            if (value == last[i])
                continue;
            last[i] = value;
            for (size_t k = i + 1; k < levels.size(); ++k)
                last[k] = tab;
            TTreeNode *parent = i == 0 ? root : current[i - 1];
            TTreeNode *g = parent->AddChild();
            setCheck(g, true);
            g->Data.ID = VarInt64(r.IDs[i]);
            g->Data.Name = !value.isEmpty() ? value
                         : !levels[i].Rec->NullText.isEmpty() ? levels[i].Rec->NullText
                                                              : QStringLiteral("[-]");
            g->Data.IsGroup = true;
            g->Data.Enabled = true;
            if (levels[i].Section) {
                g->Data.IsSection = true;
                if (options.UseNull)
                    addNull(g, false);
            }
            current[i] = g;
        }
        TTreeNode *parent = levels.empty() ? root : current.back();
        TTreeNode *item = parent->AddChild();
        item->Data = r.Data;
        if (options.RadioCheck) {
            item->CheckType = ctRadioButton;
            item->CheckState = csUncheckedNormal;
        } else {
            item->CheckType = ctCheckBox;
            item->CheckState = options.DefaultCheckState;
        }
    }

    // Group totals bottom-up.
    std::function<void(TTreeNode *)> totals = [&](TTreeNode *n) {
        for (const auto &c : n->Children)
            totals(c.get());
        if (n->Parent && n->Data.IsGroup) {
            int cnt = 0;
            DateTime dt = 0, dt1 = 0;
            for (const auto &c : n->Children) {
                cnt += c->Data.Cnt;
                dt = std::max(dt, c->Data.DT);
                dt1 = std::max(dt1, c->Data.DT1);
            }
            n->Data.Cnt = cnt;
            n->Data.DT = dt;
            n->Data.DT1 = dt1;
        }
    };
    totals(root);
}

// ---------------------------------------------------------------- the model

TCheckTreeModel::TCheckTreeModel(QObject *parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TTreeNode>())
{
}

TCheckTreeModel::~TCheckTreeModel() = default;

void TCheckTreeModel::SetColumns(const QStringList &captions)
{
    beginResetModel();
    FCaptions = captions;
    while (FWidths.size() < FCaptions.size())
        FWidths << 100;
    FWidths = FWidths.mid(0, FCaptions.size());
    endResetModel();
    emit columnsChanged();
}

void TCheckTreeModel::SetColumnWidth(int i, int width)
{
    if (i < 0 || i >= FWidths.size() || FWidths.at(i) == width)
        return;
    FWidths[i] = width;
    emit columnWidthChanged(i, width);
}

void TCheckTreeModel::BeginBuild()
{
    if (FBuilding)
        return;
    FBuilding = true;
    beginResetModel();
    FRoot = std::make_unique<TTreeNode>();
}

void TCheckTreeModel::EndBuild()
{
    if (!FBuilding)
        return;
    FBuilding = false;
    endResetModel();
}

void TCheckTreeModel::Clear()
{
    beginResetModel();
    FRoot = std::make_unique<TTreeNode>();
    endResetModel();
}

QModelIndex TCheckTreeModel::IndexOf(const TTreeNode *node, int column) const
{
    if (!node || node == FRoot.get() || !node->Parent)
        return {};
    return createIndex(node->Index(), column, const_cast<TTreeNode *>(node));
}

TTreeNode *TCheckTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TTreeNode *>(index.internalPointer()) : nullptr;
}

void TCheckTreeModel::notifyChildren(TTreeNode *node)
{
    if (node->ChildCount() == 0)
        return;
    const QModelIndex p = IndexOf(node);
    emit dataChanged(index(0, 0, p), index(node->ChildCount() - 1, std::max(0, columnCount() - 1), p));
    for (const auto &c : node->Children)
        notifyChildren(c.get());
}

void TCheckTreeModel::NotifyAllChanged()
{
    if (!FBuilding)
        notifyChildren(FRoot.get());
}

void TCheckTreeModel::NotifyNodeChanged(TTreeNode *node)
{
    if (FBuilding || !node || node == FRoot.get())
        return;
    emit dataChanged(IndexOf(node, 0), IndexOf(node, std::max(0, columnCount() - 1)));
}

void TCheckTreeModel::sortChildren(TTreeNode *node)
{
    const int column = FSortColumn;
    const bool desc = FSortDirection == Qt::DescendingOrder;
    std::stable_sort(node->Children.begin(), node->Children.end(),
                     [&](const std::unique_ptr<TTreeNode> &a, const std::unique_ptr<TTreeNode> &b) {
                         const int c = FHelper ? FHelper->CompareNodes(a.get(), b.get(), column)
                                               : QString::compare(a->Data.Name, b->Data.Name, Qt::CaseInsensitive);
                         return desc ? c > 0 : c < 0;
                     });
    for (const auto &c : node->Children)
        sortChildren(c.get());
}

void TCheckTreeModel::SetSort(int column, Qt::SortOrder direction)
{
    FSortColumn = column;
    FSortDirection = direction;
    if (column < 0 || FBuilding) {
        if (column >= 0)
            sortChildren(FRoot.get());
        return;
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TTreeNode *, int>> nodes;
    for (const QModelIndex &i : before)
        nodes.emplace_back(NodeOf(i), i.column());
    sortChildren(FRoot.get());
    QModelIndexList after;
    for (const auto &[n, c] : nodes)
        after << IndexOf(n, c);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TCheckTreeModel::UserSetCheck(TTreeNode *node, bool checked)
{
    if (!node || !node->Checkable())
        return;
    const TCheckState state = checked ? csCheckedNormal : csUncheckedNormal;
    if (node->CheckType == ctRadioButton) {
        if (node->Parent)
            for (const auto &s : node->Parent->Children)
                if (s.get() != node && s->CheckType == ctRadioButton)
                    s->CheckState = csUncheckedNormal;
        node->CheckState = csCheckedNormal;
    } else {
        node->CheckState = state;
        if (node->CheckType == ctTriStateCheckBox)
            ForEachNode(node, [&](TTreeNode *c) {
                if (c->Checkable() && c->CheckType != ctRadioButton)
                    c->CheckState = state;
            });
    }
    for (TTreeNode *p = node->Parent; p && p != FRoot.get(); p = p->Parent)
        if (p->CheckType == ctTriStateCheckBox)
            p->CheckState = GroupStateFromChildren(p);
    NotifyAllChanged();
    emit checkChanged(node);
}

QModelIndex TCheckTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    TTreeNode *p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    if (!p || row < 0 || row >= p->ChildCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, p->Child(row));
}

QModelIndex TCheckTreeModel::parent(const QModelIndex &child) const
{
    TTreeNode *n = NodeOf(child);
    if (!n || !n->Parent || n->Parent == FRoot.get())
        return {};
    return IndexOf(n->Parent, 0);
}

int TCheckTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    TTreeNode *p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    return p ? p->ChildCount() : 0;
}

int TCheckTreeModel::columnCount(const QModelIndex &) const { return std::max<int>(1, int(FCaptions.size())); }

QVariant TCheckTreeModel::data(const QModelIndex &index, int role) const
{
    const TTreeNode *n = NodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FHelper ? FHelper->NodeText(n, index.column()) : (index.column() == 0 ? n->Data.Name : QString());
    case Qt::CheckStateRole:
        if (index.column() != 0 || !n->Checkable())
            return {};
        return IsCheckedState(n->CheckState) ? Qt::Checked
             : IsMixedState(n->CheckState)   ? Qt::PartiallyChecked
                                             : Qt::Unchecked;
    case StaticTextRole:
        return index.column() == 0 && FHelper ? FHelper->NodeStaticText(n) : QString();
    case IsGroupRole:
        return n->Data.IsGroup;
    case IsSectionRole:
        return n->Data.IsSection;
    case FontColorRole:
        return int(n->Data.FontColor);
    case BGColorRole:
        return int(n->Data.BGColor);
    case RadioRole:
        return n->CheckType == ctRadioButton;
    default:
        return {};
    }
}

bool TCheckTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TTreeNode *n = NodeOf(index);
    if (!n || role != Qt::CheckStateRole || !n->Checkable() || !n->Data.Enabled)
        return false;
    UserSetCheck(n, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TCheckTreeModel::flags(const QModelIndex &index) const
{
    const TTreeNode *n = NodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (n->Data.Enabled)
        f |= Qt::ItemIsEnabled;
    if (n->Checkable() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TCheckTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FCaptions.value(section);
    return {};
}

// ---------------------------------------------------------------- settings store

namespace {
std::unique_ptr<TzvIniFile> &IniHolder()
{
    static std::unique_ptr<TzvIniFile> ini;
    return ini;
}
std::function<bool(TTreeViewHelper *)> &GroupsDialog()
{
    static std::function<bool(TTreeViewHelper *)> dialog;
    return dialog;
}
} // namespace

TzvIniFile &TreeViewHelperIni()
{
    auto &ini = IniHolder();
    if (!ini) {
        if (IsDataLocationInRegistry())
            ini = std::make_unique<TzvIniFile>(GetAppRegistryKey() + QStringLiteral("/TreeViewHelper"), false);
        else
            ini = std::make_unique<TzvIniFile>(GetAppLocalDataFolder()
                                                   + QFileInfo(GetProgramFilePath()).completeBaseName()
                                                   + QStringLiteral("_TreeViewHelper.ini"),
                                               true);
    }
    return *ini;
}

void FreeTreeViewHelperIni() { IniHolder().reset(); }

namespace {
struct NamedColor
{
    TColor Color;
    const char *Name;
};
const NamedColor NamedColors[] = {
        {clNone, "Нет"},
        {clBlack, "Черный"}, {clMaroon, "Бордовый"}, {clGreen, "Зеленый"}, {clOlive, "Оливковый"},
        {clNavy, "Темно-синий"}, {clPurple, "Фиолетовый"}, {clTeal, "Сине-зеленый"}, {clGray, "Серый"},
        {clSilver, "Серебристый"}, {clRed, "Красный"}, {clLime, "Салатовый"}, {clYellow, "Желтый"},
        {clBlue, "Синий"}, {clFuchsia, "Розовый"}, {clAqua, "Голубой"}, {clWhite, "Белый"},
        {clMoneyGreen, "Светло-зеленый"}, {clSkyBlue, "Небесный"}, {clCream, "Кремовый"}, {clMedGray, "Светло-серый"},
        {RGBToColor(255, 165, 0), "Оранжевый"}, {RGBToColor(165, 42, 42), "Коричневый"},
        {RGBToColor(255, 192, 203), "Светло-розовый"}, {RGBToColor(255, 215, 0), "Золотой"},
        {RGBToColor(173, 216, 230), "Светло-голубой"}, {RGBToColor(144, 238, 144), "Светло-салатовый"},
        {RGBToColor(255, 255, 224), "Светло-желтый"}, {RGBToColor(211, 211, 211), "Светло-серебристый"},
        {clScrollBar, "Полоса прокрутки"}, {clBackground, "Рабочий стол"}, {clActiveCaption, "Заголовок активного окна"},
        {clInactiveCaption, "Заголовок неактивного окна"}, {clMenu, "Фон меню"}, {clWindow, "Фон окна"},
        {clWindowFrame, "Рамка окна"}, {clMenuText, "Текст меню"}, {clWindowText, "Текст окна"},
        {clCaptionText, "Текст заголовка"}, {clActiveBorder, "Граница активного окна"},
        {clInactiveBorder, "Граница неактивного окна"}, {clAppWorkSpace, "Рабочая область"},
        {clHighlight, "Выделение"}, {clHighlightText, "Текст выделения"}, {clBtnFace, "Поверхность кнопки"},
        {clBtnShadow, "Тень кнопки"}, {clGrayText, "Недоступный текст"}, {clBtnText, "Текст кнопки"},
        {clInactiveCaptionText, "Текст неактивного заголовка"}, {clBtnHighlight, "Подсветка кнопки"},
        {cl3DDkShadow, "Темная тень"}, {cl3DLight, "Светлая грань"}, {clInfoText, "Текст подсказки"},
        {clInfoBk, "Фон подсказки"}, {clHotLight, "Гиперссылка"}, {clGradientActiveCaption, "Градиент активного заголовка"},
        {clGradientInactiveCaption, "Градиент неактивного заголовка"}, {clMenuHighlight, "Выделение меню"},
        {clMenuBar, "Полоса меню"}, {clDefault, "По умолчанию"},
};
} // namespace

QList<TColor> TreeColorList()
{
    QList<TColor> list;
    for (const auto &n : NamedColors)
        if (n.Color != clDefault)
            list << n.Color;
    return list;
}

QString TreeColorName(TColor color)
{
    for (const auto &n : NamedColors)
        if (n.Color == color)
            return QString::fromUtf8(n.Name);
    return QStringLiteral("$") + QString::number(quint32(color), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// ---------------------------------------------------------------- the helper

TTreeViewHelper *GetHelper(QObject *Component, bool Required)
{
    TTreeViewHelper *h = Component ? Component->findChild<TTreeViewHelper *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!h && Required)
        throw Exception(QStringLiteral("GetHelper: искомый объект типа TTreeViewHelper не найден"));
    return h;
}

TTreeViewHelper::TTreeViewHelper(QObject *AOwner) : QObject(nullptr)
{
    ITreeOwner *owner = AOwner ? qobject_cast<ITreeOwner *>(AOwner) : nullptr;
    if (!owner)
        throw Exception(QStringLiteral("Owner должен быть элементом класса TVirtualStringTree"));
    setParent(AOwner);
    FTree = AOwner;
    FModel = owner->TreeModel();
    FModel->SetHelper(this);
    connect(FModel, &TCheckTreeModel::columnsChanged, this, &TTreeViewHelper::UpdateHeaderIndexes);
    UpdateHeaderIndexes();
}

TTreeViewHelper::~TTreeViewHelper()
{
    Groups.clear();
    GroupsOrder.clear();
    ClearEvents();
    if (FModel && FModel->Helper() == this)
        FModel->SetHelper(nullptr);
}

ITreeOwner *TTreeViewHelper::TreeOwner() const { return FTree ? qobject_cast<ITreeOwner *>(FTree.data()) : nullptr; }

QString TTreeViewHelper::TreeName() const { return FTree ? FTree->objectName() : QString(); }

int TTreeViewHelper::FindHeader(const QString &caption) const
{
    int found = -1;
    for (int i = 0; i < FModel->ColumnCount(); ++i)
        if (FModel->ColumnCaption(i) == caption)
            found = i;
    return found;
}

void TTreeViewHelper::UpdateHeaderIndexes()
{
    FCodeHeaderIndex = FindHeader(FCodeHeaderName);
    FIDHeaderIndex = FindHeader(FIDHeaderName);
    FID1HeaderIndex = FindHeader(FID1HeaderName);
    FDTHeaderIndex = FindHeader(FDTHeaderName);
    FDT1HeaderIndex = FindHeader(FDT1HeaderName);
    FTXTHeaderIndex = FindHeader(FTXTHeaderName);
    FCountHeaderIndex = FindHeader(FCountHeaderName);
    FColorHeaderIndex = FindHeader(FColorHeaderName);
}

#define VEX_HEADER_SETTER(Setter, FName, FIndex)                                                                     \
    void TTreeViewHelper::Setter(const QString &v)                                                                   \
    {                                                                                                                \
        FName = v;                                                                                                   \
        FIndex = FindHeader(v);                                                                                      \
    }
VEX_HEADER_SETTER(SetCodeHeaderName, FCodeHeaderName, FCodeHeaderIndex)
VEX_HEADER_SETTER(SetIDHeaderName, FIDHeaderName, FIDHeaderIndex)
VEX_HEADER_SETTER(SetID1HeaderName, FID1HeaderName, FID1HeaderIndex)
VEX_HEADER_SETTER(SetDTHeaderName, FDTHeaderName, FDTHeaderIndex)
VEX_HEADER_SETTER(SetDT1HeaderName, FDT1HeaderName, FDT1HeaderIndex)
VEX_HEADER_SETTER(SetTXTHeaderName, FTXTHeaderName, FTXTHeaderIndex)
VEX_HEADER_SETTER(SetCountHeaderName, FCountHeaderName, FCountHeaderIndex)
VEX_HEADER_SETTER(SetColorHeaderName, FColorHeaderName, FColorHeaderIndex)
#undef VEX_HEADER_SETTER

void TTreeViewHelper::AddGroup(const QString &pName, const QString &pFieldName, const QString &pIDFieldName,
                               const QString &pNullText)
{
    Groups.append(TGroupRec{pName, pFieldName, pIDFieldName, pNullText});
}

void TTreeViewHelper::InitFull()
{
    if (ITreeOwner *o = TreeOwner()) {
        o->InitHelperView(this);
        FEventsInstalled = true;
    }
    InitMenus();
}

void TTreeViewHelper::InitMenus()
{
    if (ITreeOwner *o = TreeOwner())
        o->InitHelperMenus(this);
}

void TTreeViewHelper::AddMenuCommand(const QString &caption, const QString &name, std::function<void()> command)
{
    if (ITreeOwner *o = TreeOwner())
        o->AddHelperMenuCommand(caption, name, std::move(command));
}

void TTreeViewHelper::ClearEvents()
{
    if (!FEventsInstalled)
        return;
    FEventsInstalled = false;
    if (ITreeOwner *o = TreeOwner())
        o->ClearHelperEvents(this);
}

void TTreeViewHelper::CheckDB()
{
    if ((BDEDatabase.isEmpty() && !FFibTransaction) || SQLText.isEmpty())
        throw Exception(QStringLiteral("TTreeViewHelper: не проинициализирован доступ к базе данных"));
}

void TTreeViewHelper::GenerateList()
{
    CheckDB();
    FModel->BeginBuild();
    struct EndGuard
    {
        TCheckTreeModel *m;
        ~EndGuard() { m->EndBuild(); }
    } guard{FModel};
    RestoreGroupsOrder();
    for (int i = 0; i < GroupsOrder.size(); ++i) {
        const int g = GroupsOrder.at(i);
        if (g < 0 || g >= Groups.size())
            throw Exception(QStringLiteral("GenerateList: Неверное значение элемента GroupOrder[") + QString::number(i)
                            + QStringLiteral("]=") + QString::number(g));
        if (Groups.at(g).FieldName.isEmpty())
            throw Exception(QStringLiteral("GenerateList: Не указано имя поля, связанного с группой ") + QString::number(g));
    }
    if (!BDEDatabase.isEmpty())
        throw Exception(QStringLiteral("Загрузка списка через псевдоним BDE (") + BDEDatabase
                        + QStringLiteral(") не поддерживается"));
    MemDataSet rows;
    fib::FIBReadQuery(&rows, SQLText, {}, FFibTransaction);
    TTreeBuildOptions options;
    options.UseNull = UseNull;
    options.RadioCheck = RadioCheck;
    options.DefaultCheckState = DefaultCheckState;
    options.NullName = NullName;
    BuildTreeNodes(rows, Groups, GroupsOrder, options, FModel->Root());
    if (FModel->SortColumn() >= 0)
        FModel->SetSort(FModel->SortColumn(), FModel->SortDirection());
}

// ---------------------------------------------------------------- check marks

namespace {
TTreeNode *Start(TCheckTreeModel *m, TTreeNode *p) { return p ? p : m->Root(); }

void PostOrder(TTreeNode *parent, const std::function<void(TTreeNode *)> &f)
{
    for (const auto &c : parent->Children) {
        PostOrder(c.get(), f);
        f(c.get());
    }
}
} // namespace

void TTreeViewHelper::SetCheckedAll(TTreeNode *ParentNode, TmyCheckType CheckType)
{
    PostOrder(Start(FModel, ParentNode), [&](TTreeNode *n) {
        if (!n->Checkable())
            return;
        switch (CheckType) {
        case mctCheck:
            n->CheckState = csCheckedNormal;
            break;
        case mctUncheck:
            n->CheckState = csUncheckedNormal;
            break;
        case mctInvert:
            if (IsCheckedState(n->CheckState))
                n->CheckState = csUncheckedNormal;
            else if (IsUncheckedState(n->CheckState))
                n->CheckState = csCheckedNormal;
            break;
        }
    });
    FModel->NotifyAllChanged();
}

bool TTreeViewHelper::SetSingleCheck(TTreeNode *ParentNode, qint64 ID)
{
    TTreeNode *start = Start(FModel, ParentNode);
    ForEachNode(start, [](TTreeNode *n) {
        if (n->Checkable())
            n->CheckState = csUncheckedNormal;
    });
    TTreeNode *found = nullptr;
    ForEachNode(start, [&](TTreeNode *n) {
        if (!found && n->IsItem() && n->Data.ID == ID)
            found = n;
    });
    if (found)
        found->CheckState = csCheckedNormal;
    FModel->NotifyAllChanged();
    return found != nullptr;
}

void TTreeViewHelper::SetChecked(qint64 ID, TCheckState CheckState)
{
    ForEachNode(FModel->Root(), [&](TTreeNode *n) {
        if (n->IsItem() && n->Data.ID == ID)
            n->CheckState = CheckState;
    });
    FModel->NotifyAllChanged();
}

bool TTreeViewHelper::IsChecked(qint64 ID, TCheckState CheckState)
{
    TTreeNode *n = FindNode(ID, false);
    return n && n->CheckState == CheckState;
}

TTreeNode *TTreeViewHelper::FindNode(qint64 ID, bool IsGroup) const
{
    TTreeNode *found = nullptr;
    ForEachNode(FModel->Root(), [&](TTreeNode *n) {
        if (!found && n->Data.ID == ID && n->Data.IsGroup == IsGroup)
            found = n;
    });
    return found;
}

void TTreeViewHelper::SetEnabled(qint64 ID, bool Value)
{
    ForEachNode(FModel->Root(), [&](TTreeNode *n) {
        if (n->Data.ID == ID)
            n->Data.Enabled = Value;
    });
    FModel->NotifyAllChanged();
}

void TTreeViewHelper::SetEnabledAll(bool Value)
{
    ForEachNode(FModel->Root(), [&](TTreeNode *n) { n->Data.Enabled = Value; });
    FModel->NotifyAllChanged();
}

bool TTreeViewHelper::CheckedAll(TTreeNode *ParentNode) const
{
    bool all = true;
    ForEachNode(Start(FModel, ParentNode), [&](TTreeNode *n) {
        if (n->IsItem() && n->Checkable() && !IsCheckedState(n->CheckState))
            all = false;
    });
    return all;
}

int TTreeViewHelper::CheckedCount(TTreeNode *ParentNode, bool OnlyEnabled) const
{
    int count = 0;
    ForEachNode(Start(FModel, ParentNode), [&](TTreeNode *n) {
        if (n->IsItem() && n->Checkable() && IsCheckedState(n->CheckState) && (!OnlyEnabled || n->Data.Enabled))
            ++count;
    });
    return count;
}

bool TTreeViewHelper::HasChecked(TTreeNode *ParentNode) const { return CheckedCount(ParentNode, false) > 0; }

namespace {
template <class T>
QList<T> Collect(TCheckTreeModel *m, TTreeNode *parent, bool OnlyEnabled, bool OnlyChecked, const QString &nullName,
                 const std::function<T(const TTreeNode *)> &value, const std::function<bool(const TTreeNode *)> &hasValue)
{
    QList<T> out;
    QSet<T> seen;
    ForEachNode(parent ? parent : m->Root(), [&](TTreeNode *n) {
        if (!n->IsItem() || !n->Checkable())
            return;
        if (OnlyChecked && !IsCheckedState(n->CheckState))
            return;
        if (OnlyEnabled && !n->Data.Enabled)
            return;
        if (!hasValue(n) && n->Data.Name != nullName)
            return;
        const T v = value(n);
        if (seen.contains(v))
            return;
        seen.insert(v);
        out << v;
    });
    return out;
}
} // namespace

TInt64DynArray TTreeViewHelper::GetIDsArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const
{
    return Collect<qint64>(
        FModel, ParentNode, OnlyEnabled, OnlyChecked, NullName, [](const TTreeNode *n) { return n->Data.ID; },
        [](const TTreeNode *n) { return n->Data.ID != 0; });
}

TStringDynArray TTreeViewHelper::GetCodesArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const
{
    return Collect<QString>(
        FModel, ParentNode, OnlyEnabled, OnlyChecked, NullName, [](const TTreeNode *n) { return n->Data.Code; },
        [](const TTreeNode *n) { return !n->Data.Code.isEmpty(); });
}

TStringDynArray TTreeViewHelper::GetNamesArr(TTreeNode *ParentNode, bool OnlyEnabled, bool OnlyChecked) const
{
    return Collect<QString>(
        FModel, ParentNode, OnlyEnabled, OnlyChecked, NullName, [](const TTreeNode *n) { return n->Data.Name; },
        [](const TTreeNode *n) { return !n->Data.Name.isEmpty(); });
}

namespace {
QString JoinIDs(const TInt64DynArray &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}
} // namespace

QString TTreeViewHelper::GetIDsAsString(TTreeNode *p, bool e, bool c) const { return JoinIDs(GetIDsArr(p, e, c)); }
QString TTreeViewHelper::GetCodesAsString(TTreeNode *p, bool e, bool c) const { return GetCodesArr(p, e, c).join(QLatin1Char(',')); }
QString TTreeViewHelper::GetNamesAsString(TTreeNode *p, bool e, bool c) const { return GetNamesArr(p, e, c).join(QLatin1Char(',')); }
TInt64DynArray TTreeViewHelper::GetCheckedIDsArr(TTreeNode *p, bool e) const { return GetIDsArr(p, e, true); }
TStringDynArray TTreeViewHelper::GetCheckedCodesArr(TTreeNode *p, bool e) const { return GetCodesArr(p, e, true); }
TStringDynArray TTreeViewHelper::GetCheckedNamesArr(TTreeNode *p, bool e) const { return GetNamesArr(p, e, true); }
QString TTreeViewHelper::GetCheckedIDsAsString(TTreeNode *p, bool e) const { return GetIDsAsString(p, e, true); }
QString TTreeViewHelper::GetCheckedCodesAsString(TTreeNode *p, bool e) const { return GetCodesAsString(p, e, true); }
QString TTreeViewHelper::GetCheckedNamesAsString(TTreeNode *p, bool e) const { return GetNamesAsString(p, e, true); }

qint64 TTreeViewHelper::GetCheckedIDFirst() const
{
    const TInt64DynArray ids = GetCheckedIDsArr();
    return ids.isEmpty() ? 0 : ids.first();
}

QString TTreeViewHelper::GetCheckedCodeFirst() const
{
    const TStringDynArray codes = GetCheckedCodesArr();
    return codes.isEmpty() ? QString() : codes.first();
}

QString TTreeViewHelper::GenCheckedSQL(const QString &FieldName, TIDArray *IDArr)
{
    const TInt64DynArray ids = GetCheckedIDsArr(nullptr, false);
    if (ids.isEmpty())
        return QString();
    const QString name = TreeName();
    const QString sql = GenIDsInSQL(FieldName, ids, name);
    if (IDArr && !name.isEmpty())
        IDArr->Add(0, name, ids);
    return sql;
}

QString TTreeViewHelper::GenCheckedSQL(const QString &Expression, const QString &ExpressionNull, TIDArray *IDArr)
{
    const TInt64DynArray ids = GetCheckedIDsArr(nullptr, false);
    if (ids.isEmpty())
        return QString();
    const QString name = TreeName();
    const QString sql = GenIDsInSQLFormat(Expression, ExpressionNull, ids, name);
    if (IDArr && !name.isEmpty())
        IDArr->Add(0, name, ids);
    return sql;
}

void TIDArray::Add(QObject *TreeView)
{
    if (!TreeView)
        throw Exception(QStringLiteral("В функции TIDArray.add ну указан объект Treeview"));
    TTreeViewHelper *h = GetHelper(TreeView, true);
    const TInt64DynArray ids = h->GetCheckedIDsArr(nullptr, false);
    if (!ids.isEmpty())
        Add(0, TreeView->objectName(), ids);
}

void TTreeViewHelper::SynchronizeFrom(QObject *Source)
{
    TzvRefElementBase *e = GetRefElementBase(Source, false);
    if (!e)
        return;
    const qint64 id = e->IDInt();
    const int checked = CheckedCount(nullptr, false);
    if (id == 0) {
        if (checked == 1)
            SetCheckedAll(nullptr, mctUncheck);
        return;
    }
    if (checked == 1 && GetCheckedIDFirst() == id)
        return;
    SetSingleCheck(nullptr, id);
}

void TTreeViewHelper::SynchronizeTo(QObject *Destination)
{
    TzvRefElementBase *e = GetRefElementBase(Destination, true);
    if (CheckedCount(nullptr, false) == 1) {
        const qint64 id = GetCheckedIDFirst();
        if (id != e->IDInt())
            e->SetIDInt(id);
    } else if (e->IDInt() != 0) {
        e->SetIDInt(0);
    }
}

// ---------------------------------------------------------------- display

QString TTreeViewHelper::NodeText(const TTreeNode *node, int column) const
{
    const TTreeNodeData &d = node->Data;
    auto dateText = [](DateTime v) { return v == 0 ? QString() : DateTimeToStr(v); };
    if (column <= 0)
        return d.Name;
    if (column == FCodeHeaderIndex)
        return d.Code;
    if (column == FCountHeaderIndex)
        return QString::number(d.Cnt);
    if (column == FIDHeaderIndex)
        return d.ID == 0 ? QString() : QString::number(d.ID);
    if (column == FID1HeaderIndex)
        return d.ID1 == 0 ? QString() : QString::number(d.ID1);
    if (column == FDTHeaderIndex)
        return dateText(d.DT);
    if (column == FDT1HeaderIndex)
        return dateText(d.DT1);
    if (column == FTXTHeaderIndex)
        return d.TXT;
    if (column == FColorHeaderIndex)
        return d.FontColor == clNone && d.BGColor == clNone ? QStringLiteral("не указан")
               : TreeColorName(d.FontColor != clNone ? d.FontColor : d.BGColor);
    return QString();
}

QString TTreeViewHelper::NodeStaticText(const TTreeNode *node) const
{
    const TTreeNodeData &d = node->Data;
    QString s;
    if (node->ChildCount() > 0)
        s = QLatin1Char('(') + QString::number(node->ChildCount()) + QStringLiteral(") ");
    if (!d.StaticText.isEmpty())
        return s + d.StaticText;
    if (FCodeHeaderIndex < 0 && !d.Code.isEmpty())
        s = d.Code;
    if (FIDHeaderIndex < 0 && d.ID != 0) {
        if (!s.isEmpty())
            s += QStringLiteral(" : ");
        s += QString::number(d.ID);
    }
    return s;
}

int TTreeViewHelper::CompareNodes(const TTreeNode *a, const TTreeNode *b, int column) const
{
    const TTreeNodeData &x = a->Data, &y = b->Data;
    auto cmp = [](auto p, auto q) { return p < q ? -1 : (p > q ? 1 : 0); };
    if (column == 0)
        return QString::compare(x.Name, y.Name, Qt::CaseInsensitive);
    if (column < 0)
        return 0;
    if (column == FCountHeaderIndex)
        return cmp(x.Cnt, y.Cnt);
    if (column == FDTHeaderIndex)
        return cmp(y.DT, x.DT);
    if (column == FDT1HeaderIndex)
        return cmp(y.DT1, x.DT1);
    if (column == FTXTHeaderIndex)
        return QString::compare(x.TXT, y.TXT, Qt::CaseInsensitive);
    return 0;
}

void TTreeViewHelper::TreeStdHeaderClick(int column, bool leftButton)
{
    if (!leftButton)
        return;
    if (column == FModel->SortColumn())
        FModel->SetSort(column, FModel->SortDirection() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        FModel->SetSort(column, FModel->SortDirection());
}

// ---------------------------------------------------------------- settings

QString TTreeViewHelper::OwnerFormName() const
{
    ITreeOwner *o = TreeOwner();
    QObject *form = o ? o->TreeForm() : nullptr;
    return form ? QString::fromLatin1(form->metaObject()->className()) : TreeName();
}

QString TTreeViewHelper::WindowSection() const { return OwnerFormName() + QLatin1Char('.') + TreeName(); }

QString TTreeViewHelper::ClassSection() const { return QString::fromLatin1(metaObject()->className()); }

QString TTreeViewHelper::GridSection() const { return SaveParamsGlobal ? ClassSection() : WindowSection(); }

void TTreeViewHelper::ForEachWithPrefix(const std::function<void(TTreeNode *, const QString &)> &f) const
{
    QString prefix;
    ForEachNode(FModel->Root(), [&](TTreeNode *n) {
        f(n, prefix);
        if (n->Data.IsSection)
            prefix = SectionPrefix(n);
    });
}

namespace {
QString WithPrefix(const QString &prefix, const QString &key)
{
    return prefix.isEmpty() ? key : prefix + QLatin1Char(':') + key;
}
QString ItemKeyOf(const TTreeNode *n, const QString &prefix) { return WithPrefix(prefix, QString::number(n->Data.ID)); }
QString ColorKeyOf(const TTreeNode *n, const QString &prefix)
{
    if (!n->Data.IsGroup)
        return ItemKeyOf(n, prefix);
    return WithPrefix(prefix, QString::number(n->Data.ID) + QLatin1Char(':') + n->Data.Code + QLatin1Char(':')
                                  + BracketsReplaced(n->Data.Name));
}
} // namespace

QString TTreeViewHelper::ItemKey(const TTreeNode *node) const
{
    QString key;
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        if (n == node)
            key = ItemKeyOf(n, prefix);
    });
    return key;
}

QString TTreeViewHelper::ColorKey(const TTreeNode *node) const
{
    QString key;
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        if (n == node)
            key = ColorKeyOf(n, prefix);
    });
    return key;
}

void TTreeViewHelper::SaveCheckedList()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = CheckSection();
    ini.EraseSection(section);
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        if (!n->IsItem() || !n->Checkable())
            return;
        if (SaveFullCheckedList || !IsUncheckedState(n->CheckState))
            ini.WriteInteger(section, ItemKeyOf(n, prefix), int(n->CheckState));
    });
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreCheckedList()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = CheckSection();
    if (ini.SectionExists(section)) {
        ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
            if (!n->IsItem() || !n->Checkable())
                return;
            const QString key = ItemKeyOf(n, prefix);
            if (!ini.ValueExists(section, key)) {
                n->CheckState = DefaultCheckState;
                return;
            }
            bool ok = false;
            const int v = ini.ReadString(section, key, QString()).trimmed().toInt(&ok);
            n->CheckState = ok && v >= 0 && v <= 5 ? TCheckState(v) : csUncheckedNormal;
        });
    }
    RecalcGroupCheckStates(FModel->Root());
    FModel->NotifyAllChanged();
}

void TTreeViewHelper::SaveColorField()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString bg = WindowSection() + QStringLiteral(".BGColors");
    const QString font = WindowSection() + QStringLiteral(".FontColors");
    ini.EraseSection(bg);
    ini.EraseSection(font);
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        const QString key = ColorKeyOf(n, prefix);
        if (n->Data.FontColor != clNone)
            ini.WriteInteger(font, key, n->Data.FontColor);
        if (n->Data.BGColor != clNone)
            ini.WriteInteger(bg, key, n->Data.BGColor);
    });
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreColorField()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString bg = WindowSection() + QStringLiteral(".BGColors");
    const QString font = WindowSection() + QStringLiteral(".FontColors");
    if (!ini.SectionExists(bg) && !ini.SectionExists(font))
        return;
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        const QString key = ColorKeyOf(n, prefix);
        if (ini.ValueExists(font, key))
            n->Data.FontColor = ini.ReadInteger(font, key, clNone);
        if (ini.ValueExists(bg, key))
            n->Data.BGColor = ini.ReadInteger(bg, key, clNone);
    });
    FModel->NotifyAllChanged();
}

void TTreeViewHelper::SaveGrid()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = GridSection();
    for (int i = 0; i < FModel->ColumnCount(); ++i)
        ini.WriteInteger(section, QStringLiteral("Columns%1.width").arg(i), FModel->ColumnWidth(i));
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreGrid()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = GridSection();
    for (int i = 0; i < FModel->ColumnCount(); ++i)
        FModel->SetColumnWidth(i, ini.ReadInteger(section, QStringLiteral("Columns%1.width").arg(i), FModel->ColumnWidth(i)));
}

void TTreeViewHelper::SaveGroupsOrder()
{
    QStringList parts;
    for (int g : GroupsOrder)
        parts << QString::number(g);
    TzvIniFile &ini = TreeViewHelperIni();
    ini.WriteString(GridSection(), QStringLiteral("GroupsOrder"), parts.join(QLatin1Char(',')));
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreGroupsOrder()
{
    const QString text = TreeViewHelperIni().ReadString(GridSection(), QStringLiteral("GroupsOrder"), QStringLiteral("?"));
    if (text == QStringLiteral("?"))
        return;
    GroupsOrder.clear();
    if (text.isEmpty())
        return;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        GroupsOrder << (ok ? v : 0);
    }
}

void TTreeViewHelper::ClearGroupsOrderIni()
{
    TzvIniFile &ini = TreeViewHelperIni();
    ini.DeleteKey(GridSection(), QStringLiteral("GroupsOrder"));
    ini.UpdateFile();
}

void TTreeViewHelper::InitSorting()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = WindowSection();
    const int column = ini.ReadInteger(section, QStringLiteral("treeorgsortcolumn"), -1);
    const int direction = ini.ReadInteger(section, QStringLiteral("treeorgsortdirection"),
                                          FModel->SortDirection() == Qt::AscendingOrder ? 0 : 1);
    FModel->SetSort(-1, FModel->SortDirection());
    FModel->SetSort(column, direction == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TTreeViewHelper::SaveSorting()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = WindowSection();
    ini.WriteInteger(section, QStringLiteral("treeorgsortcolumn"), FModel->SortColumn());
    ini.WriteInteger(section, QStringLiteral("treeorgsortdirection"), FModel->SortDirection() == Qt::AscendingOrder ? 0 : 1);
    ini.UpdateFile();
}

// ---------------------------------------------------------------- menu commands

void TTreeViewHelper::TreeNSelectClick(TmyCheckType CheckType)
{
    SetCheckedAll(nullptr, CheckType);
    emit FModel->checkChanged(nullptr);
}

void TTreeViewHelper::TreeNFullExpandClick()
{
    if (ITreeOwner *o = TreeOwner())
        o->SetAllExpanded(true);
}

void TTreeViewHelper::TreeNFullCollapseClick()
{
    if (ITreeOwner *o = TreeOwner())
        o->SetAllExpanded(false);
}

void TTreeViewHelper::SetEditGroupsOrderDialog(std::function<bool(TTreeViewHelper *)> dialog)
{
    GroupsDialog() = std::move(dialog);
}

bool TTreeViewHelper::SetEditGroupsOrderDialogInstalled() { return bool(GroupsDialog()); }

void TTreeViewHelper::EditGroupsOrder()
{
    if (GroupsDialog())
        GroupsDialog()(this);
}
