/*
 * Shows a modal checklist of storages and turns the checked rows back into a list of ids. The
 * constructor reads the storages from the database and checks those whose ids it was given, and
 * the pop-up actions change the marks through one shared routine. Each row carries its id in
 * Qt::UserRole, so the visible text plays no part in the result. EditBranchesList runs the whole
 * cycle, and an incoming id that has no row in the list is dropped on accept.
 */
#include "CheckBranchesUnit.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "SearchInListForm.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TCheckBranchesForm::TCheckBranchesForm(const std::vector<qint64> &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckBranchesForm"));
    setWindowTitle(QStringLiteral("Список филиалов:"));
    auto *layout = new QVBoxLayout(this);
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    layout->addWidget(CheckList, 1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    CheckList->setContextMenuPolicy(Qt::ActionsContextMenu);
    ActionCheckAll = new QAction(QStringLiteral("Выделить все"), CheckList);
    connect(ActionCheckAll, &QAction::triggered, this, [this] { setAll(1); });
    ActionUncheckAll = new QAction(QStringLiteral("Отключить все"), CheckList);
    connect(ActionUncheckAll, &QAction::triggered, this, [this] { setAll(0); });
    ActionInvert = new QAction(QStringLiteral("Конвертировать выделение"), CheckList);
    connect(ActionInvert, &QAction::triggered, this, [this] { setAll(2); });
    ActionSearch = new QAction(QStringLiteral("Поиск"), CheckList);
    ActionSearch->setShortcut(QKeySequence(Qt::Key_F3));
    ActionSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionSearch, &QAction::triggered, this, [this] { ShowSearchInListForm(CheckList); });
    CheckList->addActions({ActionCheckAll, ActionUncheckAll, ActionInvert, ActionSearch});

    // Creating the item with CheckList as its parent appends it and gives the list ownership, so
    // the order of the calls is the order of the rows.
    auto add = [&](qint64 id, const QString &text) {
        auto *item = new QListWidgetItem(text, CheckList);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = std::find(current.begin(), current.end(), id) != current.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        add(0, QStringLiteral("Не указывается"));
        // The result is indexed by column first and row second: at(1, r) is the name in row r, and
        // count(2) is the number of rows.
        const Variant rows = DMQueryValues2D(QStringLiteral("select id,name,smallname from orgs where is_storage = 1 order by name"));
        if (rows.isArray())
            for (int r = 0; r < rows.count(2); ++r) {
                QString text = rows.at(1, r).toString();
                const QString small = rows.at(2, r).toString();
                // The short name is added only when it says something new: "Склад 1" with "С1"
                // becomes "Склад 1 (С1)", while an empty or identical short name leaves the text
                // as it is.
                if (!small.isEmpty() && small != text)
                    text += QStringLiteral(" (") + small + QLatin1Char(')');
                add(rows.at(0, r).toInt64(), text);
            }
    } catch (const Exception &e) {
        // A failed query doesn't stop the dialog: the rows added so far stay, and row 0 is added
        // before the query runs.
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы ") + objectName());
    }
    QApplication::restoreOverrideCursor();
    resize(360, 420);
}

void TCheckBranchesForm::setAll(int mode)
{
    for (int i = 0; i < CheckList->count(); ++i) {
        QListWidgetItem *item = CheckList->item(i);
        // Mode 2 inverts each mark, 1 checks and 0 unchecks.
        const bool on = mode == 2 ? item->checkState() != Qt::Checked : mode == 1;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<qint64> TCheckBranchesForm::Checked() const
{
    std::vector<qint64> out;
    for (int i = 0; i < CheckList->count(); ++i)
        if (CheckList->item(i)->checkState() == Qt::Checked)
            out.push_back(CheckList->item(i)->data(Qt::UserRole).toLongLong());
    // An empty selection gives the same result as checking row 0 alone, so callers get at least
    // one id. Row 0 isn't exclusive: checked together with storage 5 it gives {0, 5}.
    if (out.empty())
        out.push_back(0);
    return out;
}

bool EditBranchesList(std::vector<qint64> &list, QWidget *parent)
{
    TCheckBranchesForm f(list, parent);
    if (f.exec() != QDialog::Accepted)
        return false;
    // The caller's list is replaced only here, so a cancelled dialog leaves it untouched.
    list = f.Checked();
    return true;
}
