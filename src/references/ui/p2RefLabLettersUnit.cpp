/*
 * Extends a reference list with a description pane and two commands over letters. The constructor
 * builds the splitter, adds the allow action and replaces the delete handler; scrolling the table
 * refills the pane. Both commands get their IDs from chosenIDs, then go through overLetters with
 * multiple selection or handle a single letter without it, and refresh the list at the end. The
 * pane's width is read in the constructor and written back in the destructor.
 */
#include "p2RefLabLettersUnit.h"

#include "AppIniFile.h"
#include "Field.h"
#include "RefListColumns.h"
#include "RefListDataSet.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvDBGridSelection.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const int kDescrWidth = 200;
const QString kLettersDeleteWait = QStringLiteral("Идет удаление писем и их содержимых в справочнике забракованных серий");
const QString kLettersAllowWait = QStringLiteral("Идет включение писем..");
} // namespace

tP2RefLabLettersForm::tP2RefLabLettersForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Письма"));
    SetRefListColumns(Grid, {
                                {"date_doc", "Дата"},
                                {"date_reg", "Дата регистр."},
                                {"name", "Номер"},
                                {"organ_type_name", "Орган"},
                                {"ID", "Код"},
                                {"code", "Код письма"},
                            });
    Grid->SetOption(dgMultiSelect, true);
    // The description beside the grid, behind a splitter.
    if (auto *root = qobject_cast<QBoxLayout *>(layout())) {
        // The grid's place must be read before it leaves the layout; afterwards indexOf would give
        // -1 and the splitter would go to position 0.
        const int at = root->indexOf(Grid);
        Splitter1 = new QSplitter(Qt::Horizontal, this);
        Splitter1->setObjectName(QStringLiteral("Splitter1"));
        root->removeWidget(Grid);
        Splitter1->addWidget(Grid);
        DBMemo1 = new QPlainTextEdit(Splitter1);
        DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
        DBMemo1->setReadOnly(true);
        Splitter1->addWidget(DBMemo1);
        root->insertWidget(at < 0 ? 0 : at, Splitter1, 1);
        // A saved width under 30 is raised to 30. setSizes shares out the real width in
        // proportion, so the default 200 against 600 gives the description about a quarter.
        const int w = qMax(30, GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), QStringLiteral("Splitter"), kDescrWidth));
        Splitter1->setSizes({600, w});
    }
    ActionCheckCanUseLetter = new QAction(QStringLiteral("Разрешить выбранные письма к распространению"), this);
    ActionCheckCanUseLetter->setObjectName(QStringLiteral("ActionCheckCanUseLetter"));
    addAction(ActionCheckCanUseLetter);
    connect(ActionCheckCanUseLetter, &QAction::triggered, this, [this] { ActionCheckCanUseLetterExecute(); });
    MainPopup->addSeparator();
    MainPopup->addAction(ActionCheckCanUseLetter);
    // The letters' own delete takes the place of the framework's.
    disconnect(ActionDelete, &QAction::triggered, nullptr, nullptr);
    // Must follow the disconnect above, which drops every receiver of this signal and would drop
    // this one too.
    connect(ActionDelete, &QAction::triggered, this, [this] { LettersDeleteExecute(); });
}

tP2RefLabLettersForm::~tP2RefLabLettersForm()
{
    // Splitter1 stays null when the layout is no box layout, and then there is no width to keep.
    if (Splitter1 && Splitter1->sizes().size() > 1)
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), QStringLiteral("Splitter"), Splitter1->sizes().at(1));
}

void tP2RefLabLettersForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    ShowTrimmed(Table, {QStringLiteral("organ_type_name")});
}

void tP2RefLabLettersForm::TableAfterScroll()
{
    Tp2RefForm::TableAfterScroll();
    // There is no pane before the constructor has built it.
    if (!DBMemo1)
        return;
    // An empty list and a missing or NULL DESCR all clear the pane, so the text of an earlier
    // letter does not stay.
    const Field *d = Table->Active() && !Table->IsEmpty() ? Table->FindField(QStringLiteral("DESCR")) : nullptr;
    DBMemo1->setPlainText(d && !d->IsNull() ? d->AsString() : QString());
}

QStringList tP2RefLabLettersForm::chosenIDs(bool &multi)
{
    QStringList ids;
    multi = Grid->HasOption(dgMultiSelect);
    if (!Table->Active())
        return ids;
    if (multi) {
        // Reading the IDs moves the table from mark to mark, so the current row is remembered and
        // restored. Marks no longer valid are skipped: three marks with one stale give two IDs.
        const Bookmark here = Table->GetBookmark();
        TBookmarkList &marks = Grid->SelectedRows();
        for (int i = 0; i < marks.Count(); ++i)
            if (Table->BookmarkValid(marks.Items(i))) {
                Table->GotoBookmark(marks.Items(i));
                ids << Table->FieldByName(QStringLiteral("ID"))->AsString();
            }
        if (Table->BookmarkValid(here))
            Table->GotoBookmark(here);
    } else if (!Table->IsEmpty() && Grid->hasFocus()) {
        ids << Table->FieldByName(QStringLiteral("ID"))->AsString();
    }
    return ids;
}

void tP2RefLabLettersForm::LettersDeleteExecute()
{
    bool multi = false;
    const QStringList ids = chosenIDs(multi);
    if (ids.isEmpty())
        return;
    tp2RefElementLabLetters e;
    if (multi) {
        if (GetConfirm(QStringLiteral("Удалить письма с их содержимыми (") + QString::number(ids.size()) + QStringLiteral(" писем)?")) != 1)
            return;
        try {
            overLetters(kLettersDeleteWait, ids, [&e](const QString &id) { e.DeleteWithSeries(id); });
        } catch (...) {
            // An error at the third of five letters comes after two finished deletes, so the list
            // is read again before the error goes on to the caller.
            Grid->SelectedRows().Clear();
            ActionRefreshExecute();
            throw;
        }
        Grid->SelectedRows().Clear();
    } else {
        // The question depends on the detail records: with n = 0 the letter is deleted at once.
        const qint64 n = e.CountDetail(ids.first());
        if (n > 0 && GetConfirm(QStringLiteral("Удалить все содержимое этого письма?") + QLatin1Char('\r') + QStringLiteral("Всего ") +
                                QString::number(n) + QStringLiteral(" записей.")) != 1)
            return;
        e.DeleteWithSeries(ids.first());
    }
    ActionRefreshExecute();
}

void tP2RefLabLettersForm::ActionCheckCanUseLetterExecute()
{
    bool multi = false;
    const QStringList ids = chosenIDs(multi);
    if (ids.isEmpty())
        return;
    tp2RefElementLabLetters e;
    if (multi) {
        if (GetConfirm(QStringLiteral("Пометить все выбранные письма с как разрешенные к распространению (") + QString::number(ids.size()) +
                       QStringLiteral(" писем)?")) != 1)
            return;
        overLetters(kLettersAllowWait, ids, [&e](const QString &id) { e.AllowLetter(id); });
    } else {
        e.SetID(ids.first());
        // NULL or 0 in CAN_USE leads to the question, any other value ends quietly. The branch for
        // several letters makes no such test.
        if (!e.IsNull(QStringLiteral("CAN_USE")) && e.AsInteger(QStringLiteral("CAN_USE")) != 0)
            return;
        if (GetConfirm(QStringLiteral("Пометить письмо как разрешенное к распространению?")) != 1)
            return;
        e.AllowLetter(ids.first());
    }
    ActionRefreshExecute();
}

void tP2RefLabLettersForm::overLetters(const QString &WaitText, const QStringList &IDs, const std::function<void(const QString &)> &Each)
{
    // The wait object is local, so it is destroyed after a normal end and after an exception
    // alike. Progress moves once Each has returned, so it counts finished letters.
    TMyWait wait(WaitText, nullptr, this, false, true);
    wait.SetProgressBounds(0, int(IDs.size()));
    wait.ShowProgress();
    for (const QString &id : IDs) {
        Each(id);
        wait.IncProgress();
    }
}
