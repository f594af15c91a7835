#include "RegisterGoods.h"
#include "RegisterPlansBooks.h"

#include "BarCodeForm.h"
#include "CardsForm.h"
#include "InJournalGoodsUnit.h"
#include "OutJournalGoodsUnit.h"
#include "GetNNKolForm.h"
#include "GoodsDivide.h"
#include "KnownForms.h"
#include "RefGoodsDivideForm.h"
#include "p2EditGoodsGroupsAttribUnit.h"
#include "GoodsHooks.h"
#include "RefFormRegistry.h"
#include "p2EditGoodsGroupsUnit.h"
#include "p2EditGoodsUnit.h"
#include "p2RefGoodsGroupsUnit.h"
#include "TovarInfoUnit.h"
#include "p2RefGoodsUnit.h"
#include "p2EditProducerBarcodesUnit.h"
#include "p2RefProducerBarcodesUnit.h"

void RegisterGoods()
{
    RegisterGoodsBooks();
    RegisterLotPicker();
    RegisterCardsBrowser();
    RegisterInJournalGoods();
    RegisterOutJournalGoods();
    RegisterBarCodeForm();
    RegisterPlansBooks();
}

void RegisterGoodsBooks()
{
    RegisterGoodsPolicies();
    // The glossary types of the references name the goods element.
    RegisterRefElementClass<Tp2RefElementGoods>();
    RegisterRefListFormClass<tP2RefGoodsForm>();
    RegisterRefEditForm(QStringLiteral("TEditGoodsForm"), [](QWidget *parent) -> QWidget * { return new TEditGoodsForm(parent); });
    RegisterRefEditForm(QStringLiteral("TEditGoodsGroupsForm"), [](QWidget *parent) -> QWidget * { return new TEditGoodsGroupsForm(parent); });
    RegisterRefListFormClass<tP2RefGoodsGroupsForm>();
    RegisterRefEditForm(QStringLiteral("Tp2EditGoodsGroupsAttribForm"),
                        [](QWidget *parent) -> QWidget * { return new Tp2EditGoodsGroupsAttribForm(parent); });
    RegisterRefElementClass<tp2RefElementProducerBarcodes>();
    RegisterRefListFormClass<tp2RefProducerBarcodesForm>();
    RegisterRefEditForm(QStringLiteral("TEditProducerBarcodesForm"),
                        [](QWidget *parent) -> QWidget * { return new TEditProducerBarcodesForm(parent); });
    RegisterGoodsDividePolicies();
    RegisterKnownForm<TRefGoodsDivideForm>();
    SetRefreshRefGoodsBalancesHook(RefreshAllRefGoodsBalances);
    SetShowGoodsInfoHook([](qint64 ID) { ShowTovarInfo(ID); });
}
