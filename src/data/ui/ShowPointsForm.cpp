/*
 * Shows the profiler's results in two lists and keeps them in step with row copies held by the
 * form. FillResults has the profiler calculate, stores the rows in FPoints and FGroups and
 * displays them; a header click reorders those copies and redraws from them without going back to
 * the profiler. RegisterShowPointsForm installs the factory that creates and fills the window, so
 * it has to run before results can be opened here. The profiler is held by a guarded pointer and
 * tested before use, because it can go away first.
 */
#include "ShowPointsForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QTreeWidget *makeList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    // Sorting by the widget would compare cell texts, where "10" comes before "9". Header clicks
    // reorder the records instead, and the list shows them in the order given.
    l->setSortingEnabled(false);
    l->setColumnCount(int(columns.size()));
    l->setHeaderLabels(columns);
    // sectionClicked is emitted only for clickable sections, and both sort slots depend on it.
    l->header()->setSectionsClickable(true);
    return l;
}
} // namespace

TShowPointsForm::TShowPointsForm(TzvProfiler *owner) : TForm(nullptr, Qt::Window), FProfiler(owner)
{
    setObjectName(QStringLiteral("ShowPointsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Show Profiler Results"));
    resize(700, 500);
    // The window has no Qt parent, so its end is tied to the profiler's here. deleteLater waits
    // for the event loop, so the form can outlive the profiler for a moment; FProfiler already
    // reads null by then.
    if (owner)
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);

    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    InitButton = new QPushButton(QStringLiteral("Init"), this);
    InitButton->setObjectName(QStringLiteral("InitButton"));
    auto *top = new QHBoxLayout;
    top->addWidget(CloseButton);
    top->addWidget(InitButton);
    top->addStretch();

    ListView1 = makeList(this, "ListView1",
                         {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Group"), QStringLiteral("Time"),
                          QStringLiteral("%"), QStringLiteral("Count"), QStringLiteral("% of count"),
                          QStringLiteral("Time /Count")});
    auto *bottom = new QWidget(this);
    auto *groupsTitle = new QLabel(QStringLiteral("Groups"), bottom);
    LabelSumm = new QLabel(bottom);
    LabelSumm->setObjectName(QStringLiteral("LabelSumm"));
    ListView2 = makeList(bottom, "ListView2",
                         {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Time"), QStringLiteral("%"),
                          QStringLiteral("count"), QStringLiteral("% of count"), QStringLiteral("Time /Count")});
    auto *head = new QHBoxLayout;
    head->addWidget(groupsTitle);
    head->addStretch();
    head->addWidget(LabelSumm);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addLayout(head);
    bl->addWidget(ListView2);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(ListView1);
    splitter->addWidget(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter);

    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Close is also the cancel button
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(InitButton, &QPushButton::clicked, this, &TShowPointsForm::InitPoints);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TShowPointsForm::SortPoints);
    connect(ListView2->header(), &QHeaderView::sectionClicked, this, &TShowPointsForm::SortGroups);
    new TzvFormSaver(this);
}

// Column 0 takes Caption and Texts[i] goes to column i + 1, so Texts[0] lands under "Name". The
// list owns the items, and clear() deletes the previous ones.
void TShowPointsForm::showRows(QTreeWidget *list, const std::vector<TProfilerRow> &rows)
{
    list->clear();
    for (const TProfilerRow &r : rows) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, r.Caption);
        for (int i = 0; i < r.Texts.size(); ++i)
            item->setText(i + 1, r.Texts[i]);
    }
}

void TShowPointsForm::FillResults()
{
    if (!FProfiler)
        return;
    // The calculation comes first: the rows and the total below are read from its results.
    FProfiler->CalcResults();
    FPoints = ProfilerPointRows(*FProfiler);
    FGroups = ProfilerGroupRows(*FProfiler);
    showRows(ListView1, FPoints);
    showRows(ListView2, FGroups);
    LabelSumm->setText(ProfilerTotalText(*FProfiler));
}

// The last argument tells the two layouts apart: the point list has a Group column at index 2 and
// the group list has none, so column 3 is Time here and % there.
void TShowPointsForm::SortPoints(int Column)
{
    PointsSortColumn = Column;
    SortProfilerRows(FPoints, Column, false);
    showRows(ListView1, FPoints);
}

void TShowPointsForm::SortGroups(int Column)
{
    GroupsSortColumn = Column;
    SortProfilerRows(FGroups, Column, true);
    showRows(ListView2, FGroups);
}

void TShowPointsForm::InitPoints()
{
    if (FProfiler)
        FProfiler->Init();
    // The copies are emptied with the widgets; otherwise the next header click would redraw the
    // old rows from them.
    FPoints.clear();
    FGroups.clear();
    ListView1->clear();
    ListView2->clear();
}

void RegisterShowPointsForm()
{
    SetProfilerWindowFactory([](TzvProfiler &profiler, bool Modal) -> QObject * {
        // A guarded pointer, since the form deletes itself on closing: after the modal loop it is
        // null and the caller gets nullptr instead of a dangling address.
        QPointer<TShowPointsForm> form = new TShowPointsForm(&profiler);
        // A modeless window appears before the calculation. A modal one is shown only after its
        // modality is set, because Qt does not apply a change of modality to a visible window.
        if (!Modal)
            form->show();
        form->FillResults();
        if (Modal) {
            QApplication::processEvents();
            // Modal: the window blocks the others until it is closed (it frees itself then).
            form->setWindowModality(Qt::ApplicationModal);
            QEventLoop loop;
            // The loop waits for destruction, not for closing. WA_DeleteOnClose turns the close
            // into a deletion, so without that attribute exec() would not return.
            QObject::connect(form.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
            form->show();
            loop.exec();
        }
        return form.data();
    });
}
