#include "CommercialOfferWidgets.h"

#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "zvShowHintUnit.h"
#include "GridColumnHelpers.h"
#include "RefFormRegistry.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

QAction *OfferAction(QWidget *owner, const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    owner->addAction(a);
    return a;
}

void OfferToolButton(QToolBar *bar, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setDefaultAction(action);
    b->setObjectName(QStringLiteral("Btn") + action->objectName());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
}

QComboBox *OfferCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

TzvComboEdit *OfferOrgEdit(QWidget *parent, const char *name, const QString &filterAction)
{
    auto *e = new TzvComboEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    BindComboEditToElement(e, RefElementClass<tp2RefElementOrgs>(), filterAction, {});
    return e;
}

TzvDBGrid *OfferGrid(QWidget *parent, const char *name, DataSource *source, const QStringList &columns)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetReadOnly(true);
    g->SetDataSource(source);
    for (int i = 0; i < columns.size(); ++i) {
        const QStringList parts = columns[i].split(QLatin1Char('='));
        AddGridColumn(g, parts[0], parts.value(1), 100, i);
    }
    return g;
}

TDBThread *OfferStartListLoad(QWidget *owner, MemDataSet *dest, DataSource *source, const QString &waitText,
                              const QString &errorHeader, const std::function<void(TDBThread &)> &setup,
                              const std::function<void(TDBThread *)> &done)
{
    source->SetDataSet(nullptr);
    dest->Close();
    auto *thread = new TDBThread(true, enUIB);
    auto *wait = new TMyWaitOpening(waitText, owner, owner, true, true);
    try {
        setup(*thread);
        thread->SetReturnData(dest);
        thread->SetWaitForm(wait);
        thread->FreeWaitForm = true;
        thread->OnTerminate = [owner, source, dest, done](TDBThread *t) {
            owner->setEnabled(true);
            source->SetDataSet(dest);
            done(t);
        };
        owner->setEnabled(false);
        thread->start();
        return thread;
    } catch (const Exception &e) {
        delete thread;
        delete wait;
        owner->setEnabled(true);
        source->SetDataSet(dest);
        CreateHintE(e.message(), errorHeader);
        return nullptr;
    }
}
