// The settings of the filter trees: the process-wide settings file, the named colours, and what
// a tree keeps per window or per class (checked items, item colours, grid, group order, sorting).
#include "TreeViewHelper.h"

#include "AppDataFolderUnit.h"
#include "zvIniUnit.h"

#include <QFileInfo>

// ---------------------------------------------------------------- settings store

namespace {
// A function-local static is built at first use, so the store does not depend on the order in
// which the program's globals are initialised. Returning the pointer by reference lets the
// functions below fill and empty it.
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

// Opens the store on the first call and keeps it. After FreeTreeViewHelperIni the next call opens
// it again.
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

// Destroys the store, so a reference obtained earlier from TreeViewHelperIni must not be used
// after this call.
void FreeTreeViewHelperIni() { IniHolder().reset(); }

namespace {
struct NamedColor
{
    TColor Color;
    const char *Name;
};
// Order matters: TreeColorName takes the first entry whose value matches, and TreeColorList
// returns the colours in table order. The names are UTF-8 bytes, decoded when they are asked for.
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

// clDefault has a name but is left out of the list; clNone stays in and comes first.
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
    // A colour outside the table is shown as eight hex digits: 0x123456 gives "$00123456". The
    // unsigned cast keeps a negative value from printing with a minus sign.
    return QStringLiteral("$") + QString::number(quint32(color), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

namespace {
// Replaces just the first bracket of each kind: "a[1][2]" becomes "a<1>[2]". The result goes into
// stored keys, so a change here would stop existing entries from matching.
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

// Takes the first identification the section has: a non-zero ID, then a code, then the name with
// its brackets replaced.
QString SectionPrefix(const TTreeNode *section)
{
    if (section->Data.ID != 0)
        return QString::number(section->Data.ID);
    if (!section->Data.Code.isEmpty())
        return section->Data.Code;
    return BracketsReplaced(section->Data.Name);
}
} // namespace

// ---------------------------------------------------------------- settings

QString TTreeViewHelper::OwnerFormName() const
{
    // The form's class name is used, so two windows of one class share their settings. Without an
    // owner or a form the tree's own name stands in.
    ITreeOwner *o = TreeOwner();
    QObject *form = o ? o->TreeForm() : nullptr;
    return form ? QString::fromLatin1(form->metaObject()->className()) : TreeName();
}

QString TTreeViewHelper::WindowSection() const { return OwnerFormName() + QLatin1Char('.') + TreeName(); }

// metaObject() is virtual, so this names the class of the actual object, and trees of one class
// share the section.
QString TTreeViewHelper::ClassSection() const { return QString::fromLatin1(metaObject()->className()); }

// Column widths and group order follow SaveParamsGlobal; colours and sorting use the window's
// section whatever its value.
QString TTreeViewHelper::GridSection() const { return SaveParamsGlobal ? ClassSection() : WindowSection(); }

// Calls f for the nodes in ForEachNode's order, passing the prefix of the last section met before
// each one. With section 5 followed by item 12, the item's key becomes "5:12". Saving and
// restoring must both walk this way, or the keys would differ.
void TTreeViewHelper::ForEachWithPrefix(const std::function<void(TTreeNode *, const QString &)> &f) const
{
    QString prefix;
    ForEachNode(FModel->Root(), [&](TTreeNode *n) {
        // f runs before the prefix changes, so a section node itself is keyed under the section
        // before it, or without a prefix if it is the first.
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
// Groups get a longer key than items, made of ID, code and name: ID 3, code "A1" and name "Staff
// [x]" give "3:A1:Staff <x>" after the prefix.
QString ColorKeyOf(const TTreeNode *n, const QString &prefix)
{
    if (!n->Data.IsGroup)
        return ItemKeyOf(n, prefix);
    return WithPrefix(prefix, QString::number(n->Data.ID) + QLatin1Char(':') + n->Data.Code + QLatin1Char(':')
                                  + BracketsReplaced(n->Data.Name));
}
} // namespace

// The prefix depends on the nodes visited earlier, so finding one key takes a walk over the tree;
// the save and restore loops call ItemKeyOf directly instead. A node that is not in the tree gives
// an empty key.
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
    // Erased first, because unchecked items may be skipped below and their old entries would
    // otherwise survive.
    ini.EraseSection(section);
    ForEachWithPrefix([&](TTreeNode *n, const QString &prefix) {
        if (!n->IsItem() || !n->Checkable())
            return;
        // An item left out here comes back as DefaultCheckState; SaveFullCheckedList writes the
        // unchecked ones too, so that their state is restored as it was.
        if (SaveFullCheckedList || !IsUncheckedState(n->CheckState))
            ini.WriteInteger(section, ItemKeyOf(n, prefix), int(n->CheckState));
    });
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreCheckedList()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = CheckSection();
    // Without a stored section the items keep the states they have.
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
            // Read as text so that a damaged value can be told from a number. "2" becomes
            // TCheckState(2), while "abc" or "7" falls back to csUncheckedNormal, which keeps the
            // cast within 0 to 5.
            const int v = ini.ReadString(section, key, QString()).trimmed().toInt(&ok);
            n->CheckState = ok && v >= 0 && v <= 5 ? TCheckState(v) : csUncheckedNormal;
        });
    }
    // Only items are stored, so the group states are worked out again from them. The states were
    // set directly on the nodes, hence the explicit notification.
    RecalcGroupCheckStates(FModel->Root());
    FModel->NotifyAllChanged();
}

void TTreeViewHelper::SaveColorField()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString bg = WindowSection() + QStringLiteral(".BGColors");
    const QString font = WindowSection() + QStringLiteral(".FontColors");
    // clNone is not written, so a colour that was removed disappears from the store only through
    // this erasing.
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
    // A node without a stored key keeps its present colour; the two colours are looked up
    // independently.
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
    // Widths are keyed by column position, as "Columns0.width", so a reordering of the model's
    // columns would apply them to other columns.
    for (int i = 0; i < FModel->ColumnCount(); ++i)
        ini.WriteInteger(section, QStringLiteral("Columns%1.width").arg(i), FModel->ColumnWidth(i));
    ini.UpdateFile();
}

void TTreeViewHelper::RestoreGrid()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = GridSection();
    // The present width is the default, so a column with no entry does not change.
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
    // "?" marks a missing key. SaveGroupsOrder writes numbers and commas or an empty string, so it
    // cannot produce this value itself. A missing key leaves GroupsOrder alone, an empty one
    // clears it.
    const QString text = TreeViewHelperIni().ReadString(GridSection(), QStringLiteral("GroupsOrder"), QStringLiteral("?"));
    if (text == QStringLiteral("?"))
        return;
    GroupsOrder.clear();
    if (text.isEmpty())
        return;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        // A part that is not a number becomes 0 and keeps its place: "3,x,5" gives 3, 0, 5.
        GroupsOrder << (ok ? v : 0);
    }
}

void TTreeViewHelper::ClearGroupsOrderIni()
{
    // Deletes the key instead of writing an empty value, so the next restore finds nothing stored.
    // GroupsOrder in memory is not touched.
    TzvIniFile &ini = TreeViewHelperIni();
    ini.DeleteKey(GridSection(), QStringLiteral("GroupsOrder"));
    ini.UpdateFile();
}

void TTreeViewHelper::InitSorting()
{
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = WindowSection();
    // Both values are read before the model is changed, since the default direction is the model's
    // present one. Column -1 is the default when nothing is stored; direction 1 means descending
    // and any other number ascending.
    const int column = ini.ReadInteger(section, QStringLiteral("treeorgsortcolumn"), -1);
    const int direction = ini.ReadInteger(section, QStringLiteral("treeorgsortdirection"),
                                          FModel->SortDirection() == Qt::AscendingOrder ? 0 : 1);
    FModel->SetSort(-1, FModel->SortDirection());
    FModel->SetSort(column, direction == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TTreeViewHelper::SaveSorting()
{
    // Uses the same section, keys and 0/1 coding as InitSorting; change them together.
    TzvIniFile &ini = TreeViewHelperIni();
    const QString section = WindowSection();
    ini.WriteInteger(section, QStringLiteral("treeorgsortcolumn"), FModel->SortColumn());
    ini.WriteInteger(section, QStringLiteral("treeorgsortdirection"), FModel->SortDirection() == Qt::AscendingOrder ? 0 : 1);
    ini.UpdateFile();
}

// ---------------------------------------------------------------- group order dialog

void TTreeViewHelper::SetEditGroupsOrderDialog(std::function<bool(TTreeViewHelper *)> dialog)
{
    // One dialog serves the whole process: a new one replaces the last, and an empty function
    // removes it.
    GroupsDialog() = std::move(dialog);
}

// Changes nothing; it tells whether a dialog is set.
bool TTreeViewHelper::SetEditGroupsOrderDialogInstalled() { return bool(GroupsDialog()); }

void TTreeViewHelper::EditGroupsOrder()
{
    // Calling an empty std::function would throw, so without a dialog the request does nothing.
    // The dialog's result is ignored.
    if (GroupsDialog())
        GroupsDialog()(this);
}
