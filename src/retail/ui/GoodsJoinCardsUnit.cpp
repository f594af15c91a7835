/*
 * Keeps two linked lists, goods on the left and the related goods of the current one on the right,
 * each held in an in-memory data set that is refilled from a fresh read. Scrolling the left list
 * reloads the right one, except while FReading marks that the left list is being filled. FOnJoin
 * remembers which grid last had the focus and decides what both AddFromRefGoods and Delete act on.
 * Changes to the stored links are followed by a new read, through Open for the left list or
 * OpenDetail for the right one.
 */
#include "GoodsJoinCardsUnit.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "GoodsJoinCash.h"
#include "MemDataSet.h"
#include "BookWindowParts.h"
#include "TwoListBookParts.h"
#include "p2RefGoodsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const TRefListColumns GoodsColumns = {
    {"ID_GOODS", "ID товара"},
    {"CODE", "Симв код"},
    {"NAME", "Наименование товара"},
};
const TRefListColumns JoinColumns = {
    {"ID_GOODS_JOIN", "ID"},
    {"CODE", "Код симв."},
    {"NAME", "Наименование товара"},
};

// Gives 0 for a closed or empty set, an unknown field and a null value alike, so callers can treat
// 0 as "no row".
qint64 fieldID(const MemDataSet *t, const char *name)
{
    if (!t->Active() || t->IsEmpty())
        return 0;
    const Field *f = t->FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The list takes the rows of a read that succeeded (a failed read leaves it as it was).
void replaceRows(MemDataSet *to, MemDataSet &from)
{
    // The field definitions must be in place before CreateDataSet builds the set from them. Values
    // are then copied by field name, row by row, which leaves the source at its end.
    to->Close();
    to->GetFieldDefs() = from.GetFieldDefs();
    to->CreateDataSet();
    to->SetLogChanges(false);
    for (from.First(); !from.Eof(); from.Next()) {
        to->Append();
        for (Field *f : from.FieldList())
            to->FieldByName(f->FieldName())->SetValue(f->Value());
        to->Post();
    }
}

} // namespace

TGoodsJoinCardsForm::TGoodsJoinCardsForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *root = nullptr;
    ToolBar = AddTwoListBookFrame(this, "GoodsJoinCardsForm", QStringLiteral("Сопутствующие товары (допродажи)"), &root);
    ActionOpen = AddBookAction(this, ToolBar, "ActionOpen", QStringLiteral("Открыть/обновить"), {QKeySequence(Qt::CTRL | Qt::Key_R)});
    ActionInsert = AddBookAction(this, ToolBar, "ActionInsert", QStringLiteral("Добавить товар"),
                                 {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F6)});
    ActionDelete = AddBookAction(this, ToolBar, "ActionDelete", QStringLiteral("Удалить товар"), {QKeySequence(Qt::Key_Delete)});

    FGoods = std::make_unique<MemDataSet>();
    FJoin = std::make_unique<MemDataSet>();
    Goods = FGoods.get();
    Join = FJoin.get();
    FGoodsDS = new ::DataSource(this, Goods);
    FJoinDS = new ::DataSource(this, Join);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    root->addLayout(body, 1);
    GridGoods = AddTwoListBookGrid(this, "GridGoods", FGoodsDS, GoodsColumns, this, {ActionInsert, ActionDelete});
    body->addWidget(GridGoods, 1);
    PanelRight = new QWidget(this);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto *right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("Сопутствующие товары:"), PanelRight));
    GridJoin = AddTwoListBookGrid(PanelRight, "GridJoin", FJoinDS, JoinColumns, this, {ActionInsert, ActionDelete});
    right->addWidget(GridJoin, 1);
    body->addWidget(PanelRight);

    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionInsert, &QAction::triggered, this, [] { OpenRefGoods(0); });
    connect(ActionDelete, &QAction::triggered, this, [this] { Delete(); });
    // Filling the left list moves its cursor many times; without the flag each move would query
    // the related goods again.
    Goods->AfterScroll = [this](DataSet &) {
        if (!FReading)
            OpenDetail(0);
    };
    resize(900, 480);
    Open(0);
}

TGoodsJoinCardsForm::~TGoodsJoinCardsForm()
{
    // The grids are child widgets, deleted by the QWidget destructor after the data sets owned by
    // this class are gone. They are detached here so that they do not refer to destroyed sets, and
    // the scroll handler is cleared so that no late move calls OpenDetail.
    GridGoods->SetDataSource(nullptr);
    GridJoin->SetDataSource(nullptr);
    Goods->AfterScroll = nullptr;
}

void TGoodsJoinCardsForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    PanelRight->setFixedWidth(width() / 2);
}

bool TGoodsJoinCardsForm::eventFilter(QObject *o, QEvent *e)
{
    // The event is only observed and still goes on to the base class, so the grids handle their
    // focus as usual.
    if (e->type() == QEvent::FocusIn)
        FOnJoin = FocusOnSecondGrid(o, GridGoods, GridJoin, FOnJoin);
    return QWidget::eventFilter(o, e);
}

qint64 TGoodsJoinCardsForm::currentGoods() const { return fieldID(Goods, "ID_GOODS"); }

void TGoodsJoinCardsForm::readGoods(qint64 ID)
{
    TWaitCursor wait;
    FReading = true;
    // Clears the flag on every way out, including an exception from the read. It is declared
    // before the controls are disabled, so by reverse destruction the controls come back while
    // FReading is still set.
    struct Done
    {
        bool &f;
        ~Done() { f = false; }
    } done{FReading};
    ControlsDisabler off(Goods);
    MemDataSet fresh;
    ReadGoodsJoinGoods(&fresh);
    replaceRows(Goods, fresh);
    // Locate itself moves the cursor when it finds the goods; First runs only without an ID, with
    // an empty list or when the goods is no longer there.
    if (ID == 0 || Goods->IsEmpty() || !Goods->Locate(QStringLiteral("ID_GOODS"), Variant(ID)))
        Goods->First();
}

void TGoodsJoinCardsForm::Open(qint64 ID)
{
    try {
        // With 0 the current goods is taken before the rows are replaced, so the position survives
        // the read. With an ID and an open list nothing is read again, which keeps goods that were
        // added in memory only.
        if (ID == 0 || !Goods->Active()) {
            readGoods(ID == 0 ? currentGoods() : ID);
        }
        if (ID != 0 && !Goods->Locate(QStringLiteral("ID_GOODS"), Variant(ID))) {
            // Appending and posting scroll the list, and at that point the new row may not have
            // its ID yet. The flag holds back the detail read until the single OpenDetail call at
            // the end; the catch block clears it if a lookup fails.
            FReading = true;
            Goods->Append();
            Goods->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(ID);
            Goods->FieldByName(QStringLiteral("CODE"))->SetAsString(GoodsJoinGoodsCode(ID));
            Goods->FieldByName(QStringLiteral("NAME"))->SetAsString(GoodsJoinGoodsName(ID));
            Goods->Post();
            FReading = false;
        }
    } catch (const Exception &e) {
        FReading = false;
        CreateHintE(e.message());
    }
    OpenDetail(0);
}

void TGoodsJoinCardsForm::OpenDetail(qint64 ID)
{
    try {
        // The current related goods has to be remembered before the rows are replaced. If the left
        // row has changed and the new list lacks that goods, the cursor goes to the first row.
        if (ID == 0)
            ID = fieldID(Join, "ID_GOODS_JOIN");
        TWaitCursor wait;
        ControlsDisabler off(Join);
        MemDataSet fresh;
        ReadGoodsJoinRelated(&fresh, currentGoods());
        replaceRows(Join, fresh);
        if (ID == 0 || Join->IsEmpty() || !Join->Locate(QStringLiteral("ID_GOODS_JOIN"), Variant(ID)))
            Join->First();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

bool TGoodsJoinCardsForm::IsOpened() { return Goods->Active(); }

void TGoodsJoinCardsForm::ShowForm() { ShowBookWindow(this); }

qint64 TGoodsJoinCardsForm::AddFromRefGoods(qint64 ID)
{
    if (!Goods->Active()) {
        CreateHintW(QStringLiteral("Необходимо открыть данные в справочнике сопутствующих товаров"));
        return 0;
    }
    if (!FOnJoin) {
        // The search runs on a clone, so the visible cursor stays where it is and no detail read
        // is set off.
        MemDataSet c;
        c.CloneCursor(*Goods);
        if (c.Locate(QStringLiteral("ID_GOODS"), Variant(ID))) {
            CreateHintW(QStringLiteral("Данный товар уже существует в списке товаров, на которые ссылаются сопутствующие"));
            return 0;
        }
        Open(ID);
        CreateHint(QStringLiteral("Добавлен товар: ") + QString::number(ID));
        // The result is 0 here even though the goods was added, because nothing has been stored
        // for it yet.
        return 0;
    }
    if (Goods->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица товаров, на которые должен сослаться выбранный, пуста"));
        return 0;
    }
    if (Join->Active()) {
        MemDataSet c;
        c.CloneCursor(*Join);
        if (c.Locate(QStringLiteral("ID_GOODS_JOIN"), Variant(ID))) {
            CreateHintW(QStringLiteral("Данный товар уже существует в списке сопутствующих товаров к выбранному"));
            return 0;
        }
    }
    try {
        // Two different numbers: id is the result of the insert and is returned, while ID is the
        // goods itself and serves to position the right list.
        const qint64 id = InsertGoodsJoin(currentGoods(), ID);
        OpenDetail(ID);
        CreateHint(QStringLiteral("Добавлен сопутствующий товар: ") + QString::number(ID));
        return id;
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return 0;
    }
}

void TGoodsJoinCardsForm::Delete()
{
    if (!Goods->Active() || !Join->Active()) {
        CreateHintW(QStringLiteral("Не открыты данные"));
        return;
    }
    try {
        // Neither helper catches exceptions itself; a failed deletion ends in the handler below,
        // before any success hint.
        if (FOnJoin)
            deleteJoin();
        else
            deleteGoods();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TGoodsJoinCardsForm::deleteGoods()
{
    if (Goods->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (Join->IsEmpty()) {
        CreateHint(QStringLiteral("Удаление не требуется, так как таблица сопутствующих пуста"));
        return;
    }
    // The name is read before the deletion, since Open(0) replaces the rows and the current one
    // may then be another goods.
    const QString name = Goods->FieldByName(QStringLiteral("NAME"))->AsString();
    if (GetConfirm(QStringLiteral("Удалить все сопутствующие к товару ") + quoted(name) + QLatin1Char('?')) != 1)
        return;
    DeleteGoodsJoinOfGoods(currentGoods());
    Open(0);
    CreateHint(QStringLiteral("Все ссылки на товар ") + quoted(name) + QStringLiteral(" удалены"));
}

void TGoodsJoinCardsForm::deleteJoin()
{
    if (Join->IsEmpty()) {
        CreateHint(QStringLiteral("Таблица сопутствующих пуста, удалять нечего."));
        return;
    }
    const QString name = Join->FieldByName(QStringLiteral("NAME"))->AsString();
    if (GetConfirm(QStringLiteral("Удалить данные сопутствующий товар ") + quoted(name) + QLatin1Char('?')) != 1)
        return;
    // The link is deleted by the row's own ID field, not by ID_GOODS_JOIN, which names the related
    // goods and is used only for positioning and the duplicate check.
    DeleteGoodsJoin(fieldID(Join, "ID"));
    OpenDetail(0);
    CreateHint(QStringLiteral("Удален сопутствующий товар"));
}
