#include "RegisterBadSeriesWindows.h"

#include "BadSeriesReaders.h"
#include "EditBadSeriesUnit.h"
#include "EditReestrCensUnit.h"
#include "GRLSFindUnit.h"
#include "GetBadSeriesFileUnit.h"
#include "GoodsHooks.h"
#include "ImportBSParamsUnit.h"
#include "KnownForms.h"
#include "MOLS_RoszdravnadzorUnit.h"
#include "RefFormRegistry.h"
#include "RightsGate.h"
#include "SearchInBadSeriesUnit.h"
#include "badseriesForm.h"
#include "p2RefProducerReestrUnit.h"
#include "zvShowHintUnit.h"

#include <QApplication>

void RegisterBadSeriesWindows()
{
    RegisterKnownForm<TbadseriesForm>();
    RegisterRefElementClass<Tp2RefElementBadSeries>();
    RegisterRefEditFormClass<TEditBadSeriesForm>();
    RegisterActionHandler(QStringLiteral("ActionFindBadSeria"), [] {
        TSearchInBadSeriesForm *f = TSearchInBadSeriesForm::GetSearchInBadSeriesForm(nullptr);
        f->show();
        f->raise();
    });
    SetSearchInBadSeriesHook([](bool CreateIfMissing, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods) {
        SearchInBadSeriesWindow(CreateIfMissing, Overwrite, Series, IDProducer, IDGoods);
    });
    InstallImportBSParamsDialog();
    SetLoadBadSeriesFile([](MemDataSet *Table) { LoadBadSeriesFileWizard(Table); });
    // The producer price register, its import and the drug register search.
    RegisterRefListFormClass<tP2RefProducerReestrForm>();
    RegisterRefElementClass<tp2RefElementProducerReestr>();
    RegisterRefEditFormClass<TEditReestrCensForm>();
    RegisterKnownForm<TGRLSFindForm>();
    RegisterActionHandler(QStringLiteral("ActionLoadRegistry"), [] { tP2RefProducerReestrForm::LoadRegistry(); });
    // The vital-drug price monitoring report.
    RegisterActionHandler(QStringLiteral("ActionMOLS_Roszdravnadzor"), [] { TMOLS_RoszdravnadzorForm::ShowInstance(); });
    // The weekly stock monitoring is announced but not built.
    RegisterActionHandler(QStringLiteral("ActionMCLS_Roszdravnadzor"),
                          [] { CreateHintW(QStringLiteral("В разработке! Обратитесь в техподдержку.")); });
}
