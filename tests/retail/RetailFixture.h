#pragma once
// The receipt tests' fixture: storage S, goods G with barcode "4600000000017" and its lot L of
// 5 packages, weight barcodes "22" + 5 digits, the clock at 12:00 and a receipt model on S.
#include "GoodsFixture.h"
#include "LotsSeed.h"

#include "CashDesk.h"
#include "DM.h"
#include "StockService.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "AppIniFile.h"
#include "Codepage.h"
#include "LogFileUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"

#include <ostream>

// Texts in failure messages as text.
#include "QStringPrinter.h"

class retail : public goods
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        goods::SetUp();
        SetTime(12, 0);
        TMyDBIniFile *ini = dm()->Ini();
        ini->SetCannotMinusOstat(false);
        ini->SetFloatBarcodePredicate(QStringLiteral("22"));
        ini->SetFloatBarcodeLength(5);
        s = std::make_unique<LotsSeed>(db());
        St = s->Org(QStringLiteral("S"), true);
        G = s->Goods(QStringLiteral("G"));
        Exec(QStringLiteral("update goods set barcode = '4600000000017' where id = :g"), {G});
        Inv = s->Invoice(St, Today() - 3);
        L = s->NewLot(Inv, G, 5, 1, 100, QStringLiteral("S1"), QStringLiteral("4600000000017"), 60).Row;
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
    }
    void TearDown() override
    {
        desk.reset();
        goods::TearDown();
    }
    TRecordingUiPort &ui() { return *FPort; }
    QStringList Hints()
    {
        QStringList r;
        for (const UiRecord &u : ui().Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }
    // The cash sale reason of a set-up cash desk: a reason row and the setting that names it (a
    // receipt with no reason is not saved).
    qint64 SetCashSaleReason(qint64 id = 9001)
    {
        Exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) "
                            "values (:id, 'RS', 'Розничная продажа', 1, 1) matching (id)"),
             {Variant(id)});
        dm()->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), id);
        return id;
    }
    qint64 F(const char *name) { return desk->Receipt().Table().FieldByName(QString::fromLatin1(name))->AsLargeInt(); }
    QString S(const char *name) { return desk->Receipt().Table().FieldByName(QString::fromLatin1(name))->AsString(); }

    std::unique_ptr<LotsSeed> s;
    std::unique_ptr<TCashDesk> desk;
    qint64 St = 0, G = 0, Inv = 0, L = 0;
};

