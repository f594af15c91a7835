// The data module's goods balances, prices and promotions: each a call of the small class
// that does the work over the second connection.
#include "DM.h"

#include "Balances.h"
#include "Prices.h"
#include "TaxSummaryUnit.h"

bool TDM::SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists)
{
    return TGoodsBalances(FUIBDB).SetGoodsBalances(ID_INVOICE, CheckExists);
}

void TDM::SetGoodsBalancesVisual() { TGoodsBalances(FUIBDB).SetGoodsBalancesVisual(); }

TRational TDM::GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FUIBDB).GetBalances(ID_IN_INVOICES_ROWS, DATE_REQUIRED);
}

TRational TDM::GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FUIBDB).GetBalances1(ID_GOODS, ID_STORAGE, DATE_REQUIRED);
}

TRational TDM::GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                            const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                            const QString &SERIALIKE, const QString &BARCODELIKE)
{
    return TGoodsBalances(FUIBDB).GetBalances2(ID_GOODS, ID_STORAGE, DATE_REQUIRED, ID_CARDS, SERIA, BARCODE, CARDLIKE,
                                               SERIALIKE, BARCODELIKE);
}

qint16 TDM::GetFirstNacenTypeFromOrg(qint64 ID_ORG) { return TPrices(FUIBDB, FIni.get()).GetFirstNacenTypeFromOrg(ID_ORG); }

qint16 TDM::GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG)
{
    return TPrices(FUIBDB, FIni.get()).GetFirstPercentFormulaGNVLSFromOrg(ID_ORG);
}

bool TDM::IsWithoutNDS(qint64 ID_ORG, bool IsStorage) { return TPrices(FUIBDB, FIni.get()).IsWithoutNDS(ID_ORG, IsStorage); }

Currency TDM::GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum)
{
    return TPrices(FUIBDB, FIni.get()).GetOutPricesFromGroupList(ID_GOODS, CurrValue, InPrice, Storage, VarNum);
}

void TDM::UpdateGNVLS()
{
    StringList lines;
    FIni->ReadSectionValues(QStringLiteral("gnvlspercent"), lines);
    setGNVLSBands(GNVLSBandsFromLines(lines));
}
