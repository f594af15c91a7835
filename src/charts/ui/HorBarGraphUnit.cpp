#include "HorBarGraphUnit.h"

#include <QAbstractAxis>
#include <QAction>
#include <QChart>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

THorBarGraphForm::THorBarGraphForm(QWidget *parent) : TGraphForm(parent, TGraphKind::HorBar, QString())
{
    AxisPopup = new QMenu(this);
    AxisPopup->setObjectName(QStringLiteral("AxisPopup"));
    auto item = [this](const char *name, const QString &caption, int TGraphOptions::*m) {
        QAction *a = AxisPopup->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, m](bool on) {
            if (FApplying)
                return;
            FOptions.*m = on ? 1 : 0;
            ApplyOptions();
        });
        return a;
    };
    NAxisVisible = item("NAxisVisible", QStringLiteral("Показать линейку"), &TGraphOptions::AxisVisible);
    AxisPopup->addSeparator();
    NLabLeft = item("NLabLeft", QStringLiteral("Метки слева"), &TGraphOptions::NLabLeft);
    NLabBottom = item("NLabBottom", QStringLiteral("Метки снизу"), &TGraphOptions::NLabBottom);
    NLabTop = item("NLabTop", QStringLiteral("Метки сверху"), &TGraphOptions::NLabTop);
    NLabRight = item("NLabRight", QStringLiteral("Метки справа"), &TGraphOptions::NLabRight);
    ToolButtonAxis = new QToolButton(ToolBarButtons);
    ToolButtonAxis->setObjectName(QStringLiteral("ToolButtonAxis"));
    ToolButtonAxis->setText(QStringLiteral("Показывать линейку"));
    ToolButtonAxis->setToolTip(QStringLiteral("Показывать линейку"));
    ToolButtonAxis->setMenu(AxisPopup);
    ToolButtonAxis->setPopupMode(QToolButton::InstantPopup);
    ToolBarButtons->addWidget(ToolButtonAxis);
    LoadSettings();
}

void THorBarGraphForm::ApplyOptions()
{
    TGraphForm::ApplyOptions();
    if (!NAxisVisible)
        return;
    FApplying = true;
    NAxisVisible->setChecked(FOptions.AxisVisible == 1);
    NLabLeft->setChecked(FOptions.NLabLeft == 1);
    NLabBottom->setChecked(FOptions.NLabBottom == 1);
    NLabTop->setChecked(FOptions.NLabTop == 1);
    NLabRight->setChecked(FOptions.NLabRight == 1);
    for (QAbstractAxis *a : FChart->axes()) {
        a->setVisible(FOptions.AxisVisible == 1);
        const bool left = a->alignment() == Qt::AlignLeft;
        a->setLabelsVisible(left ? FOptions.NLabLeft == 1 : FOptions.NLabBottom == 1);
    }
    FApplying = false;
}
