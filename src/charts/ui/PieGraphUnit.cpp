#include "PieGraphUnit.h"

#include <QAction>
#include <QChart>
#include <QPieSeries>
#include <QTimer>
#include <QToolBar>

namespace {
const QString PieCaption = QStringLiteral("Графическое представление данных");
}

TPieGraphForm::TPieGraphForm(QWidget *parent) : TGraphForm(parent, TGraphKind::Pie, PieCaption)
{
    ActionRotation = new QAction(QStringLiteral("Прокрутить"), this);
    ActionRotation->setObjectName(QStringLiteral("ActionRotation"));
    ActionRotation->setCheckable(true);
    ActionCircled = new QAction(QStringLiteral("Просто круг"), this);
    ActionCircled->setObjectName(QStringLiteral("ActionCircled"));
    ActionCircled->setCheckable(true);
    ActionCircled->setEnabled(false);
    ToolBarButtons->addAction(ActionRotation);
    ToolBarButtons->addAction(ActionCircled);
    connect(ActionRotation, &QAction::triggered, this, &TPieGraphForm::ActionRotationExecute);
    TimerRotation = new QTimer(this);
    TimerRotation->setObjectName(QStringLiteral("TimerRotation"));
    TimerRotation->setInterval(500);
    connect(TimerRotation, &QTimer::timeout, this, &TPieGraphForm::TimerRotationTimer);
    TimerRotation->start();
    LoadSettings();
}

void TPieGraphForm::turn()
{
    const QList<QAbstractSeries *> all = FChart->series();
    auto *pie = all.isEmpty() ? nullptr : qobject_cast<QPieSeries *>(all.first());
    if (!pie)
        return;
    FPieAngle += 5;
    pie->setPieStartAngle(FPieAngle);
    pie->setPieEndAngle(FPieAngle + 360);
}

void TPieGraphForm::ActionRotationExecute() { turn(); }

void TPieGraphForm::TimerRotationTimer()
{
    if (ActionRotation->isChecked())
        turn();
}

void TPieGraphForm::ApplyOptions()
{
    TGraphForm::ApplyOptions();
    if (!ActionCircled)
        return;
    FApplying = true;
    ActionCircled->setChecked(FOptions.Circled == 1);
    FApplying = false;
}
