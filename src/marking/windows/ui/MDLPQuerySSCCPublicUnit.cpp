/*
 * Shows the public hierarchy of one SSCC in two grids, the packages it lies in above and its
 * contents below. A refresh checks the text, stores it in Asked, detaches both grids, refills Up
 * and Down with one request and attaches whichever table is open. The two row look-ups at the top
 * are free functions that take the form and its data as arguments, so another look-up form can
 * bind its own menus to them. They let the user walk from a row to the next SSCC or SGTIN under
 * the same organisation.
 */
#include "MDLPQuerySSCCPublicUnit.h"

#include "DataSource.h"
#include "MDLPLookups.h"
#include "MDLPQuerySGTINPublicUnit.h"
#include "MDLPQuerySSCCUnit.h"
#include "MDLPRegisters.h"
#include "MarksListForm.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

// On a visible form this returns silently unless the grid, or a widget inside it, has the focus;
// on a hidden form the focus is not required. Ours selects our own register, otherwise the public
// one is asked.
void MDLPLookupSSCCOfRow(TMDLPLookupForm *Form, TzvDBGrid *Grid, DataSet &Data, bool Ours)
{
    if (!Grid->hasFocus() && !Grid->isAncestorOf(QApplication::focusWidget()) && Form->isVisible())
        return;
    if (!Data.Active() || Data.IsEmpty())
        return;
    const QString sscc = MarksCell(Data, QStringLiteral("sscc"));
    if (sscc.isEmpty())
        CreateHintW(QStringLiteral("SSCC не указан в выбранной позиции"));
    else if (Ours)
        ShowMDLPQuerySSCCForm(sscc, Form->OrgID());
    else
        ShowMDLPQuerySSCCPublicForm(sscc, Form->OrgID());
}

// Works on the current row of Data without looking at the focus, so it needs no grid argument.
void MDLPLookupSGTINOfRow(TMDLPLookupForm *Form, DataSet &Data)
{
    if (!Data.Active() || Data.IsEmpty())
        return;
    const QString sgtin = MarksCell(Data, QStringLiteral("sgtin"));
    if (sgtin.isEmpty())
        CreateHintW(QStringLiteral("SGTIN не указан в выбранной позиции"));
    else
        ShowMDLPQuerySGTINPublicForm(sgtin, Form->OrgID());
}

namespace {
// Builds a caption with a grid under it. The grid is returned through the reference parameter, so
// the form's member is already set when the panel goes into the splitter; the menus below rely on
// that.
QWidget *lkPanel(const QString &caption, TzvDBGrid *&grid, const std::function<TzvDBGrid *(QWidget *)> &make)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(caption, w));
    l->addWidget(grid = make(w), 1);
    return w;
}
} // namespace

TMDLPQuerySSCCPublicForm::TMDLPQuerySSCCPublicForm(QWidget *parent)
    : TMDLPLookupForm(QStringLiteral("Поиск SSCC в МДЛП  по общедоступному реестру"), QStringLiteral("-введите SSCC"),
                      QStringLiteral("-наша организация"), parent)
{
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("splitter"));
    Splitter->addWidget(lkPanel(QStringLiteral("Куда вложен данный SSCC:"), GridUp,
                                [this](QWidget *p) { return AddGrid(p, "GridUp", Up, FUpDS); }));
    Splitter->addWidget(lkPanel(QStringLiteral("Состав запрашиваемого SSCC:"), GridDown,
                                [this](QWidget *p) { return AddGrid(p, "GridDown", Down, FDownDS); }));
    FLayout->addWidget(Splitter, 1);
    // The sizes are restored only after both panels have been added, because a splitter has
    // nothing to size before that.
    MarkingRestoreSplitter(this, Splitter, 300);
    auto *up = new QMenu(GridUp);
    NUpSSCC = AddItem(up, "NUpSSCC", QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"));
    GridUp->SetPopupMenu(up);
    auto *down = new QMenu(GridDown);
    NDownSSCC = AddItem(down, "NDownSSCC", QStringLiteral("Поиск SSCC в МДЛП по общедоступному реестру"));
    NDownSGTIN = AddItem(down, "NDownSGTIN", QStringLiteral("Поиск SGTIN в МДЛП по общедоступному реестру"));
    GridDown->SetPopupMenu(down);
    connect(NUpSSCC, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridUp, Up, false); });
    connect(NDownSSCC, &QAction::triggered, this, [this] { MDLPLookupSSCCOfRow(this, GridDown, Down, false); });
    connect(NDownSGTIN, &QAction::triggered, this, [this] { MDLPLookupSGTINOfRow(this, Down); });
    // Draws the asked SSCC in bold within its chain of packages. Asked is empty before the first
    // query, and the test for that keeps rows with an empty SSCC from matching it.
    GridUp->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (Up.Active() && !Up.IsEmpty() && !Asked.isEmpty() && MarksCell(Up, QStringLiteral("sscc")) == Asked)
            font.Font.setBold(true);
    };
}

TMDLPQuerySSCCPublicForm::~TMDLPQuerySSCCPublicForm()
{
    // The tables are destroyed before the child grids are, so both handlers and both data source
    // links are cut first.
    Up.AfterScroll = nullptr;
    Down.AfterScroll = nullptr;
    FUpDS->SetDataSet(nullptr);
    FDownDS->SetDataSet(nullptr);
}

void TMDLPQuerySSCCPublicForm::closeEvent(QCloseEvent *event)
{
    MarkingStoreSplitter(this, Splitter);
    QWidget::closeEvent(event);
}

void TMDLPQuerySSCCPublicForm::ActionRefreshExecute()
{
    const QString warning = MDLPCheckSSCCInput(EditCode->text(), false);
    if (!warning.isEmpty()) {
        CreateHintW(warning);
        return;
    }
    // Stored without surrounding spaces, because the same string is sent in the request and later
    // compared with the cells of GridUp.
    Asked = EditCode->text().trimmed();
    FUpDS->SetDataSet(nullptr);
    FDownDS->SetDataSet(nullptr);
    try {
        TMyWait wait(QStringLiteral("Идет запрос данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        Up.Close();
        Down.Close();
        MDLPGetSSCCDownPublic(Asked, &Up, &Down, &wait, OrgID());
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при поиске по SSCC в МДЛП"));
    }
    // Each table is attached on its own: if only one of them is open after a stop or an error,
    // that one is still shown.
    FUpDS->SetDataSet(Up.Active() ? &Up : nullptr);
    FDownDS->SetDataSet(Down.Active() ? &Down : nullptr);
    if (isVisible() && Down.Active())
        GridDown->setFocus();
}

void ShowMDLPQuerySSCCPublicForm(const QString &SSCC, qint64 IdOrg)
{
    ShowMDLPLookupForm(QStringLiteral("TMDLPQuerySSCCPublicForm"), SSCC, IdOrg);
}
