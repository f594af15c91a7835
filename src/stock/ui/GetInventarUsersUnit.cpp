/*
 * Shows a separate window listing who entered marks for one row, with a count for each user. Open
 * fills the window's own Table and then links it to the grid; an Exception raised on the way
 * becomes an alert.
 */
#include "GetInventarUsersUnit.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "InventoryMarks.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QVBoxLayout>

TGetInventarUsersForm::TGetInventarUsersForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("GetInventarUsersForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Пользователи, которые ввели марки в данной позиции"));
    auto *layout = new QVBoxLayout(this);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    AddGridColumn(Grid, QStringLiteral("NAME"), QStringLiteral("Пользователь"), 200, 0);
    AddGridColumn(Grid, QStringLiteral("CNT"), QStringLiteral("Количество"), 80, 1);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid);
    auto *close = new QAction(QStringLiteral("Закрыть окно"), this);
    close->setObjectName(QStringLiteral("ActionClose"));
    close->setShortcut(Qt::Key_Escape);
    addAction(close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    resize(400, 300);
}

// Table is a member and is destroyed before the base class deletes the child DataSource, so the
// link has to be cut here.
TGetInventarUsersForm::~TGetInventarUsersForm() { FDS->SetDataSet(nullptr); }

void TGetInventarUsersForm::Open(TDM *dm, qint64 rowId)
{
    try {
        // The grid is detached while the rows are replaced. If loading fails it stays detached and
        // show() is not reached.
        FDS->SetDataSet(nullptr);
        TInventoryRowMarks::Users(dm, rowId, Table);
        FDS->SetDataSet(&Table);
        show();
        raise();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
