/*
 * Shows notifications with marks for read and closed, coloured by kind and filtered by two
 * selectors. The constructor builds the controls, restores the selectors and opens the list. The
 * filters reach the query through ReopenList, which refreshing and selector changes both use, and
 * each opening runs afterOpen to prepare the mark columns. Marks are written through FElement,
 * then the current row is read again. FCreated guards the order: until it is set, ReopenList does
 * nothing and the destructor saves no filters.
 */
#include "p2RefNotifiesUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "RefListColumns.h"
#include "RefListDataSet.h"
#include "WinColors.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvCursorUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kLayoutName = QStringLiteral("NOTIFY_LOGS");
const QString kFilterKey = QStringLiteral("filter");
const QString kFilterTypeKey = QStringLiteral("filterType");
constexpr int kDefaultStatus = 2; // "Непрочитанные сообщения"
const QString kRead = QStringLiteral("REGDT_READ");
const QString kClose = QStringLiteral("REGDT_CLOSE");
// The bytes run blue, green, red: 0xD5FFFF is full red and green with a little less blue, hence
// yellow.
constexpr TColor kErrorBackground = 0xE2DFFF;   // light pink
constexpr TColor kWarningBackground = 0xD5FFFF; // light yellow

// A mark cell: a sunken box, with a tick when the mark is set (the cell's edit text).
class MarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole cell without the base class, so the field's own text does not appear beside
    // the box.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const QRect box = NotifyCheckRect(option.rect);
        p->fillRect(box, option.palette.base());
        // Dark top and left edges with light bottom and right ones make the box look sunken.
        p->setPen(option.palette.color(QPalette::Dark));
        p->drawLine(box.topLeft(), box.topRight());
        p->drawLine(box.topLeft(), box.bottomLeft());
        p->setPen(option.palette.color(QPalette::Light));
        p->drawLine(box.bottomLeft(), box.bottomRight());
        p->drawLine(box.topRight(), box.bottomRight());
        if (!index.data(Qt::EditRole).toString().isEmpty()) {
            p->setPen(QPen(option.palette.color(QPalette::Text), 2));
            // The tick keeps 2 pixels off the edges. In a box covering 0 to 12 both ways, it runs
            // from (2, 6) down to (5, 10) and up to (10, 2).
            const QRect in = box.adjusted(2, 2, -2, -2);
            p->drawLine(QPoint(in.left(), in.center().y()), QPoint(in.center().x() - 1, in.bottom()));
            p->drawLine(QPoint(in.center().x() - 1, in.bottom()), in.topRight());
        }
    }
};

// Adding the action to the owner lets its shortcut work in the window even when no menu or toolbar
// holds it. An empty key means no shortcut.
QAction *newAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &key = {})
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    owner->addAction(a);
    return a;
}

QComboBox *newSelector(QWidget *parent, const char *name, const QStringList &items, const QString &hint)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setToolTip(hint);
    return c;
}

} // namespace

// A widget as owner becomes the parent. An owner that is a TzvRefElement turns on the dialog mode,
// where the window is not deleted on closing, gets no form saver and keeps its grid layout under a
// separate name.
Tp2RefNotifiesForm::Tp2RefNotifiesForm(QObject *aOwner)
    : QWidget(qobject_cast<QWidget *>(aOwner)), FDialog(qobject_cast<TzvRefElement *>(aOwner) != nullptr)
{
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Уведомления:"));
    if (!FDialog)
        setAttribute(Qt::WA_DeleteOnClose);
    FElement = new tp2RefElementNotifies(this);
    // The clock for the marks: both marking handlers take their time from here.
    Now = [] { return dt::Now(); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(2, 0, 2, 0);
    auto *bar = new QToolBar(top);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ActionRefresh = newAction(this, "ActionRefresh", QStringLiteral("Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionFetchALL = newAction(this, "ActionFetchALL", QStringLiteral("Добрать все записи"), QKeySequence(Qt::ALT | Qt::Key_F));
    bar->addAction(ActionRefresh);
    bar->addAction(ActionFetchALL);
    tl->addWidget(bar);
    tl->addWidget(new QLabel(QStringLiteral("Состояние:"), top));
    EditFilterStatus = newSelector(top, "EditFilterStatus", NotifyStatusItems(),
                                   QStringLiteral("Фильтрация списка уведомлений\r\nпо состоянию прочтения и обработки"));
    tl->addWidget(EditFilterStatus);
    tl->addWidget(new QLabel(QStringLiteral("Тип:"), top));
    EditFilterType = newSelector(top, "EditFilterType", NotifyTypeItems(), QStringLiteral("Фильтрация по типу сообщений"));
    tl->addWidget(EditFilterType);
    tl->addStretch();
    DBStatusLabel = new QLabel(top);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel1"));
    tl->addWidget(DBStatusLabel);
    root->addWidget(top);

    Table = new TRefListDataSet(this);
    Table->setObjectName(QStringLiteral("Table"));
    DS = new ::DataSource(this, Table);
    DS->setObjectName(QStringLiteral("DS"));
    // The handlers must be in place before the first ReopenList below, or the first opening would
    // leave the mark columns without their check boxes.
    Table->AfterOpen = [this](DataSet &) { afterOpen(); };
    Table->AfterScroll = [this](DataSet &) { updateStatus(); };
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->SetDataSource(DS);
    SetRefListColumns(Grid, {
                                {"regdt_read", "Прочитано"},
                                {"regdt_close", "Закрыто"},
                                {"MSG", "Сообщение"},
                                {"regdt_create", "Дата и вр. создания"},
                                {"sender", "Отправитель"},
                                {"subject", "Тема"},
                                {"ID", "Код"},
                            });
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &AFont, TColor &Background, bool Highlight) {
        // Highlighted cells keep their selection colours.
        if (Highlight || !Table->Active() || Table->IsEmpty())
            return;
        const Field *kind = Table->FindField(QStringLiteral("NOTIFY_LOG_TYPE"));
        // A missing or NULL kind becomes -1, meant to match neither kind below, so the row keeps
        // its normal look.
        const int k = kind && !kind->IsNull() ? kind->AsInteger() : -1;
        if (k == atError) {
            Background = kErrorBackground;
            AFont.Color = clMaroon;
            AFont.Font.setBold(true);
        } else if (k == atALERT) {
            Background = kWarningBackground;
            AFont.Color = clOlive;
            AFont.Font.setBold(true);
        }
    };
    root->addWidget(Grid, 1);

    PopupMenu = new QMenu(Grid);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    NToggleMark = newAction(this, "NToggleMark", QStringLiteral("Пометить/снять пометку"));
    NMarkAllRead = newAction(this, "NMarkAllRead", QStringLiteral("Пометить все как прочитанные"));
    NMarkAllClosed = newAction(this, "NMarkAllClosed", QStringLiteral("Пометить все как закрытые"));
    PopupMenu->addAction(NToggleMark);
    PopupMenu->setDefaultAction(NToggleMark);
    PopupMenu->addAction(NMarkAllRead);
    PopupMenu->addAction(NMarkAllClosed);
    Grid->SetPopupMenu(PopupMenu);
    Grid->OnDblClick = [this] { ToggleMarkExecute(); };

    connect(ActionRefresh, &QAction::triggered, this, &Tp2RefNotifiesForm::ActionRefreshExecute);
    connect(ActionFetchALL, &QAction::triggered, this, &Tp2RefNotifiesForm::ActionFetchALLExecute);
    connect(NToggleMark, &QAction::triggered, this, &Tp2RefNotifiesForm::ToggleMarkExecute);
    connect(NMarkAllRead, &QAction::triggered, this, [this] { MarkAllExecute(kRead); });
    connect(NMarkAllClosed, &QAction::triggered, this, [this] { MarkAllExecute(kClose); });

    // Creating: layout, select, selectors, the first open.
    try {
        if (!FDialog)
            new TzvFormSaver(this);
        // The layout name has to be chosen before Loaded, so that the dialog and the ordinary
        // window each work with their own layout.
        Grid->Saver()->SetThVariant(FDialog ? kLayoutName + QStringLiteral(".dialog") : kLayoutName);
        Grid->Saver()->SetEnabled(true);
        Grid->Loaded();
        Table->ListQuery().SetSelectText(NotifyListSelect(*FElement));
        const QString section = settingsSection();
        // A saved index outside the list is pulled to its nearest end, so -5 becomes 0. The clamp
        // requires at least one item in the selector.
        EditFilterStatus->setCurrentIndex(std::clamp(GetAppIniFile()->ReadInteger(section, kFilterKey, kDefaultStatus), 0, EditFilterStatus->count() - 1));
        EditFilterType->setCurrentIndex(std::clamp(GetAppIniFile()->ReadInteger(section, kFilterTypeKey, 0), 0, EditFilterType->count() - 1));
        // Must come before ReopenList, which returns at once while this is false. If that first
        // opening fails, the flag is already set and a later refresh can try again.
        FCreated = true;
        ReopenList();
        Grid->setFocus();
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
    // Connected only after the saved indexes are restored; otherwise setting each selector could
    // open the list before both filters are ready.
    connect(EditFilterStatus, &QComboBox::currentIndexChanged, this, &Tp2RefNotifiesForm::ReopenList);
    connect(EditFilterType, &QComboBox::currentIndexChanged, this, &Tp2RefNotifiesForm::ReopenList);
}

Tp2RefNotifiesForm::~Tp2RefNotifiesForm()
{
    // When set-up stopped before the selectors were restored, the saved filters are left as they
    // were and not overwritten.
    if (FCreated) {
        try {
            GetAppIniFile()->WriteInteger(settingsSection(), kFilterKey, EditFilterStatus->currentIndex());
            GetAppIniFile()->WriteInteger(settingsSection(), kFilterTypeKey, EditFilterType->currentIndex());
        } catch (const Exception &) {
            // the window goes all the same
        }
    }
    // The grid is detached first, so that it does not follow the table through its closing.
    Grid->SetDataSource(nullptr);
    Table->Close();
}

QString Tp2RefNotifiesForm::settingsSection() const { return QString::fromLatin1(metaObject()->className()); }

void Tp2RefNotifiesForm::ReopenList()
{
    if (!FCreated)
        return;
    Table->CommitRead();
    Table->Close();
    // Filters are put in while the table is closed and take effect with the Open that follows.
    ApplyNotifyFilters(*Table, EditFilterStatus->currentIndex(), EditFilterType->currentIndex());
    Table->Open();
    // The first step of rows at once; more as the grid scrolls or "Добрать все записи".
    Table->FetchStep();
    // Fetching may move the cursor, so the list is put back on its first row.
    Table->First();
}

void Tp2RefNotifiesForm::afterOpen()
{
    // Gives the message's full string for both display and editing.
    if (Field *msg = Table->FindField(QStringLiteral("MSG")))
        msg->OnGetText = [](const Field &x, bool) { return x.AsString(); };
    // The mark columns draw check boxes, wherever the restored layout put them.
    auto *marks = Grid->findChild<QStyledItemDelegate *>(QStringLiteral("MarkDelegate"), Qt::FindDirectChildrenOnly);
    // afterOpen runs on every opening, so the delegate is looked up by name and reused; otherwise
    // each refresh would leave one more child on the grid.
    if (!marks) {
        marks = new MarkDelegate(Grid);
        marks->setObjectName(QStringLiteral("MarkDelegate"));
    }
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        const QString column = Grid->Columns()[i]->FieldName();
        // Case is ignored because the columns were declared as regdt_read and regdt_close, in
        // small letters.
        const bool mark = column.compare(kRead, Qt::CaseInsensitive) == 0 || column.compare(kClose, Qt::CaseInsensitive) == 0;
        // Passing nullptr matters too: it takes the check boxes off a position that held a mark
        // column before the columns were moved.
        Grid->setItemDelegateForColumn(i, mark ? marks : nullptr);
    }
    // The display text is always empty, while the edit text carries the value. MarkDelegate reads
    // the edit text: NULL gives an empty box, a stored time gives a tick.
    for (const QString &name : {kRead, kClose})
        if (Field *f = Table->FindField(name))
            f->OnGetText = [](const Field &x, bool Display) { return Display || x.IsNull() ? QString() : x.AsString(); };
    updateStatus();
}

void Tp2RefNotifiesForm::updateStatus()
{
    DBStatusLabel->setText(Table->Active() && !Table->IsEmpty() ? QString::number(Table->RecNo()) : QString());
}

// 0 stands for no current record, whether the table is closed, empty or without a usable ID;
// callers test for it.
qint64 Tp2RefNotifiesForm::currentID() const
{
    if (!Table->Active() || Table->IsEmpty())
        return 0;
    const Field *f = Table->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

void Tp2RefNotifiesForm::refreshCurrentRow()
{
    if (const qint64 id = currentID())
        Table->RefreshRow(id);
}

void Tp2RefNotifiesForm::ActionRefreshExecute()
{
    TWaitCursor wait;
    // Read before ReopenList closes the table, so that the same record can be found again
    // afterwards.
    const qint64 id = currentID();
    ReopenList();
    if (id)
        Table->LocateID(id);
}

void Tp2RefNotifiesForm::ActionFetchALLExecute()
{
    if (Table->Active())
        Table->FetchAll();
}

void Tp2RefNotifiesForm::ToggleMarkExecute()
{
    // The column of the selected cell decides which mark is switched. When ToggleNotifyMark
    // returns false, the row is not read again.
    const Field *column = Grid->SelectedField();
    if (!column || !ToggleNotifyMark(*FElement, currentID(), column->FieldName(), Now()))
        return;
    refreshCurrentRow();
}

void Tp2RefNotifiesForm::MarkAllExecute(const QString &Column)
{
    TWaitCursor wait;
    const qint64 id = currentID();
    {
        // The inner block ends the disabling of the controls before the remembered row is located
        // and refreshed, so the grid can show both steps.
        ControlsDisabler off(Table);
        MarkAllNotifies(*Table, *FElement, Column, Now());
    }
    if (id && Table->LocateID(id))
        refreshCurrentRow();
}

void Tp2RefNotifiesForm::Open()
{
    // Brings the list in line with the element's last operation at the least cost: a changed row
    // is read again, a deleted one is taken out without reopening, an insert does nothing here,
    // and other kinds cause a full refresh.
    switch (FElement->LastOperationKind()) {
    case lokUpdate:
        if (Table->Active())
            refreshCurrentRow();
        break;
    case lokDelete:
        // The deleted record may not be the current one, so it is located by its ID first; if it
        // is not found, no row is removed.
        if (Table->Active() && Table->LocateID(FElement->IDInt()))
            Table->RemoveCurrentRow();
        break;
    case lokInsert:
        break;
    default:
        ActionRefreshExecute();
    }
}

bool Tp2RefNotifiesForm::FindRec(const QString &ID)
{
    // After an insert the search is refused, in keeping with Open, which does not reload the list
    // in that case. Spaces around the ID do not matter: " 15 " looks for 15.
    if (!Table->Active() || ID.trimmed().isEmpty() || FElement->LastOperationKind() == lokInsert)
        return false;
    return Table->LocateID(ID.trimmed().toLongLong());
}
