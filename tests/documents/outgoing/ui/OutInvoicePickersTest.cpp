// The header's contract and account buttons of the outgoing invoice: each opens its picker
// over the recipient, and the choice ("Выбрать"/"Принять", "Без выбора", "Отмена", an empty
// list) reaches the header.
#include "../OutInvoiceFixture.h"
#include "TestDirs.h"

#include "ModalSteps.h"
#include "OrgPickersUnit.h"
#include "OutInvoiceUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The IDs of the picker's rows, in order.
std::vector<qint64> RowIDs(TOrgPickerForm *w)
{
    // The ID is read from the user data of the cell in column 0, so that cell must exist in each
    // row; the shown text plays no part.
    std::vector<qint64> out;
    for (int r = 0; r < w->Grid->rowCount(); ++r)
        out.push_back(w->Grid->item(r, 0)->data(Qt::UserRole).toLongLong());
    return out;
}

// Gives -1 for an ID that is not listed. Qt's currentRow() also gives -1 when no cell is current,
// so equality with it does not prove that the row exists; the tests check the listed rows as well.
int RowOf(TOrgPickerForm *w, qint64 id)
{
    for (int r = 0; r < w->Grid->rowCount(); ++r)
        if (w->Grid->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
            return r;
    return -1;
}

} // namespace

// Starts each test from an open invoice to B1 with contract K12 chosen, shown in a real window. A
// picker is modal, so a test registers its OnModal handler before the click, and the handler has
// to end by closing the picker, or the click would not return.
class outgoing_Pickers : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        FMain = new QMainWindow;
        FMain->resize(900, 600);
        FMain->show();
        SetMainForm(FMain);
        // A second contract for B1, so a picker has something to change to from K12; its comment
        // is expected in brackets in the header text.
        K20 = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs, comments) "
                 "values (20, '2024-02-01', :o, 'розница') returning id",
                 {B1});
        // Belongs to another buyer: it must be missing from B1's list but is counted when no
        // organisation limits the list.
        Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs) values (3, '2024-03-01', :o) returning id", {B2});
        F = new TOutInvoiceForm;
        F->show();
        OutInvoiceDocument &d = F->Document();
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = B1;
        EXPECT_TRUE(d.NewOpen());
        // The ID is written straight into the document, so the two calls after it bring the header
        // text in line before a test reads it.
        d.FID_CONTRACTS = K12;
        d.CheckContracts();
        F->SetCaption();
    }
    void TearDown() override
    {
        F->Document().NoDialog = true;
        // The form goes first, while the main window still exists; the registered pointer is then
        // cleared before the window it points to is deleted.
        delete F;
        SetMainForm(nullptr);
        delete FMain;
        OutInvoiceTest::TearDown();
    }
    QString Text(const char *name) { return F->findChild<QLineEdit *>(QLatin1String(name))->text(); }
    void Click(const char *name) { F->findChild<QToolButton *>(QLatin1String(name))->click(); }

    QMainWindow *FMain = nullptr;
    TOutInvoiceForm *F = nullptr;
    qint64 K20 = 0;
};

TEST_F(outgoing_Pickers, TheContractButtonOpensTheRecipientsContractsAndTheChoiceReachesTheHeader)
{
    ASSERT_EQ(Text("EditContracts"), QStringLiteral("12 (опт) от 15.01.2024"));
    // The checks inside the handler run only if the picker opens; this flag makes a button that
    // opens nothing fail the test.
    bool seen = false;
    OnModal<TGetContractsOutForm>([&](TGetContractsOutForm *w) {
        seen = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Договоры с покупателями"));
        EXPECT_FALSE(w->EditOrg->isEnabled()) << "the invoice's recipient is fixed";
        EXPECT_EQ(RowIDs(w), (std::vector<qint64>{K20, K12}));
        EXPECT_EQ(w->Grid->currentRow(), RowOf(w, K12)) << "the current contract is preselected";
        // Moves off the preselected K12, so getting K20 back shows that the confirmed row was used
        // and not the initial value.
        w->Grid->setCurrentCell(RowOf(w, K20), 0);
        w->BtnOK->click();
    });
    Click("BtnContracts");
    EXPECT_TRUE(seen);
    EXPECT_EQ(F->Document().FID_CONTRACTS, K20);
    EXPECT_EQ(Text("EditContracts"), QStringLiteral("20 (розница) от 01.02.2024"));

    // "Отмена" keeps the contract, "Без выбора" clears it.
    OnModal<TGetContractsOutForm>([](TGetContractsOutForm *w) { w->BtnCancel->click(); });
    Click("BtnContracts");
    EXPECT_EQ(F->Document().FID_CONTRACTS, K20);
    OnModal<TGetContractsOutForm>([](TGetContractsOutForm *w) { w->BtnNone->click(); });
    Click("BtnContracts");
    EXPECT_EQ(F->Document().FID_CONTRACTS, 0);
    EXPECT_EQ(Text("EditContracts"), QString());

    // A double click on a row chooses it.
    OnModal<TGetContractsOutForm>([this](TGetContractsOutForm *w) {
        // The contract was cleared to 0 just before, so no row matches it and the first one
        // becomes current.
        EXPECT_EQ(w->Grid->currentRow(), 0) << "nothing chosen: the first row";
        w->Grid->setCurrentCell(RowOf(w, K12), 1);
        emit w->Grid->cellDoubleClicked(RowOf(w, K12), 1);
    });
    Click("BtnContracts");
    EXPECT_EQ(F->Document().FID_CONTRACTS, K12);
}

TEST_F(outgoing_Pickers, AnEmptyContractListRefusesTheChoiceAndKeepsThePickerOpen)
{
    // Only the recipient changes; K12 stays in the document, which lets the last check show that
    // cancelling wrote nothing.
    F->Document().IDOrg = C1;
    FPort->Clear();
    bool stayed = false;
    OnModal<TGetContractsOutForm>([&](TGetContractsOutForm *w) {
        EXPECT_EQ(w->Grid->rowCount(), 0);
        w->BtnOK->click();
        // Read between the two clicks: after "Отмена" the picker is closed, and its visibility
        // would no longer tell whether "Выбрать" had left it open.
        stayed = w->isVisible();
        w->BtnCancel->click();
    });
    Click("BtnContracts");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Таблица договоров пуста")));
    EXPECT_EQ(F->Document().FID_CONTRACTS, K12) << "cancelled: the contract stays";
}

TEST_F(outgoing_Pickers, TheAccountButtonOpensTheRecipientsAccountsAndTheChoiceReachesTheHeader)
{
    const qint64 bank = Id("insert into banks (name, bik) values ('Банк Верхний', '042809679') returning id");
    // Done before the picker opens, so that the row of A2 has a bank name to show in column 1.
    Exec("update orgs_accounts set id_banks = :b where id = :a", {bank, A2});
    OutInvoiceDocument &d = F->Document();
    ASSERT_EQ(d.FID_ACCOUNTS, A1) << "the recipient's default account";
    bool seen = false;
    OnModal<TGetOrgAccountForm>([&, this](TGetOrgAccountForm *w) {
        seen = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Счета организации"));
        EXPECT_FALSE(w->EditOrg->isEnabled());
        EXPECT_TRUE(w->BtnOK->isDefault());
        EXPECT_EQ(w->BtnOK->text(), QStringLiteral("Принять"));
        EXPECT_EQ(RowIDs(w), (std::vector<qint64>{A1, A2}));
        EXPECT_EQ(w->Grid->currentRow(), RowOf(w, A1));
        EXPECT_EQ(w->Grid->item(RowOf(w, A2), 1)->text(), QStringLiteral("Банк Верхний"));
        // The picture is taken before the selection moves, so it shows the default account A1 as
        // current.
        const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("out_invoice_account_picker.png"));
        EXPECT_TRUE(w->grab().save(file));
        w->Grid->setCurrentCell(RowOf(w, A2), 0);
        w->BtnOK->click();
    });
    Click("BtnAccounts");
    EXPECT_TRUE(seen);
    EXPECT_EQ(d.FID_ACCOUNTS, A2);
    EXPECT_EQ(Text("EditOrgsAccounts"), QStringLiteral("40702810000000000002"));

    OnModal<TGetOrgAccountForm>([](TGetOrgAccountForm *w) { w->BtnNone->click(); });
    Click("BtnAccounts");
    EXPECT_EQ(d.FID_ACCOUNTS, 0);
    EXPECT_EQ(Text("EditOrgsAccounts"), QString());

    // A recipient without accounts: "Принять" warns and the picker stays.
    d.IDOrg = C1;
    FPort->Clear();
    bool stayed = false;
    OnModal<TGetOrgAccountForm>([&](TGetOrgAccountForm *w) {
        w->BtnOK->click();
        stayed = w->isVisible();
        w->BtnCancel->click();
    });
    Click("BtnAccounts");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Таблица счетов пуста")));
    // The account was cleared a step earlier, so 0 here means that neither the refused choice nor
    // the cancel set one.
    EXPECT_EQ(d.FID_ACCOUNTS, 0);
}

TEST_F(outgoing_Pickers, WithoutARecipientNoPickerOpens)
{
    // No OnModal handler is registered, since neither click may open a picker.
    F->Document().IDOrg = 0;
    FPort->Clear();
    Click("BtnContracts");
    Click("BtnAccounts");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // One warning per button; Shown alone would be satisfied by a single one.
    EXPECT_EQ(Alerts(mtWarning).size(), 2);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не указан контрагент")));
}

TEST_F(outgoing_Pickers, AnEditableContractPickerListsEveryContractWithoutAnOrganisation)
{
    bool seen = false;
    OnModal<TGetContractsOutForm>([&](TGetContractsOutForm *w) {
        seen = true;
        EXPECT_TRUE(w->EditOrg->isEnabled());
        EXPECT_EQ(w->Grid->rowCount(), 3);
        EXPECT_EQ(w->Grid->currentRow(), RowOf(w, K20));
        w->BtnOK->click();
    });
    // Called directly, because the header button fixes the organisation. With 0 as organisation
    // the list holds all 3 contracts, those of B1 and the one of B2, and confirming the untouched
    // preselection returns K20.
    EXPECT_EQ(GetContractOut(true, K20, 0), K20);
    EXPECT_TRUE(seen);
}
