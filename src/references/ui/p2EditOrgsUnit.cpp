/*
 * Holds two cards: the counterparty with its tabs, and the bank account of an organisation. Both
 * keep dependent fields in step through handlers passed to AddRef, which react when a reference
 * changes. On the counterparty card the city and the country correct each other; on the account
 * card the chosen bank supplies the correspondent account and the BIK.
 */
#include "p2EditOrgsUnit.h"

#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "p2RefElementBanksUnit.h"
#include "p2RefElementCitiesUnit.h"
#include "p2RefElementCountriesUnit.h"
#include "p2RefElementCuratorsUnit.h"
#include "p2RefElementOrgGroupsUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Adds a tab and returns its widget, handing the new form layout back through form. The widget's
// own layout is a QVBoxLayout with the form as its first item, and the constructor's static_casts
// rely on that type.
QWidget *page(QTabWidget *tabs, const QString &caption, QFormLayout **form)
{
    auto *w = new QWidget(tabs);
    auto *v = new QVBoxLayout(w);
    *form = new QFormLayout;
    v->addLayout(*form);
    tabs->addTab(w, caption);
    return w;
}

} // namespace

TEditOrgsForm::TEditOrgsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Контрагент"));
    auto *main = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    main->addWidget(PageControl);

    // Reused for every tab: each call of page() points it at the new tab's form, so the rows that
    // follow land on the tab created last.
    QFormLayout *f = nullptr;
    QWidget *p = page(PageControl, QStringLiteral("Основные"), &f);
    AddEdit(f, "EditID", QString(), true);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    AddEdit(f, "EditINN", QStringLiteral("-ИНН"));
    AddEdit(f, "EditKPP", QStringLiteral("-КПП"));
    AddEdit(f, "EditCode", QStringLiteral("-код"));
    AddEdit(f, "EditCode1", QStringLiteral("-код 1"));
    AddRef(f, "EditID_PARENT_ORG", QStringLiteral("-головное предприятие"), RefElementClass<tp2RefElementOrgs>());
    AddRef(f, "EditGroup", QStringLiteral("-группа"), RefElementClass<tp2RefElementOrgGroups>());
    AddRef(f, "EditGroup1", QStringLiteral("-альт. группа"), RefElementClass<tp2RefElementOrgGroups>());
    auto *types = new QGroupBox(QStringLiteral("Тип"), p);
    auto *tl = new QVBoxLayout(types);
    AddCheck(tl, "CheckIsStorage", QStringLiteral("Внутреннее предприятие (Склад/АП/Магазин/Торговая точка)"));
    AddCheck(tl, "CheckIsDivision", QStringLiteral("Зал/Отдел"));
    AddCheck(tl, "CheckIsInOrgs", QStringLiteral("Поставщик"));
    CheckIsOutOrgs = AddCheck(tl, "CheckIsOutOrgs", OrgsIsOutOrgsCaption());
    AddCheck(tl, "CheckIsAgent", QStringLiteral("Менеджер/Торговый агент"));
    AddCheck(tl, "CheckIsSourceFinance", QStringLiteral("Источник финансирования"));
    AddCheck(tl, "CheckIsConsign", QStringLiteral("Грузополучатель/-отправитель"));
    AddCheck(tl, "CheckIsCashClient", QStringLiteral("Клиент дисконтной системы"));
    AddCheck(tl, "CheckIsPerformer", QStringLiteral("Исполнитель"));
    AddCheck(tl, "CheckIsCurator", QStringLiteral("Куратор"));
    // Goes into the page's outer layout, so the group stands below the form rows.
    p->layout()->addWidget(types);

    page(PageControl, QStringLiteral("Дополнительные"), &f);
    AddEdit(f, "EditOGRN", QStringLiteral("-ОГРН"));
    AddEdit(f, "EditOKPO", QStringLiteral("-ОКПО"));
    AddEdit(f, "EditOKONH", QStringLiteral("-ОКВЭД \r\n (ОКОНХ)"));
    AddEdit(f, "EditSmallName", QStringLiteral("-наимен. \r\nукороч."));
    AddEdit(f, "EditNameEng", QStringLiteral("-EN"));
    // The fields are kept as members because the two handlers read and change each other's field.
    EditCountry = AddRef(f, "EditCountry", QStringLiteral("-страна"), RefElementClass<Tp2RefElementCountries>(),
                         [this](QObject *) { EditCountrySetID(); });
    EditCity = AddRef(f, "EditCity", QStringLiteral("-город"), RefElementClass<Tp2RefElementCities>(), [this](QObject *) { EditCitySetID(); });
    AddRef(f, "EditCurator", QStringLiteral("-куратор"), RefElementClass<tp2RefElementCurators>());
    AddEdit(f, "EditAddress", QStringLiteral("-адрес"));
    AddEdit(f, "EditAddressReal", QStringLiteral("-адрес \r\nфакт."));
    auto *comment = new QPlainTextEdit(this);
    comment->setObjectName(QStringLiteral("EditComment"));
    f->addRow(QStringLiteral("-коммен-\r\nтарии"), comment);
    AddEdit(f, "EditEDOName", QStringLiteral("-система ЭДО"));
    AddEdit(f, "EditFIAS_ADDRESS", QStringLiteral("-адрес ФИАС"));

    page(PageControl, QStringLiteral("Контакты"), &f);
    AddEdit(f, "EditDirector", QStringLiteral("-директор"));
    AddEdit(f, "EditDirectorPost", QStringLiteral("-директор\r\nдолжность"));
    AddEdit(f, "EditContact", QStringLiteral("-контакт.\r\nлицо"));
    AddEdit(f, "EditTelephone", QStringLiteral("-телефон"));
    AddEdit(f, "EditFax", QStringLiteral("-факс"));
    AddEdit(f, "EditEMail", QStringLiteral("-e-mail"));

    p = page(PageControl, QStringLiteral("МДЛП"), &f);
    AddEdit(f, "EditMDLPSysID", QStringLiteral("- ID организации в МДЛП (SYS_ID)"));
    AddEdit(f, "EditMDLPStorageID", QStringLiteral("- ID адреса организации (STORAGE_ID)"));
    AddList(f, "EditMDLPSentType", QStringLiteral("- тип акцепта по-умолчанию"), OrgMDLPSentTypeItems());
    // page() gives each tab a QVBoxLayout, so the cast holds; the check boxes go under the form
    // rows.
    auto *ml = static_cast<QVBoxLayout *>(p->layout());
    AddCheck(ml, "CheckMDLPNotRegistered", QStringLiteral("- Не зарегистрирован в МДЛП (разрешена 441 схема)"));
    AddCheck(ml, "CheckMDLPAutoAnswerTo415", QStringLiteral("- автоответ на прямой акцепт"));
    AddCheck(ml, "CheckMDLP416SSCCAdv", QStringLiteral("- 416 - расширенный SSCC"));

    p = page(PageControl, QStringLiteral("Документы"), &f);
    auto *pay = new QGroupBox(QStringLiteral("Период оплаты документов"), p);
    auto *pf = new QFormLayout(pay);
    AddEdit(pf, "EditPayPeriodW", QStringLiteral("-зима"), true);
    AddEdit(pf, "EditPayPeriodS", QStringLiteral("-лето"), true);
    // A row with a single widget spans both columns, so the group takes the full width and the tax
    // type follows below it.
    f->addRow(pay);
    AddList(f, "EditMainNDSType", QStringLiteral("- тип НДС"), OrgMainNDSTypeNames());
    AddCheck(static_cast<QVBoxLayout *>(p->layout()), "CheckNotShippingInDocs", QStringLiteral("Новые приходные накладные оставлять не отруженными"));

    page(PageControl, QStringLiteral("ЖНВЛС"), &f);
    AddList(f, "EditFirstNacenType", QStringLiteral("Расчет налогов в наценке от цены произв-ля"), OrgFirstNacenTypeItems());
    AddList(f, "EditFirstPercentFormulaGNVLS", QStringLiteral("Расчет наценки от производителя для ЖНВЛС"), OrgFirstPercFormulaGNVLSItems());

    page(PageControl, QStringLiteral("ЕГАИС"), &f);
    AddEdit(f, "EditEGAIS_CLIENTREGID", QStringLiteral("- REGID"));
    AddEdit(f, "EditEGAIS_TYPE", QStringLiteral("-тип контрагента"));
    AddEdit(f, "EditEGAIS_FULLNAME", QStringLiteral("-полное наименование"));
    AddEdit(f, "EditEGAIS_SHORTNAME", QStringLiteral("-укороченное наименование"));
    AddEdit(f, "EditEGAIS_ADDRESS_COUNTRY", QStringLiteral("-код страны"));
    AddEdit(f, "EditEGAIS_ADDRESS_REGIONCODE", QStringLiteral("-код региона"));
    AddEdit(f, "EditEGAIS_ADDRESS_DESCRIPTION", QStringLiteral("-адрес"));

    p = page(PageControl, QStringLiteral("Дисконт"), &f);
    AddCheck(static_cast<QVBoxLayout *>(p->layout()), "EditDiscountManual", QStringLiteral("Дисконтники: % устанавливается вручную"));

    // Done once all the tabs are filled, so the stretch is the last item on each page and pushes
    // the content to the top. Anything added to an outer layout later would end up below the gap.
    for (int i = 0; i < PageControl->count(); ++i)
        static_cast<QVBoxLayout *>(PageControl->widget(i)->layout())->addStretch();

    // Placed outside the tabs, so the active flag and its date stay visible on whichever page is
    // open.
    auto *bottom = new QHBoxLayout;
    auto *enabled = new QCheckBox(QStringLiteral("Активен"), this);
    enabled->setObjectName(QStringLiteral("CheckIsEnabled"));
    bottom->addWidget(enabled);
    auto *date = new DateEdit(this);
    date->setObjectName(QStringLiteral("EditDateDisabled"));
    // Qt shows this text while the date is at its minimum. It is one space because an empty string
    // would switch the special text off.
    date->setSpecialValueText(QStringLiteral(" "));
    date->setToolTip(QStringLiteral("Дата активации/дезактивации"));
    bottom->addWidget(date);
    bottom->addStretch();
    main->addLayout(bottom);
    AddButtons(main);
    PageControl->setCurrentIndex(0);
}

// Drops the city when it does not belong to the country just chosen. With a city of country 1
// selected, choosing country 2 compares 1 with 2 and clears the city; choosing country 1 again
// keeps it.
void TEditOrgsForm::EditCountrySetID()
{
    TzvRefElement *city = GetElement(EditCity, true);
    // While Showing is set the pair is left as it is, and without a city there is nothing to
    // compare.
    if (Showing || city->IDInt() == 0)
        return;
    // A city with no country counts as country 0, so it stays only while no country is bound.
    const qint64 cityCountry = city->IsNull(QStringLiteral("ID_COUNTRIES")) ? 0 : city->AsInt64(QStringLiteral("ID_COUNTRIES"));
    if (cityCountry != BoundID(EditCountry))
        SetBoundID(EditCity, 0);
}

// The opposite direction: the city decides and the country follows. Choosing a city of country 3
// while country 1 is bound sets the country to 3. A city without a country clears it, and clearing
// the city itself changes nothing.
void TEditOrgsForm::EditCitySetID()
{
    TzvRefElement *city = GetElement(EditCity, true);
    if (Showing || city->IDInt() == 0)
        return;
    const qint64 cityCountry = city->IsNull(QStringLiteral("ID_COUNTRIES")) ? 0 : city->AsInt64(QStringLiteral("ID_COUNTRIES"));
    // Written only when it differs. Once the country is set, the comparison in EditCountrySetID
    // finds both sides equal and the city is kept.
    if (cityCountry != BoundID(EditCountry))
        SetBoundID(EditCountry, cityCountry);
}

// The current field values are read through OrgCardFields(), and the result of OrgCardMayClose
// decides whether the card is accepted.
bool TEditOrgsForm::AcceptCard() { return OrgCardMayClose(ReadCard(OrgCardFields())); }

// Builds the account card. The correspondent account and the BIK are read-only because
// EditBankSetID fills them from the bank, so typed values would be replaced at the next choice.
TEditOrg_ACCForm::TEditOrg_ACCForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор счетов организации"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditShet", QStringLiteral("Счет"), true);
    EditBank = AddRef(f, "EditBank", QStringLiteral("Банк"), RefElementClass<Tp2RefElementBanks>(), [this](QObject *) { EditBankSetID(); });
    EditCOR = AddEdit(f, "EditCOR", QStringLiteral("Корр. счет"));
    EditCOR->setReadOnly(true);
    EditBik = AddEdit(f, "EditBik", QStringLiteral("БИК"));
    EditBik->setReadOnly(true);
    auto *comment = new QPlainTextEdit(this);
    comment->setObjectName(QStringLiteral("EditComment"));
    f->addRow(QStringLiteral("Комментарий"), comment);
    AddButtons(main);
}

// Copies the account and the BIK of the chosen bank into the read-only fields. There is no Showing
// check here, so they are refilled whenever the handler runs.
void TEditOrg_ACCForm::EditBankSetID()
{
    // Both are emptied first, so that when no bank is chosen the early return does not leave the
    // previous bank's details on the card.
    EditCOR->clear();
    EditBik->clear();
    TzvRefElement *bank = GetElement(EditBank, true);
    if (bank->IDInt() == 0)
        return;
    EditCOR->setText(bank->AsString(QStringLiteral("CORR_ACCOUNT")));
    EditBik->setText(bank->AsString(QStringLiteral("BIK")));
}
