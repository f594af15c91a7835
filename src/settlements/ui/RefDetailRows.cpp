/*
 * Rebuilds the layout of a reference form around a splitter and lets keyboard focus decide which
 * of the two grids its edit actions serve. The row operations hand the master ID and the row ID to
 * the form's shared element, run its dialog or deletion, and then reload. The lower grid reads the
 * form's own detail source, so this class holds no row data itself.
 */
#include "RefDetailRows.h"

#include "AppIniFile.h"
#include "CustomIniFile.h"
#include "DataSet.h"
#include "RefListDataSet.h"
#include "p2RefUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

// Needs a form whose layout is a box layout already holding the grid.
TRefDetailRows::TRefDetailRows(Tp2RefForm *Form, const QString &SplitterKey, const QString &Caption, int DefaultHeight, QWidget *Above)
    : QObject(Form), FForm(Form), FSection(QString::fromLatin1(Form->metaObject()->className())), FKey(SplitterKey)
{
    auto *root = qobject_cast<QBoxLayout *>(Form->layout());
    // The position is taken before the grid moves into the upper part, so the splitter can take
    // its place.
    const int at = root->indexOf(Form->Grid);
    Splitter = new QSplitter(Qt::Vertical, Form);
    Splitter->setObjectName(SplitterKey);
    auto *top = new QWidget(Splitter);
    auto *v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    if (Above)
        v->addWidget(Above);
    v->addWidget(Form->Grid, 1);
    QWidget *bottom = nullptr;
    if (Caption.isEmpty()) {
        GridDetail = new TzvDBGrid(Splitter);
        bottom = GridDetail;
    } else {
        PanelDetail = new QWidget(Splitter);
        PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
        auto *p = new QVBoxLayout(PanelDetail);
        p->setContentsMargins(0, 0, 0, 0);
        LabelDetail = new QLabel(Caption, PanelDetail);
        LabelDetail->setObjectName(QStringLiteral("LabelDetail"));
        p->addWidget(LabelDetail);
        GridDetail = new TzvDBGrid(PanelDetail);
        p->addWidget(GridDetail, 1);
        bottom = PanelDetail;
    }
    GridDetail->setObjectName(QStringLiteral("GridDetail"));
    GridDetail->SetReadOnly(true);
    GridDetail->SetDataSource(Form->dsDetail);
    Splitter->addWidget(top);
    Splitter->addWidget(bottom);
    Splitter->setStretchFactor(0, 1);
    root->insertWidget(at, Splitter, 1);

    // The form's own handlers are removed first; otherwise one click would run both the old
    // handler and the new one.
    for (QAction *a : {Form->ActionAdd, Form->ActionUpdate, Form->ActionDelete})
        disconnect(a, &QAction::triggered, Form, nullptr);
    connect(Form->ActionAdd, &QAction::triggered, Form, [this] { Focused() ? Add() : FForm->ActionAddExecute(); });
    connect(Form->ActionUpdate, &QAction::triggered, Form, [this] { Focused() ? Update() : FForm->ActionUpdateExecute(); });
    connect(Form->ActionDelete, &QAction::triggered, Form, [this] { Focused() ? Delete() : FForm->ActionDeleteExecute(); });

    const int h = GetAppIniFile()->ReadInteger(FSection, FKey, DefaultHeight);
    // A stored height of 5 becomes 20, so the lower part does not start out too thin to use.
    Splitter->setSizes({400, std::max(20, h)});
}

// A collapsed lower part has height 0 and is not written, so the last usable height stays stored.
TRefDetailRows::~TRefDetailRows()
{
    if (Splitter && Splitter->sizes().value(1) > 0)
        GetAppIniFile()->WriteInteger(FSection, FKey, Splitter->sizes().value(1));
}

// Does nothing if the rows are already open or the detail query has no text. Without a master ID
// the macro becomes 0.
void TRefDetailRows::OpenRows()
{
    TRefListDataSet *t = FForm->TableDetail;
    if (t->Active() || t->ListQuery().SelectText().isEmpty())
        return;
    const Field *id = FForm->Table->FindField(QStringLiteral("ID"));
    t->ListQuery().SetMacro(QStringLiteral("id_master"), QString::number(id && !id->IsNull() ? id->AsLargeInt() : 0));
    t->Open();
}

// The second test covers focus inside a child of the grid, not just on the grid itself.
bool TRefDetailRows::Focused() const { return GridDetail->hasFocus() || GridDetail->isAncestorOf(QApplication::focusWidget()); }

bool TRefDetailRows::hasRecord() const { return FForm->Table->Active() && !FForm->Table->IsEmpty(); }

QString TRefDetailRows::CurrentID() const
{
    TRefListDataSet *t = FForm->TableDetail;
    return t->Active() && !t->IsEmpty() ? t->FieldByName(QStringLiteral("ID"))->AsString() : QString();
}

bool TRefDetailRows::Find(const QString &ID) { return FForm->TableDetail->Active() && FForm->TableDetail->LocateID(ID.toLongLong()); }

// Reloads the rows through the form's scroll handler, then puts the cursor back by ID.
void TRefDetailRows::reloadRows(const QString &ID)
{
    FForm->TableAfterScroll();
    Find(ID);
}

void TRefDetailRows::Add()
{
    if (!hasRecord())
        return;
    TzvRefElement *e = FForm->Element();
    e->SetID(FForm->Table->FieldByName(QStringLiteral("ID"))->AsString());
    // The row ID and values are emptied because the element is shared and may still hold an
    // earlier row.
    e->SetIDDetail(QString());
    e->ClearValuesDetail();
    // The ID is read after the dialog, when the element can hold that of the new row.
    if (e->InsertDialogdetail())
        reloadRows(e->IDDetail());
}

void TRefDetailRows::Update()
{
    if (!hasRecord())
        return;
    if (CurrentID().isEmpty())
        return Add();
    TzvRefElement *e = FForm->Element();
    e->SetID(FForm->Table->FieldByName(QStringLiteral("ID"))->AsString());
    const QString id = CurrentID();
    e->SetIDDetail(id);
    if (e->UpdateDialogDetail())
        reloadRows(id);
}

void TRefDetailRows::Delete()
{
    if (!hasRecord() || CurrentID().isEmpty())
        return;
    TzvRefElement *e = FForm->Element();
    e->SetID(FForm->Table->FieldByName(QStringLiteral("ID"))->AsString());
    e->DeleteDetail(CurrentID());
    // Refreshes the whole list, unlike Add and Update, which reload only the rows.
    FForm->ActionRefreshExecute();
}

void TRefDetailRows::Refresh() { FForm->ActionRefreshExecute(); }
