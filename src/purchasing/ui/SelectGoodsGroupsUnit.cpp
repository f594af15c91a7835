/*
 * Lets the user tick goods groups in a tree and returns the ticked IDs. The constructor builds the
 * tree once, and each call of SelectGoodsGroups resets the ticks, runs the dialog modally and
 * reads the ticks back. The text overload only converts its string to a vector and back around the
 * vector overload.
 */
#include "SelectGoodsGroupsUnit.h"

#include "CheckTreeView.h"
#include "GetBranchUnit.h"
#include "Exceptions.h"
#include "PreqGetGoods.h"
#include "TreeViewHelperRef.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelectGoodsGroupsForm::TSelectGoodsGroupsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectGoodsGroupsForm"));
    setWindowTitle(QStringLiteral("Выбор товарных групп:"));
    auto *layout = new QVBoxLayout(this);
    PanelCaption = new QWidget(this);
    PanelCaption->setObjectName(QStringLiteral("PanelCaption"));
    auto *captionLayout = new QVBoxLayout(PanelCaption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    LabCaption = new QLabel(PanelCaption);
    LabCaption->setObjectName(QStringLiteral("LabCaption"));
    LabCaption->setWordWrap(true);
    captionLayout->addWidget(LabCaption);
    layout->addWidget(PanelCaption);
    PanelCaption->hide();
    TreeGroups = new CheckTreeView(this);
    TreeGroups->setObjectName(QStringLiteral("TreeGroups"));
    layout->addWidget(TreeGroups, 1);
    AddOkCancelButtons(this, layout, QStringLiteral("Принять"));
    BtnOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    BtnCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    resize(420, 480);
    // A failure to fill the tree is reported as a hint and the dialog is still constructed. If
    // creating the helper itself throws, TreeGroupsHelper stays null, which is why later uses test
    // it.
    try {
        TreeGroupsHelper = new TTreeViewHelperGoodsGroups(TreeGroups);
        TreeGroupsHelper->GenerateList();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при создании формы"));
    }
    new TzvFormSaver(this);
}

bool TSelectGoodsGroupsForm::SelectGoodsGroups(std::vector<qint64> &ids, const QString &caption)
{
    LabCaption->setText(caption);
    PanelCaption->setVisible(!caption.isEmpty());
    if (TreeGroupsHelper) {
        // The form can be asked more than once, so ticks left from an earlier call are removed
        // before the given IDs are ticked.
        TreeGroupsHelper->SetCheckedAll(mctUncheck);
        for (qint64 id : ids)
            TreeGroupsHelper->SetChecked(id, csCheckedNormal);
    }
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only after acceptance; until here the caller's vector is untouched.
    ids.clear();
    if (TreeGroupsHelper)
        for (qint64 id : TreeGroupsHelper->GetCheckedIDsArr())
            ids.push_back(id);
    return true;
}

bool TSelectGoodsGroupsForm::SelectGoodsGroups(QString &ids)
{
    // Works on a local list, so a cancelled dialog leaves the caller's text exactly as it was,
    // separators included.
    std::vector<qint64> list = SplitGoodsGroupsText(ids);
    if (!SelectGoodsGroups(list, QString()))
        return false;
    ids = JoinGoodsGroupsText(list);
    return true;
}
