/*
 * Shows the goods of one synonym group in a grid and lets the user add goods to the group or take
 * the current one out. FModel holds the goods and its group; SetThisNN, AddGoods and RemoveCurrent
 * change the model first and then call Reload, which reads the group into Table again. The
 * constructor loads nothing, so the grid stays empty until a goods is set. The window registers
 * itself in a guarded pointer, through which ShowSynonimsBrak reuses it and FollowSynonimsBrak
 * moves it.
 */
#include "SynonimsBrakUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "p2RefElementGoodsUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The guarded pointer turns null when the window is destroyed, so Instance cannot return a
// dangling one.
QPointer<TSynonimsBrakForm> &SynonimsInstance()
{
    static QPointer<TSynonimsBrakForm> form;
    return form;
}

} // namespace

TSynonimsBrakForm::TSynonimsBrakForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SynonimsBrakForm"));
    // Closing destroys the window; the next ShowSynonimsBrak builds a new one, again without a
    // goods.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Синонимы к коду"));
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    FModel = std::make_unique<TSynonimsBrak>(dm->GetDB());
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    ActionAdd = bar->addAction(QStringLiteral("+"));
    ActionAdd->setObjectName(QStringLiteral("ActionAdd"));
    ActionAdd->setToolTip(QStringLiteral("Добавить код в данную группу"));
    ActionAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    ActionDelete = bar->addAction(QStringLiteral("-"));
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionDelete->setToolTip(QStringLiteral("Убрать код из данной группы"));
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    addActions({ActionAdd, ActionDelete});
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    layout->addWidget(Grid, 1);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Наименование"), 300, 0);
    AddGridColumn(Grid, QStringLiteral("PRICE"), QStringLiteral("Цена"), 80, 1);
    AddGridColumn(Grid, QStringLiteral("ID"), QStringLiteral("Код"), 80, 2);
    // The shown goods itself in the colour of codes without a group.
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool highlight) {
        Field *id = Table.Active() && !Table.IsEmpty() ? Table.FindField(QStringLiteral("ID")) : nullptr;
        if (!highlight && id && id->AsLargeInt() == ThisNN())
            font.Color = TColor(GetAppIniFile()->ColorNullcode());
    };
    connect(ActionAdd, &QAction::triggered, this, [this] {
        Tp2RefElementGoods e;
        if (!e.SelectDialog())
            return;
        QList<qint64> ids;
        for (qint64 i = 0; i < e.MultiSelectIDCount(); ++i)
            ids << e.GetMultiSelectID(i).toLongLong();
        // With no multiple selection the picker's single choice is taken; a zero ID counts as no
        // choice.
        if (ids.isEmpty() && e.IDInt() != 0)
            ids << e.IDInt();
        AddGoods(ids);
    });
    connect(ActionDelete, &QAction::triggered, this, &TSynonimsBrakForm::RemoveCurrent);
    SynonimsInstance() = this;
    resize(520, 320);
}

TSynonimsBrakForm::~TSynonimsBrakForm()
{
    // DS is a child object and outlives the member Table, so it has to let go of the table here.
    DS->SetDataSet(nullptr);
    if (SynonimsInstance() == this)
        SynonimsInstance() = nullptr;
}

TSynonimsBrakForm *TSynonimsBrakForm::Instance() { return SynonimsInstance(); }

void TSynonimsBrakForm::Reload()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The grid is detached while Table is closed and refilled. If the query throws, it stays
        // detached, the cursor is restored and the caller gets the exception.
        DS->SetDataSet(nullptr);
        Table.Close();
        // The named parameter becomes a positional one, so the list must match the order of the
        // marks.
        DM()->ReadQuery(&Table, QString::fromLatin1(SynonimsBrakListSQL).replace(QStringLiteral(":id_group"), QStringLiteral("?")),
                        {Variant(FModel->ThisGroup())});
        DS->SetDataSet(&Table);
        setWindowTitle(FModel->Caption());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TSynonimsBrakForm::SetThisNN(qint64 ID)
{
    FModel->SetThisNN(ID);
    Reload();
}

void TSynonimsBrakForm::AddGoods(const QList<qint64> &Goods)
{
    if (Goods.isEmpty())
        return;
    FModel->Add(Goods);
    Reload();
}

void TSynonimsBrakForm::RemoveCurrent()
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    // The ID is read before Reload closes the table.
    FModel->Remove(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    Reload();
}

bool ShowSynonimsBrak()
{
    try {
        TSynonimsBrakForm *f = TSynonimsBrakForm::Instance();
        if (!f)
            f = new TSynonimsBrakForm;
        f->show();
        f->raise();
        return true;
    } catch (const Exception &e) {
        // A missing main module, thrown by the constructor, also ends here as a hint and false.
        CreateHintE(e.message());
        return false;
    }
}

void FollowSynonimsBrak(qint64 ID)
{
    if (TSynonimsBrakForm *f = TSynonimsBrakForm::Instance())
        f->SetThisNN(ID);
}
