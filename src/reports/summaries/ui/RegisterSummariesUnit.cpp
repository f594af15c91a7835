#include "RegisterSummariesUnit.h"

#include "DvigNNUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "OutSummaryGoodsUnit.h"
#include "ReportFrameUnit.h"
#include "RightsGate.h"
#include "zvControls.h"

#include <QComboBox>

void RegisterSummariesUnit()
{
    RegisterKnownForm<TDvigNNForm>();
    RegisterPolicy(QStringLiteral("REPORTS:DVIGNN"), QStringLiteral("Движение по коду"),
                   ReportRightDescription(QStringLiteral("Движение по товарному коду")), true, true, 0);
    RegisterKnownForm<TOutSummaryGoodsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OUTSUMMARYGOODS"), QStringLiteral("Ведомость реализации товаров"),
                   ReportRightDescription(QStringLiteral("Ведомость реализации товаров")), true, true, 0);
    // The statement by payments: the window with its payment switch on the payments.
    RegisterActionHandler(QStringLiteral("ActionOutSummaryGoods1"), [] {
        QWidget *w = CreateFormWithWaitCursor(
            [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TOutSummaryGoodsForm"), owner); }, nullptr, false);
        auto *f = qobject_cast<TOutSummaryGoodsForm *>(w);
        if (!f)
            return;
        AdjustFormStyleToInterface(f);
        f->show();
        f->CheckOplat->setCurrentIndex(1);
    });
}
