// The import's registration asks the books only through the registration of outside names:
// no FIND_ID_ statement is prepared anywhere else while both passes run.
#include "ExchangeFixture.h"
#include "FbStatement.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"
#include "p2RegisterUnit.h"

#include <gtest/gtest.h>

namespace {

// Runs both registration passes over two import rows while a hook records each SQL text prepared,
// then checks that the recorded texts naming find_id_ are among those TxpRegister::FindSQL gives.
// The expected texts are gathered before the hook is set, so building them cannot add to the
// record.
class exchange_registration_path : public ExchangeTest
{
};

TEST_F(exchange_registration_path, EveryLookupGoesThroughTheRegister)
{
    // The texts the register prepares, per book.
    QStringList own;
    // The country is not in this list, so a find_id_ text prepared for it fails the test unless it
    // equals one of these three.
    for (TGlossaryTypes t : {gtGoods, gtProducer, gtCertif}) {
        TxpRegister r;
        r.RegisterType = t;
        own << r.FindSQL();
    }
    QStringList prepared;
    fb::SetPrepareHook([&](const QString &sql) { prepared << sql; });
    TImportInvoice imp(FDM.get());
    CreateImportDataset(imp.Table);
    for (const char *name : {"Аспирин", "Совсем новое"}) {
        imp.Table.Append();
        imp.Table.FieldByName("NAME")->SetAsString(QString::fromUtf8(name));
        imp.Table.FieldByName("NAME_PRODUCER")->SetAsString(QStringLiteral("Байер"));
        imp.Table.FieldByName("NAME_COUNTRY")->SetAsString(QStringLiteral("Германия"));
        imp.Table.FieldByName("NAME_CERTIFICATE")->SetAsString(QStringLiteral("РОСТЕСТ"));
        imp.Table.FieldByName("NDS")->SetAsInteger(10);
        imp.Table.Post();
    }
    NRegAllWithoutDialogClick(imp);
    NNewCodesClick(imp);
    // The hook holds prepared by reference, so it must be removed before that local goes away.
    fb::SetPrepareHook({});
    int lookups = 0;
    for (const QString &sql : prepared) {
        if (!sql.contains(QStringLiteral("find_id_"), Qt::CaseInsensitive))
            continue;
        ++lookups;
        EXPECT_TRUE(own.contains(sql)) << sql.toStdString();
    }
    // Without a single lookup the loop above would check nothing and still pass.
    EXPECT_GT(lookups, 0);
    imp.Table.SetRecNo(2);
    EXPECT_FALSE(imp.Table.FieldByName("ID_GOODS")->IsNull());
}

} // namespace
