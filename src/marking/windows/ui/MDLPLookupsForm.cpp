#include "MDLPLookupsForm.h"

#include "DataSource.h"
#include "KnownForms.h"
#include "MDLPOurOrgsEditHelper.h"
#include "XmlHighlighter.h"
#include "MarksListForm.h"
#include "ToolbarHelperUnit.h"
#include "ViewXMLUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

TMDLPLookupForm::TMDLPLookupForm(const QString &Caption, const QString &InputLabel, const QString &OrgLabel, QWidget *parent)
    : QWidget(parent)
{
    FLayout = MarkingWindowFrame(this, Caption, 1100, 600, ToolBar);
    auto *top = new QWidget(this);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(4, 2, 4, 2);
    EditCode = new QLineEdit(top);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setMinimumWidth(300);
    row->addWidget(EditCode);
    row->addWidget(new QLabel(InputLabel, top));
    ActionRefresh = MarkingToolAction(ToolBar, "ActionRefresh", QStringLiteral("Открыть"), QStringLiteral("Открыть\\обновить информацию"));
    ActionEnter = new QAction(this);
    ActionEnter->setObjectName(QStringLiteral("ActionEnter"));
    connect(EditCode, &QLineEdit::returnPressed, ActionEnter, &QAction::trigger);
    connect(ActionEnter, &QAction::triggered, ActionRefresh, &QAction::trigger);
    connect(ActionRefresh, &QAction::triggered, this, [this] { ActionRefreshExecute(); });
    EditMainOrg = new QComboBox(top);
    EditMainOrg->setObjectName(QStringLiteral("EditMainOrg"));
    row->addWidget(EditMainOrg);
    row->addWidget(new QLabel(OrgLabel, top));
    row->addStretch(1);
    LabelRecNo = new QLabel(top);
    LabelRecNo->setObjectName(QStringLiteral("LabelRecNo"));
    row->addWidget(LabelRecNo);
    FLayout->addWidget(top);
    try {
        new TToolbarHelper(ToolBar, true);
        new TMDLPOurOrgsEditHelper(EditMainOrg, false);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TMDLPLookupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    EditCode->setFocus();
}

qint64 TMDLPLookupForm::OrgID() const
{
    auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false);
    return h ? h->ID() : 0;
}

void TMDLPLookupForm::ChooseOrg(qint64 Id)
{
    if (Id == 0)
        return;
    if (auto *h = TMDLPOurOrgsEditHelper::GetHelper(EditMainOrg, false))
        h->SetID(Id);
}

TzvDBGrid *TMDLPLookupForm::AddGrid(QWidget *Parent, const char *Name, DataSet &Data, DataSource *&Source)
{
    auto *g = new TzvDBGrid(Parent);
    g->setObjectName(QString::fromLatin1(Name));
    g->SetReadOnly(true);
    Source = new DataSource(this);
    Source->SetDataSet(&Data);
    g->SetDataSource(Source);
    g->OnDblClick = [g] { g->ClickDefaultPopup(); };
    Data.AfterScroll = [this](DataSet &d) { ShowRecNo(d); };
    return g;
}

QAction *TMDLPLookupForm::AddItem(QMenu *Menu, const char *Name, const QString &Caption)
{
    QAction *a = Menu->addAction(Caption);
    a->setObjectName(QString::fromLatin1(Name));
    if (!Menu->defaultAction())
        Menu->setDefaultAction(a);
    return a;
}

QPlainTextEdit *TMDLPLookupForm::AddRawText(QWidget *Parent)
{
    auto *t = new QPlainTextEdit(Parent);
    t->setObjectName(QStringLiteral("MemoRaw"));
    t->setReadOnly(true);
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    HighlightXML(t->document());
    return t;
}

void TMDLPLookupForm::ShowRecNo(DataSet &Data)
{
    LabelRecNo->setText(Data.Active() ? QString::number(Data.RecNo()) + QStringLiteral(" : ") + QString::number(Data.RecordCount())
                                      : QString());
}

TMDLPLookupForm *ShowMDLPLookupForm(const QString &ClassName, const QString &Code, qint64 IdOrg)
{
    auto *w = qobject_cast<TMDLPLookupForm *>(
        CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(ClassName, owner); }));
    if (!w)
        return nullptr;
    w->show();
    w->EditCode->setText(Code);
    w->ChooseOrg(IdOrg);
    w->ActionRefreshExecute();
    return w;
}
