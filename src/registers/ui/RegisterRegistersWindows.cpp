#include "RegisterRegistersWindows.h"

#include "BadSRepUnit.h"
#include "BadSeriaMenu.h"
#include "BadSeriesRepUnit.h"
#include "BadSeriesReport.h"
#include "BadSeriesUnit.h"
#include "GoodsHooks.h"
#include "InInvoicesRowsBlockUnit.h"
#include "KnownForms.h"
#include "QueryBadSRepUnit.h"
#include "RightsGate.h"
#include "ScanBSThread.h"
#include "SynonimsBrakUnit.h"

void RegisterRegistersWindows()
{
    TBadSeriesPort port;
    port.TypeCount = [] { return GetBadSeriesTypeCount(); };
    port.TypeName = [](int type) { return GetBadSeriesTypeName(type); };
    port.Colors = [](int type) {
        const TBadSeriaColors c = GetBadSeriaColors(type);
        TBadSeriesTypeColors r;
        r.HasFontColor = c.HasFontColor;
        r.HasBackColor = c.HasBackColor;
        r.BoldSeria = c.BoldSeria;
        r.FontColor = c.FontColor;
        r.BackColor = c.BackColor;
        return r;
    };
    port.AddMenuItems = [](QMenu *menu, int position, const std::function<void(QAction *)> &handler) {
        AddBadSeriaMenuItems(menu, position, handler);
    };
    port.IsItemChecked = [](QMenu *menu, int type) { return IsBadSeriaItemChecked(menu, type); };
    port.SetItemChecked = [](QMenu *menu, int type, bool checked) { SetBadSeriaItemChecked(menu, type, checked); };
    port.AskReportParams = [](TBadSeriesReportParams &p) {
        DateTime date = p.Date;
        int scope = p.Scope;
        if (!AskBadSeriesReportParams(date, p.Comment, scope))
            return false;
        p.Date = date;
        p.Scope = scope;
        return true;
    };
    port.AddToReport = [](const TBadSeriesReportRow &r) {
        AddToBadSeriesReport(r.QuantityDnmr, r.QuantityOutDnmr, r.LetterText, r.IDGoods, r.IDStorage, r.IDSupplier,
                             r.IDProducer, r.QuantityNum, r.QuantityOutNum, r.DateDoc, r.Seria, r.Comment);
    };
    port.ShowSynonimsBrak = [] { return ShowSynonimsBrak(); };
    port.FollowSynonimsBrak = [](qint64 id) { FollowSynonimsBrak(id); };
    SetBadSeriesPort(std::move(port));

    RegisterKnownForm<TBadSRepForm>();
    RegisterKnownForm<TBadSeriesRepForm>();
    RegisterKnownForm<TInInvoicesRowsBlockForm>();
    RegisterKnownForm<TSynonimsBrakForm>();
    RegisterActionHandler(QStringLiteral("ActionScanBadSeriesFULL"), [] { ActionScanBadSeriesFULLExecute(); });
}
