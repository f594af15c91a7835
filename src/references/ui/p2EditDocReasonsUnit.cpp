/*
 * Builds the document reason card on two tabs and then fills the marking code lists. The
 * constructor creates those combo boxes empty, and FormCreate finds them again by object name and
 * loads their items from the code tables. The other fields need no second step.
 */
#include "p2EditDocReasonsUnit.h"

#include "ColorBox.h"
#include "Exceptions.h"
#include "MDLPCodeTexts.h"
#include "p2RefElementDocReasonsUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TEditDocReasonsForm::TEditDocReasonsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Основание для документов"));
    auto *main = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    main->addWidget(PageControl);

    auto *basic = new QWidget(PageControl);
    auto *bl = new QVBoxLayout(basic);
    // Each page has an outer vertical layout with a form layout inside it: captioned rows go to
    // the form, check boxes straight to the outer one.
    auto *f = new QFormLayout;
    bl->addLayout(f);
    AddEdit(f, "EditID", QStringLiteral("-ID"))->setReadOnly(true);
    AddEdit(f, "EditCODE", QStringLiteral("- симв.код"));
    AddEdit(f, "EditName", QStringLiteral("-наименование"));
    AddList(f, "EditInvoiceType", QStringLiteral("-тип документа"), DocReasonInvoiceTypeNames());
    AddCheck(bl, "EditIsIn", QStringLiteral("Используется в приходных документах"));
    AddCheck(bl, "EditIsOut", QStringLiteral("Используется в расходных документах"));
    AddCheck(bl, "EditIsPay", QStringLiteral("Используется как форма оплаты"));
    AddCheck(bl, "EditIsAutoMoney", QStringLiteral("Автоматическая оплата"));
    AddCheck(bl, "EditIsMoneyClient", QStringLiteral("Учитывать во взаиморасчетах с покупателями"));
    AddCheck(bl, "EditIsMoneySupplier", QStringLiteral("Учитывать во взаиморасчетах с поставщиками"));
    AddCheck(bl, "EditIsInvoiceClientNeedAgent", QStringLiteral("Расходы - требуется контрагент"));
    AddCheck(bl, "EditIsCashReason", QStringLiteral("Используется в чеках ТЗ"));
    // A second form layout is needed to put the colour rows below the check boxes; rows added to
    // the first one would appear above them.
    auto *cf = new QFormLayout;
    bl->addLayout(cf);
    auto *color = new ColorBox(this);
    color->setObjectName(QStringLiteral("EditInInvoicesColor"));
    cf->addRow(QStringLiteral("Приходы - выделение цветом фона"), color);
    auto *font = new ColorBox(this);
    font->setObjectName(QStringLiteral("EditInInvoicesColorFont"));
    cf->addRow(QStringLiteral("Приходы - выделение цветом шрифта"), font);
    AddCheck(bl, "EditIsEnabled", QStringLiteral("Код активен"));
    bl->addStretch();
    PageControl->addTab(basic, QStringLiteral("Основные"));

    auto *mdlp = new QWidget(PageControl);
    auto *ml = new QVBoxLayout(mdlp);
    auto *mf = new QFormLayout;
    ml->addLayout(mf);
    AddCheck(ml, "EditMDLPRR", QStringLiteral("МДЛП - используется в регистраторе выбытия"));
    // The four lists start empty; FormCreate fills them.
    AddList(mf, "EditMDLPWithdrawalType", QStringLiteral("- МДЛП: тип вывода из оборота"), {});
    AddList(mf, "EditMDLPWithdrawalReason", QStringLiteral("- МДЛП: причина вывода из оборота"), {});
    AddList(mf, "EditMDLPDestructionType", QStringLiteral("МДЛП: Причина (тип) передачи на уничтожение"), {});
    AddList(mf, "EditMDLPDestructionReason", QStringLiteral("МДЛП: Причина (основание) передачи на уничтожение"), {});
    AddCheck(ml, "CheckMDLPOutDisabled", QStringLiteral("МДЛП - в расходных накладных запрещены маркируемые товары"));
    AddCheck(ml, "CheckMDLPOutMixDisabled", QStringLiteral("МДЛП - в расходных накладных запрещены маркируемые товары\nвперемежку с другими"));
    AddCheck(ml, "EditMDLP_WITHDRAWAL_WO_KKT", QStringLiteral("МДЛП - основание используется для продажи мимо ККТ"));
    ml->addStretch();
    PageControl->addTab(mdlp, QStringLiteral("МДЛП"));
    AddButtons(main);
    // Has to be last, because it looks up the combo boxes by name and selects a page, so the
    // widgets and tabs must already exist.
    FormCreate();
}

// Loads the four code lists and brings the first page to the front.
void TEditDocReasonsForm::FormCreate()
{
    // The names must match those given to AddList in the constructor, since the combo box found is
    // used directly. The tables are held by reference and not copied.
    const struct { const char *name; const TMDLPCodeTable &table; } lists[] = {
        {"EditMDLPWithdrawalType", MDLPWithdrawalTypeNames},
        {"EditMDLPWithdrawalReason", MDLPWithdrawalReasonNames},
        {"EditMDLPDestructionType", MDLPDestructionTypeNames},
        {"EditMDLPDestructionReason", MDLPDestructionReasonNames},
    };
    for (const auto &l : lists) {
        // The try block is inside the loop, so an Exception while one list is being built is shown
        // as a hint with the form's class name, and the remaining lists are still filled.
        try {
            auto *c = findChild<QComboBox *>(QString::fromLatin1(l.name));
            // Emptying the list first keeps items from doubling if it already holds some.
            c->clear();
            c->addItems(MDLPCodeItems(l.table));
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при создании формы ") + QString::fromLatin1(metaObject()->className()));
        }
    }
    PageControl->setCurrentIndex(0);
}
