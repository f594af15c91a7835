/*
 * Builds the window that the distribution reports share, with a toolbar, a settings page and a
 * data page holding a grid, and loads its table through a background thread. Run locks the
 * controls, empties CDS and hands it to the thread; the completion handler unlocks them, attaches
 * CDS to the grid through DS, calls AfterRun and turns to the data page. DS stays detached while
 * the thread fills CDS. FThread is set while a load is going: Run refuses a second load by it, and
 * the destructor uses it to stop the first.
 */
#include "NaklAssignReportBase.h"

#include "CheckTreeView.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "InterfaceIDUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MyWaitOpening.h"
#include "RepoManager.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid with a silver line along the top of each header row.
class TAssignGrid : public TzvDBGrid
{
public:
    TAssignGrid(QWidget *parent, MemDataSet &Data, const QString &HeaderField)
        : TzvDBGrid(parent), FData(Data), FHeaderField(HeaderField)
    {
    }

protected:
    // Lines are drawn after the base painting so that the cells don't cover them. A row counts as
    // a header when its FHeaderField is null.
    void paintEvent(QPaintEvent *e) override
    {
        TzvDBGrid::paintEvent(e);
        if (!FData.Active() || !model())
            return;
        QPainter p(viewport());
        p.setPen(QColor(192, 192, 192));
        const int first = std::max(rowAt(0), 0), last = rowAt(viewport()->height() - 1);
        // rowAt gives -1 below the last row. With 5 rows in a half-filled viewport, last is -1 and
        // end becomes 4; with no rows end is -1 and the loop is skipped.
        const int end = last < 0 ? FData.DisplayRowCount() - 1 : last;
        for (int r = first; r <= end && r < FData.DisplayRowCount(); ++r) {
            FData.SetDisplayRecord(r);
            const bool header = FData.FieldByName(FHeaderField)->IsNull();
            // Undone after each row, so that reads outside this loop don't stay on the row being
            // painted.
            FData.SetDisplayRecord(-1);
            if (header)
                p.drawLine(0, rowViewportPosition(r), viewport()->width(), rowViewportPosition(r));
        }
    }

private:
    MemDataSet &FData;
    QString FHeaderField;
};

} // namespace

TNaklAssignReportBase::TNaklAssignReportBase(QWidget *parent, const QString &Caption, const QString &HeaderField, bool Outgoing)
    : QWidget(parent), FOutgoing(Outgoing)
{
    // Closing the window destroys it, even during a load, hence the thread handling in the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto act = [this](const QString &text, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        ToolBar->addAction(a);
        return a;
    };
    SpButtonRefresh = act(Outgoing ? QStringLiteral("Открыть/Обновить") : QStringLiteral("Открыть"), "SpButtonRefresh");
    ActionNaklad = act(QStringLiteral("Накладная"), "ActionNaklad");
    SpButtonPrint = act(QStringLiteral("Печать"), "SpButtonPrint");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    PageCommon = new QWidget(PageControl);
    PageCommon->setObjectName(QStringLiteral("TabSheetCommon"));
    PageControl->addTab(PageCommon, QStringLiteral("Общие настройки"));
    PageData = new QWidget(PageControl);
    PageData->setObjectName(QStringLiteral("TabSheetData"));
    PageControl->addTab(PageData, QStringLiteral("Данные"));
    DataLayout = new QVBoxLayout(PageData);
    Grid = new TAssignGrid(PageData, CDS, HeaderField);
    Grid->setObjectName(QStringLiteral("Grid"));
    DataLayout->addWidget(Grid, 1);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    Grid->OnDblClick = [this] { OpenInvoice(); };
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    connect(ActionNaklad, &QAction::triggered, this, &TNaklAssignReportBase::OpenInvoice);
    connect(SpButtonPrint, &QAction::triggered, this, [this] {
        RepoManager->SetDataSet(&CDS);
        RepoManager->Execute(0);
    });
    resize(1100, 600);
}

TNaklAssignReportBase::~TNaklAssignReportBase()
{
    // A load still going stops and ends before the table it fills goes away.
    if (FThread) {
        // Dropped before the wait, so that the completion handler can't work on a window being
        // destroyed.
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
        FThread->wait();
        if (FThread)
            FThread->SetReturnData(nullptr);
    }
    // DS is a child object, which Qt deletes only after the members, CDS among them, are gone; it
    // must let go of the table here.
    DS->SetDataSet(nullptr);
}

// Page must already have a layout, since the new box is added to it; the constructor gives
// PageCommon none.
CheckTreeView *TNaklAssignReportBase::NewTree(QWidget *Page, const char *Name, const QString &Caption)
{
    auto *box = new QWidget(Page);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(Caption, box));
    auto *t = new CheckTreeView(box);
    t->setObjectName(QLatin1String(Name));
    l->addWidget(t, 1);
    Page->layout()->addWidget(box);
    return t;
}

// Takes ownership of Thread at once, so a call refused because a load is going, or one that fails
// during setup, also deletes it.
void TNaklAssignReportBase::Run(TDBThread *Thread, const TAssignQuery &Query, const QString &EndError)
{
    std::unique_ptr<TDBThread> th(Thread);
    if (FThread)
        return;
    try {
        ToolBar->setEnabled(false);
        PageControl->setEnabled(false);
        // Detached before the fields are cleared, so the grid doesn't read a table that is being
        // rebuilt.
        DS->SetDataSet(nullptr);
        CDS.Close();
        CDS.ClearFields();
        Totals = {};
        th->AddSQL(Query.SQL);
        for (const auto &p : Query.Params)
            th->SetParam(p.first, p.second);
        th->IDArr().Add(&Query.IDArr);
        th->SetReturnData(&CDS);
        th->SetWaitForm(new TMyWaitOpening(QStringLiteral("Сбор данных"), this, this, true));
        th->FreeWaitForm = true;
        // Becomes null when the window is destroyed, which the handler checks before touching a
        // member.
        QPointer<TNaklAssignReportBase> self(this);
        th->OnTerminate = [self, EndError](TDBThread *t) {
            if (!self)
                return;
            // Cleared first, so that an early return or exception below doesn't block the next
            // Run.
            self->FThread = nullptr;
            self->ToolBar->setEnabled(true);
            self->PageControl->setEnabled(true);
            try {
                if (!t->ExceptionMessage().isEmpty() || t->Terminated()) {
                    self->CDS.Close();
                    return;
                }
                for (Field *f : self->CDS.FieldList()) {
                    const QString n = f->FieldName().toUpper();
                    // The first match wins: a field named SUMMA_PERCENT would get the money
                    // format. The third section of the format is for zero, shown as a blank.
                    if (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE")))
                        f->DisplayFormat = QStringLiteral(",0.00;; ;");
                    else if (n.contains(QLatin1String("PERCENT")))
                        f->DisplayFormat = QStringLiteral(",0.#;; ;");
                }
                self->DS->SetDataSet(&self->CDS);
                self->CDS.First();
                // Called with the data attached and the first record current, but before the data
                // page is shown.
                self->AfterRun(t);
                self->PageControl->setCurrentWidget(self->PageData);
                self->Grid->setEnabled(true);
            } catch (const Exception &e) {
                CreateHintE(e.message(), EndError);
            }
        };
        FThread = th.get();
        // The pointer must be released here, or leaving Run would delete the running thread.
        th.release()->start();
    } catch (const Exception &e) {
        ToolBar->setEnabled(true);
        PageControl->setEnabled(true);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по распределению товаров накладных"));
    }
}

void TNaklAssignReportBase::OpenInvoice()
{
    const TAssignInvoice inv = AssignInvoiceToOpen(CDS, FOutgoing);
    if (inv.ID == 0) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    QWidget *w = CreateKnownForm(inv.ClassName);
    if (!w)
        return;
    // The two kinds of invoice form take their ID through different interfaces: Open when
    // FOutgoing is false, SetID when it is true.
    if (!FOutgoing) {
        if (auto *o = dynamic_cast<IInterfaceOpen *>(w))
            o->Open(inv.ID, 0);
    } else if (auto *i = dynamic_cast<IInterfaceID *>(w)) {
        i->SetID(inv.ID);
    }
    w->show();
}
