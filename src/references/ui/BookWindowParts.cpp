/*
 * Assembles the common pieces of a list window from Qt widgets. The widgets are children of Form
 * and the layouts merely place them, so the pointers in the returned structs must not be used
 * after Form is gone. A caller first creates the panel, then fills its Bar through AddBookAction.
 * The count label starts empty and does not follow the dataset by itself: UpdateRecordLabel has to
 * be called after the dataset moves.
 */
#include "BookWindowParts.h"

#include "CompHelpersUi.h"
#include "DataSet.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QWidget>

QAction *AddBookAction(QWidget *Form, QToolBar *Bar, const char *Name, const QString &Caption, const QList<QKeySequence> &Keys)
{
    QAction *a = Bar->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    a->setShortcuts(Keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context looks at the widgets that hold the action. Held by the bar alone, the
    // keys would work only with the focus inside the bar, so Form gets the action too.
    Form->addAction(a);
    return a;
}

void SetBookColumns(TzvDBGrid *Grid, std::initializer_list<std::pair<const char *, const char *>> Columns)
{
    for (const auto &c : Columns) {
        TzvColumn *col = Grid->Columns().Add();
        col->SetFieldName(QLatin1String(c.first));
        col->SetTitleCaption(QString::fromUtf8(c.second));
    }
}

QString RecordLabelText(const DataSet &Data)
{
    if (!Data.Active())
        return {};
    // An open but empty dataset shows 0 as its position instead of asking for RecNo. RecNo 3 with
    // RecordCount 12 gives "3 / 12".
    return QStringLiteral("%1 / %2").arg(Data.IsEmpty() ? 0 : Data.RecNo()).arg(Data.RecordCount());
}

void UpdateRecordLabel(QLabel *Label, const DataSet &Data) { Label->setText(RecordLabelText(Data)); }

TBookTopPanel AddBookTopPanel(QWidget *Form, QBoxLayout *Layout, const QString &OrderCaption, const QStringList &Orders)
{
    TBookTopPanel p;
    auto *top = new QHBoxLayout;
    p.Bar = new QToolBar(Form);
    p.Bar->setObjectName(QStringLiteral("ToolBar"));
    top->addWidget(p.Bar);
    top->addWidget(new QLabel(OrderCaption, Form));
    p.EditOrder = new QComboBox(Form);
    p.EditOrder->setObjectName(QStringLiteral("EditOrder"));
    p.EditOrder->addItems(Orders);
    top->addWidget(p.EditOrder);
    top->addStretch(1);
    p.LabelCount = new QLabel(Form);
    p.LabelCount->setObjectName(QStringLiteral("LabelCount"));
    top->addWidget(p.LabelCount);
    Layout->addLayout(top);
    return p;
}

void ShowBookWindow(QWidget *Form)
{
    ShowFormInFront(Form);
}

TBookSortAndBar AddBookSortAndBar(QWidget *Form, QBoxLayout *Row, const QString &OrderCaption, const QStringList &Orders)
{
    TBookSortAndBar p;
    Row->addWidget(new QLabel(OrderCaption, Form));
    p.EditOrder = new QComboBox(Form);
    p.EditOrder->setObjectName(QStringLiteral("EditOrder"));
    p.EditOrder->addItems(Orders);
    Row->addWidget(p.EditOrder);
    p.Bar = new QToolBar(Form);
    p.Bar->setObjectName(QStringLiteral("ToolBar"));
    Row->addWidget(p.Bar, 1);
    return p;
}
