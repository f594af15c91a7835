/*
 * Builds a frame whose margin-free layout lets one borderless panel fill it; Qt's parent ownership
 * frees both.
 */
#include "EmptyFrameUnit.h"

#include <QVBoxLayout>

TEmptyFrame::TEmptyFrame(QWidget *Owner) : QFrame(Owner)
{
    setObjectName(QStringLiteral("EmptyFrame"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::NoFrame);
    l->addWidget(panel);
}
