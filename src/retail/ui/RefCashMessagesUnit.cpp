/*
 * Shows two linked lists in one window and edits both through modal dialogs. Messages is the
 * master: when its cursor moves, AfterScroll calls refreshdetail, which reads Links for the row
 * that is now current. While Open refills Messages, FReading holds that back, so the conditions
 * are read once at the end. Insert, Edit and Delete branch on FOnLinks, which eventFilter keeps in
 * step with the focus. After a save the ID it returns goes to Open or refreshdetail, so the cursor
 * lands on the edited row. An ID of 0 stands for no row, a new row or no preference.
 */
#include "RefCashMessagesUnit.h"

#include "AppIniFile.h"
#include "CashMessagesBook.h"
#include "DataSource.h"
#include "EditCashMessageLinkUnit.h"
#include "EditCashMessageUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "BookWindowParts.h"
#include "TwoListBookParts.h"
#include "p2RefElementOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const TRefListColumns MessageColumns = {
    {"ID", "Код"},
    {"MSG_TEXT", "Текст уведомления"},
    {"SHOW_ORDER", "Порядок следоваиня"},
    {"DATE_START", "Дата начала действия"},
    {"DATE_END", "Дата окончания действия"},
};
const TRefListColumns LinkColumns = {
    {"NAME", "Наименование"},
    {"TYPE_LINK_NAME", "Тип ссылки"},
    {"CODE_LINK", "Код ссылки"},
};
const char *const SplitterKey = "splitter";
const int DesignRightWidth = 380;

// Answers 0 when the set is closed or empty, lacks the field or holds NULL in it, so callers need
// one test for "nothing current".
qint64 idOf(const MemDataSet *t)
{
    if (!t->Active() || t->IsEmpty())
        return 0;
    const Field *f = t->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

} // namespace

TRefCashMessagesForm::TRefCashMessagesForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *root = nullptr;
    ToolBar = AddTwoListBookFrame(this, "RefCashMessagesForm", QStringLiteral("Уведомления в чеках розницы"), &root);
    ActionOpen = AddBookAction(this, ToolBar, "ActionOpen", QStringLiteral("Открыть/обновить"), {QKeySequence(Qt::CTRL | Qt::Key_R)});
    ActionInsert = AddBookAction(this, ToolBar, "ActionInsert", QStringLiteral("Добавить"),
                                 {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F6)});
    ActionEdit = AddBookAction(this, ToolBar, "ActionEdit", QStringLiteral("Редактировать"), {QKeySequence(Qt::Key_F2)});
    ActionDelete = AddBookAction(this, ToolBar, "ActionDelete", QStringLiteral("Удалить"), {QKeySequence(Qt::Key_Delete)});

    FMessages = std::make_unique<MemDataSet>();
    FLinks = std::make_unique<MemDataSet>();
    Messages = FMessages.get();
    Links = FLinks.get();
    FMessagesDS = new ::DataSource(this, Messages);
    FLinksDS = new ::DataSource(this, Links);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    root->addWidget(Splitter, 1);
    GridMessages = AddTwoListBookGrid(Splitter, "GridMessages", FMessagesDS, MessageColumns, this, {ActionInsert, ActionDelete});
    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto *right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("Условия активации:"), PanelRight));
    GridLinks = AddTwoListBookGrid(PanelRight, "GridLinks", FLinksDS, LinkColumns, this, {ActionInsert, ActionDelete});
    right->addWidget(GridLinks, 1);
    Splitter->setStretchFactor(0, 1);

    for (TzvDBGrid *g : {GridMessages, GridLinks})
        g->OnDblClick = [this] {
            // Goes through the action rather than Edit itself: without the edit right ActionEdit
            // is disabled and a double click does nothing.
            if (ActionEdit->isEnabled())
                ActionEdit->trigger();
        };
    // Errors of reads and saves are shown as error alerts.
    auto guarded = [this](QAction *a, void (TRefCashMessagesForm::*f)()) {
        // Exceptions must not leave a slot for Qt's event loop, so the four methods may throw and
        // are caught here.
        connect(a, &QAction::triggered, this, [this, f] {
            try {
                (this->*f)();
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
        });
    };
    guarded(ActionOpen, &TRefCashMessagesForm::Reopen);
    guarded(ActionInsert, &TRefCashMessagesForm::Insert);
    guarded(ActionEdit, &TRefCashMessagesForm::Edit);
    guarded(ActionDelete, &TRefCashMessagesForm::Delete);
    // Set before the first Open, which moves the cursor itself; FReading keeps those moves from
    // reading conditions for rows only passed through.
    Messages->AfterScroll = [this](DataSet &) {
        if (!FReading)
            refreshdetail(0);
    };

    // ActionOpen is not in the loop below: without the right the book can still be read.
    const bool edit = RefCheckPolicy(cash_messages_rights::Edit);
    for (QAction *a : {ActionInsert, ActionEdit, ActionDelete})
        a->setEnabled(edit);
    const int width = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()),
                                                   QString::fromLatin1(SplitterKey), DesignRightWidth);
    resize(900, 480);
    // 900 is the width given to resize. A stored 380 yields 520 and 380; a stored 850 would leave
    // 50 for the list, which is raised to 100.
    Splitter->setSizes({std::max(100, 900 - width), width});
    // A failed first read does not stop the window from opening; ActionOpen can try again.
    try {
        Open(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

TRefCashMessagesForm::~TRefCashMessagesForm()
{
    // The data sets are members and die before the child widgets, which the QWidget base destroys
    // later. The grids are therefore detached first, and AfterScroll, which captures this, is
    // cleared so that no late cursor move reaches refreshdetail.
    GridMessages->SetDataSource(nullptr);
    GridLinks->SetDataSource(nullptr);
    Messages->AfterScroll = nullptr;
    try {
        GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(SplitterKey),
                                      PanelRight->width());
    } catch (const Exception &) {
        // the window goes all the same
    }
}

bool TRefCashMessagesForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn)
        FOnLinks = FocusOnSecondGrid(o, GridMessages, GridLinks, FOnLinks);
    // The filter only observes: the grid still receives its focus event.
    return QWidget::eventFilter(o, e);
}

qint64 TRefCashMessagesForm::currentMessage() const { return idOf(Messages); }

qint64 TRefCashMessagesForm::currentLink() const { return idOf(Links); }

void TRefCashMessagesForm::Open(qint64 ID)
{
    // Must come before Close, because currentMessage answers 0 for a closed set.
    if (ID == 0)
        ID = currentMessage();
    TWaitCursor wait;
    FReading = true;
    try {
        ControlsDisabler off(Messages);
        Messages->Close();
        ReadCashMessages(Messages);
        // Folds only the displayed text to one line. It is set after each read, on the field of
        // the set just filled.
        if (Field *text = Messages->FindField(QStringLiteral("MSG_TEXT")))
            text->OnGetText = [](const Field &f, bool) { return CashMessageOneLine(f.AsString()); };
        // After a deletion ID is still that of the removed row: Locate fails and the cursor goes
        // to the first one.
        if (ID == 0 || Messages->IsEmpty() || !Messages->Locate(QStringLiteral("ID"), Variant(ID)))
            Messages->First();
    } catch (...) {
        // Without this reset a failed read would leave AfterScroll muted, and later moves in the
        // list would no longer refresh the conditions.
        FReading = false;
        throw;
    }
    FReading = false;
    refreshdetail(0);
}

void TRefCashMessagesForm::refreshdetail(qint64 ID)
{
    TWaitCursor wait;
    ControlsDisabler off(Links);
    Links->Close();
    // The owner is taken from the cursor, not passed in, so Messages must already stand on the
    // wanted row.
    ReadCashMessageLinks(Links, currentMessage());
    if (ID == 0 || Links->IsEmpty() || !Links->Locate(QStringLiteral("ID"), Variant(ID)))
        Links->First();
}

void TRefCashMessagesForm::Insert()
{
    if (FOnLinks)
        editLink(0);
    else
        editMessage(0);
}

void TRefCashMessagesForm::Edit()
{
    // The ID is tested first because editLink and editMessage take 0 as a request for a new row.
    if (FOnLinks) {
        if (const qint64 id = currentLink())
            editLink(id);
    } else if (const qint64 id = currentMessage())
        editMessage(id);
}

void TRefCashMessagesForm::editMessage(qint64 ID)
{
    TEditCashMessageForm dialog(this);
    if (ID != 0)
        dialog.SetMessage(LoadCashMessage(ID));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // ID is 0 for a new notification, so the cursor has to follow the ID that the save answers,
    // not the one passed in.
    Open(SaveCashMessage(ID, dialog.Message()));
}

void TRefCashMessagesForm::editLink(qint64 ID)
{
    // A condition needs an owner, so with no current notification the dialog is not opened.
    const qint64 message = currentMessage();
    if (message == 0)
        return;
    TEditCashMessageLinkForm dialog(this);
    if (ID != 0) {
        const auto [type, code] = LoadCashMessageLink(ID);
        dialog.SetTypeLink(type);
        dialog.SetCodeLink(code);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    refreshdetail(SaveCashMessageLink(ID, message, dialog.TypeLink(), dialog.CodeLink()));
}

void TRefCashMessagesForm::Delete()
{
    if (!FOnLinks) {
        if (!Messages->Active()) {
            CreateHintW(QStringLiteral("Не открыты данные"));
            return;
        }
        if (Messages->IsEmpty()) {
            CreateHintW(QStringLiteral("Таблица пуста"));
            return;
        }
        if (GetConfirm(QStringLiteral("Удалить уведомление?")) != 1)
            return;
        DeleteCashMessage(currentMessage());
        CreateHintI(QStringLiteral("Удалено"));
        // Reads the conditions again too, for the notification that becomes current.
        Open(0);
        return;
    }
    if (!Links->Active() || Links->IsEmpty()) {
        CreateHint(QStringLiteral("Удаление не требуется, так как таблица условий пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить условие к уведомлению?")) != 1)
        return;
    DeleteCashMessageLink(currentLink());
    CreateHintI(QStringLiteral("Удалено"));
    // The notification list stays as it is; only the conditions are read again, with the cursor on
    // the first.
    refreshdetail(0);
}
