#pragma once
// A small form for window tests: a panel with a tool bar of three captioned buttons and one
// free control.
#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

class TDemoForm : public QWidget
{
    Q_OBJECT
public:
    explicit TDemoForm(QWidget *parent = nullptr) : QWidget(parent)
    {
        Panel = new QWidget(this);
        Panel->setObjectName(QStringLiteral("Panel1"));
        Panel->setGeometry(0, 0, 600, 40);
        ToolBar1 = new QToolBar(Panel);
        ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
        ToolBar1->setIconSize(QSize(16, 16));
        ToolBar1->move(0, 0);
        for (const char *t : {"Добавить", "Изменить", "Удалить"}) {
            QAction *a = ToolBar1->addAction(style()->standardIcon(QStyle::SP_FileIcon), QString::fromUtf8(t));
            a->setObjectName(QString::fromUtf8(t));
        }
        ToolBar1->resize(ToolBar1->sizeHint());
        Free = new QWidget(Panel);
        Free->setObjectName(QStringLiteral("Free"));
        Free->setGeometry(500, 5, 50, 20);
    }
    QWidget *Panel;
    QToolBar *ToolBar1;
    QWidget *Free;
};
