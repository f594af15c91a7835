// The price-list windows offscreen: the catalogue's header list under its right, the header
// dialog's refusal and a header made through it, and a picture of the header list after the
// lists of five suppliers were loaded.
#include "zvComboEdit.h"
#include "ComboeditClassHelper.h"
#include "../PriceFixture.h"

#include "ActionCatalogue.h"
#include "EditPricesHeadersForm.h"
#include "KnownForms.h"
#include "PricesHeadersForm.h"
#include "RefCardForm.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The list's rows: the named fields joined by "|", in the list's order.
QStringList ListRows(TPricesHeadersForm &f, const QStringList &fields)
{
    QStringList out;
    DataSet *t = f.Table;
    // Walks the list's own cursor from the first row and leaves it at the end, so a test that
    // relies on the current row has to locate it again.
    for (t->First(); !t->Eof(); t->Next()) {
        QStringList cols;
        // Values are trimmed before joining, so padding does not matter. One row reads like "ООО
        // Фармпоставка|Готов|ОСН|farm%.csv".
        for (const QString &n : fields)
            cols << t->FieldByName(n)->AsString().trimmed();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// The known forms registered by a test are gone after it.
struct KnownFormsScope
{
    // A destructor runs also when a fatal check leaves the test early, so the registrations cannot
    // reach the next test.
    ~KnownFormsScope() { ClearKnownForms(); }
};

} // namespace

TEST_F(purchasing, CatalogueOpensTheHeaderListOnlyUnderItsRight)
{
    KnownFormsScope known;
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionPricesHeadersIn"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->TargetClass, QStringLiteral("TPricesHeadersForm"));
    GateInput in;
    // Looks into the table of known windows at each call. The same input can therefore give a
    // different answer before and after the registration below.
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    // No handler is ever reported, so the action can become visible only through its window class.
    in.IsHandlerRegistered = [](const QString &) { return false; };
    // Neither user is an administrator and both have level 5, so the policies alone make the
    // difference.
    UserRights holder, other;
    holder.IsAdmin = other.IsAdmin = [] { return false; };
    holder.UserLevel = other.UserLevel = [] { return 5; };
    // The two users are opposites: the first has this one right and nothing else, the second has
    // everything except it. This shows that the right is both sufficient and necessary here.
    holder.CheckPolicy = [](const QString &key) { return key == QStringLiteral("OTHERREG:PRICESIN"); };
    other.CheckPolicy = [](const QString &key) { return key != QStringLiteral("OTHERREG:PRICESIN"); };
    in.User = &holder;
    EXPECT_FALSE(GateAction(*row, in).Visible) << "hidden while the window is not registered";
    RegisterPurchasingWindows();
    EXPECT_TRUE(GateAction(*row, in).Visible);
    // Only the user changes; the window is registered by now, so the refusal comes from the
    // missing right.
    in.User = &other;
    EXPECT_FALSE(GateAction(*row, in).Visible);

    QWidget *form = CreateKnownForm(row->TargetClass);
    ASSERT_NE(form, nullptr);
    auto *list = qobject_cast<TPricesHeadersForm *>(form);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PricesHeadersForm(), list);
    // A second list is created while the first is alive, to see that it does not take over the
    // place returned by PricesHeadersForm().
    auto *second = CreateRefForm<TPricesHeadersForm>(nullptr);
    EXPECT_EQ(PricesHeadersForm(), list) << "the first list stays the program's";
    delete second;
    delete form;
    // The accessor gives null after the deletion and no pointer to a destroyed window.
    EXPECT_EQ(PricesHeadersForm(), nullptr);
}

TEST_F(purchasing, HeaderDialogWantsASupplierAndMakesAReadyList)
{
    KnownFormsScope known;
    const qint64 org = Supplier(QStringLiteral("ООО Фармпоставка"));
    TEditPricesHeadersForm dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Атрибуты прайс-листа"));
    // The supplier's picker opens on the suppliers.
    ASSERT_NE(GetElement(dialog.EditOrg, false), nullptr);
    EXPECT_EQ(GetElement(dialog.EditOrg, false)->DefaultSelectFilterAction(), QStringLiteral("FilterIsInOrgs"));
    EXPECT_TRUE(dialog.BtnIni->isVisible());
    // Everything but the supplier is filled in, so the refusal below can only be about the
    // supplier.
    dialog.EditCode->setText(QStringLiteral("ОСН"));
    dialog.EditCanUse->setChecked(true);
    dialog.EditImportFilePattern->setText(QStringLiteral("farm*.csv"));
    dialog.BtnOk->click();
    const QList<UiRecord> shown = FPort->Records(UiRecord::Message);
    // A fatal check, because the next line reads the first message.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Необходимо выбрать поставщика прайс-листов из списка контрагентов"));
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays";
    // The result is still 0: the refused click neither accepted nor rejected the dialog.
    EXPECT_EQ(dialog.result(), 0);

    // The values typed earlier are still in the dialog, so choosing the supplier is all the second
    // click needs.
    SetBoundID(dialog.EditOrg, org);
    dialog.BtnOk->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The dialog only collects the values; the header is written here, by passing them to an
    // element and inserting it. The list below then holds exactly one row.
    TElementPrices e;
    e.SetHeaderValues(dialog.ReadHeader());
    e.Insert();

    RegisterPurchasingWindows();
    auto *list = CreateRefForm<TPricesHeadersForm>(nullptr);
    list->ActionRefreshExecute();
    // The pattern typed as farm*.csv comes back as farm%.csv, with the star turned into the
    // wildcard of SQL, and the checked box reads as "Готов".
    EXPECT_EQ(ListRows(*list, {QStringLiteral("NAME"), QStringLiteral("CAN_USE_TEXT"), QStringLiteral("CODE"),
                               QStringLiteral("IMPORT_FILEPATTERN")}),
              QStringList{QStringLiteral("ООО Фармпоставка|Готов|ОСН|farm%.csv")});
    delete list;
}

TEST_F(purchasing, HeaderListOfFiveSuppliersForAPerson)
{
    KnownFormsScope known;
    struct Supplied
    {
        const char *name, *code;
        double discount;
        int canUse;
        // Lines of the price file: the column names first, then one line per goods item, separated
        // by semicolons.
        QStringList file;
    };
    const QString head = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount");
    // The data varies on purpose: decimal commas, a fractional amount of 12,5, an empty amount in
    // the last line of the fourth supplier, and discounts below, at and above zero. Only the
    // fourth supplier has canUse = 0.
    const Supplied suppliers[] = {
        {"ЗАО Протек", "ОСН", 0, 1, {head, "П1;Аспирин Кардио таб. 100мг №28;Байер;118,40;98,00;10;120", "П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;10;45"}},
        {"ООО Катрен", "ОСН", -1.5, 1, {head, "К1;Но-шпа таб. 40мг №24;Хиноин;152,00;130,00;10;300", "К2;Цитрамон П №10;Фармстандарт;21,30;17,00;10;1000", "К3;Арбидол капс. 100мг №20;Фармстандарт;310,00;260,00;10;12,5"}},
        {"АО СИА Интернейшнл", "МСК", 2, 1, {head, "С1;Парацетамол таб. 500мг №10;Фармстандарт;14,90;12,00;10;800"}},
        {"ООО Пульс", "ЖНВЛП", 0, 0, {head, "Р1;Ибупрофен таб. 200мг №50;Синтез;65,00;54,00;10;60", "Р2;Валидол таб. 60мг №10;Фармстандарт;38,00;31,00;10;"}},
        {"ООО Фармкомплект", "ОПТ", 5, 1, {head, "Ф1;Корвалол капли 25мл;Фармстандарт;42,00;35,00;10;200"}},
    };
    int n = 0;
    for (const Supplied &s : suppliers) {
        const qint64 org = Supplier(QString::fromUtf8(s.name));
        // Here n still has its value from the previous pass, so the first supplier's number ends
        // in 30.
        Exec(QStringLiteral("update orgs set telephone = :t where id = :o"), {QStringLiteral("(495) 100-20-%1").arg(30 + n), org});
        const qint64 h = Header(org, QString::fromUtf8(s.code), s.canUse);
        // The counter is raised inside the parameter list. Braced lists are evaluated from left to
        // right, so the mail address after it already uses the new number. The pattern is joined
        // with + because arg() would take the "%1" in "price_%1%.csv" as its placeholder and drop
        // the percent sign that has to stay.
        Exec(QStringLiteral("update prices_headers set discount = :d, comments = :c, import_filename = 'price.csv', "
                            "import_filepattern = :p, export_out_preq_email = :m where id = :h"),
             {s.discount, QStringLiteral("Прайс от поставщика"), QStringLiteral("price_%") + QString::number(++n) + QStringLiteral("%.csv"),
              QStringLiteral("zakaz%1@example.ru").arg(n), h});
        auto l = Loader(h);
        // Uses the raised counter, so the files are p1.csv to p5.csv, and loads each into the
        // header just made.
        l->LoadFromTXT(File(QStringLiteral("p%1.csv").arg(n), s.file), QStringLiteral(";"));
    }
    RegisterPurchasingWindows();
    auto *list = CreateRefForm<TPricesHeadersForm>(nullptr);
    list->show();
    list->ActionRefreshExecute();
    list->resize(1500, 330);
    // Lets the new size take effect before the picture is taken.
    QApplication::processEvents();
    // Four of the five suppliers were entered with canUse = 1.
    EXPECT_EQ(ListRows(*list, {QStringLiteral("CAN_USE_TEXT")}).count(QStringLiteral("Готов")), 4);
    const QString file = QStringLiteral("/tmp/purchasing_price_headers.png");
    EXPECT_TRUE(list->grab().save(file));
    delete list;
}
