/*
 * Builds a settings page from the helpers of TParamsFrameBase, creating each control with an Add
 * call and tying it to a database setting with a Bind call. The page offers a goods-group
 * category, a contracts switch and a list of two sorting orders; one further check box is created
 * but kept out of sight and out of the settings.
 */
#include "ParamsFrameDocsInvoicesCashAnalogueUnit.h"

TParamsFrameDocsInvoicesCashAnalogue::TParamsFrameDocsInvoicesCashAnalogue(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashAnalogue"));
    TParamsRefEdit *category =
        AddRefEdit(QStringLiteral("EditCashAnalogueGroupCategory"),
                   QStringLiteral("- предлагать вместе с выбранным товаров аналоги, имеющие ту же группу в категории"),
                   QStringLiteral("Tp2RefElementGoodsGroupCat"));
    SetHint(category, QStringLiteral("Если выбрать категорию товарных групп, по которой должны предлагаться аналоги,\r\nто "
                                     "показе предложений для выбора товара будут также показаны все товары в наличии из "
                                     "той же товарной группы,\r\nинтерпретируемые как аналоги по терапевтической группе"));
    BindRef(category, PARAMS_DB(CashAnalogueGroupCategory));
    BindCheck(AddCheck(QStringLiteral("EditCashUseContracts"),
                       QStringLiteral("Включить расчет наличия данного товара в спецификациях контрактов с поставщиками "
                                      "(по штрихкоду) (для всех товаров)")),
              PARAMS_DB(CashUseContracts));
    // The position in the list is what gets bound, 0 for analogues at the end and 1 for an
    // analogue after each goods item, so the items must keep their order.
    BindIndex(AddCombo(QStringLiteral("EditCashAnalogueOrder"),
                       QStringLiteral("- метод сортировки аналогов в окне предложения позиций"),
                       {QStringLiteral("Аналоги в конце списка"), QStringLiteral("После каждого товара - его аналог")}),
              PARAMS_DB(CashAnalogueOrder));
    QCheckBox *contracts = AddCheck(QStringLiteral("EditCashAnalogueUseContracts"),
                                    QStringLiteral("Использовать спецификации из контрактов с поставщиками для "
                                                   "приоритетной сортировки дополнительных предложений"));
    contracts->setVisible(false);
    contracts->setEnabled(false);
    // NotStored stands here where the other controls have their Bind call, so no setting is tied
    // to this box.
    NotStored(contracts);
    AddStretch();
}
