#include "BookWindowParts.h"

#include "DataSet.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QWidget>

QAction *AddBookAction(QWidget *Form, QToolBar *Bar, const char *Name, const QString &Caption, const QList<QKeySequence> &Keys)
{
    QAction *a = Bar->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    a->setShortcuts(Keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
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
    return QStringLiteral("%1 / %2").arg(Data.IsEmpty() ? 0 : Data.RecNo()).arg(Data.RecordCount());
}

void UpdateRecordLabel(QLabel *Label, const DataSet &Data) { Label->setText(RecordLabelText(Data)); }
