// Building the nodes of a filter tree from rows: the levels of the chosen groups, sections,
// the items and their totals.
#include "TreeViewHelper.h"

#include "DataSet.h"
#include "Exceptions.h"

#include <QSet>
#include <algorithm>

namespace {
QString VarText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// A value that cannot be converted counts as 0, the same as null, so one bad cell does not stop
// the build.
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
    // Two nulls must compare equal, or the sort would have no consistent order.
    const bool an = a.isNullOrEmpty(), bn = b.isNullOrEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.isNumeric() && b.isNumeric()) {
        // Whole numbers are compared as 64-bit integers because a double cannot tell large
        // neighbours apart above 2^53.
        if (a.isOrdinal() && b.isOrdinal()) {
            const qint64 x = a.toInt64(), y = b.toInt64();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number against a text also lands here and is compared as text, where "10" comes before
    // "9".
    return QString::compare(a.toString(), b.toString());
}
} // namespace

// ---------------------------------------------------------------- the build

void BuildTreeNodes(DataSet &rows, const QList<TGroupRec> &Groups, const QList<int> &GroupsOrder,
                    const TTreeBuildOptions &options, TTreeNode *root)
{
    // Levels in use and their columns.
    struct Level
    {
        // Points into the caller's Groups, which must stay unchanged during the build.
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
        // A missing ID column is tolerated, unlike a missing value column: its groups get ID 0. A
        // group with an empty Name is a section.
        levels.push_back(Level{&rec, f, rec.IDFieldName.isEmpty() ? nullptr : rows.FindField(rec.IDFieldName),
                               rec.Name.isEmpty()});
    }
    // Looks through all groups, not just those in GroupsOrder, so a section that is not chosen
    // still suppresses the null item at the root.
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
    // Stands in for optional columns: an absent one reads as an empty Variant, which the Var
    // functions turn into 0 or an empty text.
    auto val = [](Field *f) { return f ? f->Value() : Variant(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        Row r;
        for (const Level &l : levels) {
            r.Keys.push_back(l.ValueField->Value());
            r.IDs.push_back(val(l.IDField));
        }
        // The name comes after the level values, so Keys[i] still matches levels[i] and items are
        // sorted by name inside their innermost group.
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
    // The grouping loop below compares a row just with the one before it, so equal level values
    // must stand together. Rows equal in every key keep the dataset's order.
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
            n->CheckType = group ? TCheckType::ctNone : TCheckType::ctRadioButton;
            n->CheckState = csUncheckedNormal;
        } else {
            n->CheckType = group ? TCheckType::ctTriStateCheckBox : TCheckType::ctCheckBox;
            n->CheckState = options.DefaultCheckState;
        }
    };
    // The null item has ID 0. In radio mode checkedRadio preselects it, which is asked for at the
    // root but not inside sections, where several null items could otherwise be checked at once.
    auto addNull = [&](TTreeNode *parent, bool checkedRadio) {
        TTreeNode *n = parent->AddChild();
        n->Data.ID = 0;
        n->Data.Name = options.NullName;
        n->Data.Enabled = true;
        if (options.RadioCheck) {
            n->CheckType = TCheckType::ctRadioButton;
            n->CheckState = checkedRadio ? csCheckedNormal : options.DefaultCheckState;
        } else {
            n->CheckType = TCheckType::ctCheckBox;
            n->CheckState = options.DefaultCheckState;
        }
    };

    if (!hasSection && options.UseNull)
        addNull(root, true);

    // Marks a level with no open group. An empty text would not do: it is what a null value gives,
    // and a leading null group would then get no node.
    const QString tab = QStringLiteral("\t");
    std::vector<QString> last(levels.size(), tab);
    std::vector<TTreeNode *> current(levels.size(), nullptr);
    for (const Row &r : data) {
        for (size_t i = 0; i < levels.size(); ++i) {
            // Groups are told apart by text, not by ID: neighbouring rows with the same text share
            // one node, which keeps the first row's ID.
            const QString value = VarText(r.Keys[i]);
            if (value == last[i])
                continue;
            last[i] = value;
            // A new outer group closes the inner ones. With rows (X, 1) and (Y, 1), the change to
            // Y resets the second level, so 1 gets a new node under Y instead of staying under X.
            for (size_t k = i + 1; k < levels.size(); ++k)
                last[k] = tab;
            // Levels run from the outside in, so current[i - 1] is already the group this row
            // belongs to.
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
        // After the loop the last level holds the row's innermost group; with no levels the items
        // hang directly on the root.
        TTreeNode *parent = levels.empty() ? root : current.back();
        TTreeNode *item = parent->AddChild();
        item->Data = r.Data;
        if (options.RadioCheck) {
            item->CheckType = TCheckType::ctRadioButton;
            item->CheckState = csUncheckedNormal;
        } else {
            item->CheckType = TCheckType::ctCheckBox;
            item->CheckState = options.DefaultCheckState;
        }
    }

    // Group totals bottom-up.
    std::function<void(TTreeNode *)> totals = [&](TTreeNode *n) {
        // Children come first, because a group's total is built from the finished totals of its
        // subgroups.
        for (const auto &c : n->Children)
            totals(c.get());
        // Items keep the values of their row, and a node without a parent gets no total.
        if (n->Parent && n->Data.IsGroup) {
            int cnt = 0;
            DateTime dt = 0, dt1 = 0;
            for (const auto &c : n->Children) {
                cnt += c->Data.Cnt;
                // Counts add up while dates take the latest: children with counts 2 and 3 give 5.
                // A missing date is 0 and so never replaces a later one.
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
