/*
 * Serves the organisations' reference book: the list select with its looked-up names, the card of
 * an organisation, and the bank accounts as its detail rows. The tables OrgCardFields and
 * OrgAccountCardFields drive both directions, MakeRefCard filling a card from the element and
 * StoreRefCard writing the read values back. Access is checked when the organisation's card is
 * filled, and a form without the card interface falls to the base class. SetID and SetDefault_ACC
 * tie the detail position to the column ID_ACCOUNT_DEFAULT.
 */
#include "p2RefElementOrgsUnit.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FibHelpers.h"
#include "InterfaceUserProgram.h"
#include "ServiceRegistry.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

// The columns the list and pickers show beside ORGS' own.
const char *const OrgsComputedColumns =
    "  ,(select name  from countries where id = a.id_countries) as name_country"
    "  ,(select name from cities where id = a.id_cities) as name_city"
    "  ,(select name from orgs_groups where id = a.id_orgs_groups) as name_orgs_groups"
    "  ,(select name from orgs_groups where id = a.id_orgs_groups1) as name_orgs_groups1"
    "  ,(select name from orgs where id = a.id_parent_org) as name_org_parent"
    "  ,(select name from orgs where id = a.id_manager) as name_manager"
    "  ,get_orgs_type_name(a.id) as name_org_type"
    "  ,case MDLP_SENT_TYPE when 0 then 'Прямой акцепт' when 1 then 'Обратный акцепт' end as MDLP_SENT_TYPE_NAME";

// Accounts with their bank; an account without a bank is listed too.
const char *const OrgsAccountsSQL =
    "select a.*,b.name as name_bank, b.corr_account,c.name as name_bank_city  from orgs_accounts a left join banks b on  "
    "a.id_banks = b.id  left join cities c on b.id_cities = c.id  where a.id_ORGs=:id_master";

const QString NoCardRightText = QStringLiteral("Нет доступа к карточкам контрагента данной группе пользователей");
const QString SentTypeErrorHeader = QStringLiteral("Ошибка установки поля \"Тип акцепта в МДЛП\"");
const QString NotRegisteredConfirmText = QStringLiteral(
    "Указано, что организация не зарегистрирована в МДЛП,\r\nи одновременно указан адрес Storage_ID МДЛП\r\n\r\nВы уверены?");

// Shorthand for a plain text column; passing false for length, as ID and the comments do, leaves
// the edit without the column's length.
TCardField text(const char *column, const char *control, bool length = true)
{
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), TCardKind::Text, 0, nullptr, length};
}
// Shorthand for the other kinds. The length flag follows from the kind, so it is set for typed and
// trimmed text and stays off for references, flags, lists, numbers and dates; listCount matters
// for the list kinds.
TCardField orgField(const char *column, const char *control, TCardKind kind, int listCount = 0)
{
    // Every text edit is as long as its column.
    const bool text = kind == TCardKind::TextTyped || kind == TCardKind::TextTrim;
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), kind, listCount, nullptr, text};
}

} // namespace

// Without a user service every right is refused, so callers need no check of their own.
bool RefCheckPolicy(const QString &Key)
{
    std::shared_ptr<IInterfaceUserProgram> user = GetUserProgramInterface();
    return user && user->CheckPolicy(Key);
}

// The position is the stored value: 1 is "С НДС", 2 is "Без НДС", and 0 is blank.
const QStringList &OrgMainNDSTypeNames()
{
    static const QStringList names{QString(), QStringLiteral("С НДС"), QStringLiteral("Без НДС")};
    return names;
}

QString OrgMainNDSTypeName(const Variant &Value)
{
    if (Value.isNullOrEmpty())
        return QString();
    // The value is parsed as text, so " 1 " still gives "С НДС", while "abc", -1 or 3 gives an
    // empty name instead of an index out of range.
    bool ok = false;
    const int n = Value.toString().trimmed().toInt(&ok);
    return ok && n >= 0 && n < OrgMainNDSTypeNames().size() ? OrgMainNDSTypeNames().at(n) : QString();
}

// The blank first item shifts the list by one against the column: stored 0 is item 1, "Прямой",
// which agrees with the case on MDLP_SENT_TYPE in the list select.
const QStringList &OrgMDLPSentTypeItems()
{
    static const QStringList items{QString(), QStringLiteral("Прямой"), QStringLiteral("Обратный")};
    return items;
}

// The number in a caption is the stored value and the item's index is one higher, because the
// default comes first: "2)" is item 3. A new item therefore belongs at the end.
const QStringList &OrgFirstNacenTypeItems()
{
    static const QStringList items{QStringLiteral("По-умолчанию"), QStringLiteral("0) ЦП( или ЦР) без НДС, ЦЗ и ЦРоз  с НДС"),
                                   QStringLiteral("1) Все цены изначально без НДС, ЦРозн итоговая + НДС прод."),
                                   QStringLiteral("2) Все цены изначально с НДС закуп в т.ч. "),
                                   QStringLiteral("3) Наценка от цены без НДС, базовая цена - с НДС")};
    return items;
}

// Shifted like the list above: formula "0)" is item 1 and formula "5)" is item 6.
const QStringList &OrgFirstPercFormulaGNVLSItems()
{
    static const QStringList items{QStringLiteral("По-умолчанию"),           QStringLiteral("0) ЦЗ +  ЦП * %нац"),
                                   QStringLiteral("1) ЦЗ +  мин(ЦП,ЦР) * %нац"), QStringLiteral("2) ЦП * (1 +  %нац)"),
                                   QStringLiteral("3) мин(ЦП,ЦР) * ( 1 + %нац)"), QStringLiteral("4) мин(ЦП, ЦЗ)+min(ЦП,ЦР)*%нац"),
                                   QStringLiteral("5) ЦЗ +  мин(ЦП,ЦР,ЦЗ) * %нац")};
    return items;
}

// Pairs each edited column of ORGS with its control and the way the value is converted. The counts
// given to the list kinds (3, 3, 5 and 7) equal the lengths of the item lists above and must grow
// with them. OrgCardMayClose and OnGetValues look up some of these control names as literal text,
// so renaming a control here means changing it there too.
const TCardFields &OrgCardFields()
{
    static const TCardFields fields{
        text("ID", "EditID", false),
        orgField("NAME", "EditName", TCardKind::TextTyped),
        text("INN", "EditINN"),
        text("KPP", "EditKPP"),
        text("CODE", "EditCode"),
        text("CODE1", "EditCode1"),
        orgField("ID_PARENT_ORG", "EditID_PARENT_ORG", TCardKind::Ref),
        orgField("ID_ORGS_GROUPS", "EditGroup", TCardKind::Ref),
        orgField("ID_ORGS_GROUPS1", "EditGroup1", TCardKind::Ref),
        orgField("IS_STORAGE", "CheckIsStorage", TCardKind::Flag),
        orgField("IS_DIVISION", "CheckIsDivision", TCardKind::Flag),
        orgField("IS_IN_ORGS", "CheckIsInOrgs", TCardKind::Flag),
        orgField("IS_OUT_ORGS", "CheckIsOutOrgs", TCardKind::Flag),
        orgField("IS_AGENT", "CheckIsAgent", TCardKind::Flag),
        orgField("IS_SOURCE_FINANCE", "CheckIsSourceFinance", TCardKind::Flag),
        orgField("IS_CONSIGN", "CheckIsConsign", TCardKind::Flag),
        orgField("IS_CASH_CLIENT", "CheckIsCashClient", TCardKind::Flag),
        orgField("IS_PERFORMER", "CheckIsPerformer", TCardKind::Flag),
        orgField("IS_CURATOR", "CheckIsCurator", TCardKind::Flag),
        text("OGRN", "EditOGRN"),
        text("OKPO", "EditOKPO"),
        text("OKONH", "EditOKONH"),
        text("SMALLNAME", "EditSmallName"),
        text("NAME_ENGLISH", "EditNameEng"),
        orgField("ID_COUNTRIES", "EditCountry", TCardKind::Ref),
        orgField("ID_CITIES", "EditCity", TCardKind::Ref),
        orgField("ID_CURATOR", "EditCurator", TCardKind::Ref),
        text("ADDRESS", "EditAddress"),
        text("ADDRESS_REAL", "EditAddressReal"),
        text("COMMENTS", "EditComment", false),
        text("EDO_NAME", "EditEDOName"),
        text("FIAS_ADDRESS", "EditFIAS_ADDRESS"),
        text("NAME_DIRECTOR", "EditDirector"),
        text("POST_DIRECTOR", "EditDirectorPost"),
        text("NAME_CONTACT", "EditContact"),
        text("TELEPHONE", "EditTelephone"),
        text("FAX", "EditFax"),
        text("EMAIL", "EditEMail"),
        text("MDLP_SYS_ID", "EditMDLPSysID"),
        text("MDLP_STORAGE_ID", "EditMDLPStorageID"),
        orgField("MDLP_NOTREGISTERED", "CheckMDLPNotRegistered", TCardKind::Flag),
        orgField("MDLP_SENT_TYPE", "EditMDLPSentType", TCardKind::ListPlusOne, 3),
        orgField("MDLP_AUTO_ANSWER_TO_415", "CheckMDLPAutoAnswerTo415", TCardKind::Flag),
        orgField("MDLP_416_SSCC_ADV", "CheckMDLP416SSCCAdv", TCardKind::Flag),
        orgField("IS_NOTSHIPPING_IN_DOCS", "CheckNotShippingInDocs", TCardKind::Flag),
        orgField("PAY_PERIOD_W", "EditPayPeriodW", TCardKind::IntNullZero),
        orgField("PAY_PERIOD_S", "EditPayPeriodS", TCardKind::IntNullZero),
        orgField("MAIN_NDS_TYPE", "EditMainNDSType", TCardKind::ListValue, 3),
        orgField("FIRST_NACEN_TYPE", "EditFirstNacenType", TCardKind::ListPlusOne, 5),
        orgField("FIRST_PERC_FORMULA_GNVLS", "EditFirstPercentFormulaGNVLS", TCardKind::ListPlusOne, 7),
        orgField("EGAIS_CLIENTREGID", "EditEGAIS_CLIENTREGID", TCardKind::TextTrim),
        orgField("EGAIS_TYPE", "EditEGAIS_TYPE", TCardKind::TextTrim),
        orgField("EGAIS_FULLNAME", "EditEGAIS_FULLNAME", TCardKind::TextTrim),
        orgField("EGAIS_SHORTNAME", "EditEGAIS_SHORTNAME", TCardKind::TextTrim),
        orgField("EGAIS_ADDRESS_COUNTRY", "EditEGAIS_ADDRESS_COUNTRY", TCardKind::TextTrim),
        orgField("EGAIS_ADDRESS_REGIONCODE", "EditEGAIS_ADDRESS_REGIONCODE", TCardKind::TextTrim),
        orgField("EGAIS_ADDRESS_DESCRIPTION", "EditEGAIS_ADDRESS_DESCRIPTION", TCardKind::TextTrim),
        orgField("DISCOUNT_MANUAL", "EditDiscountManual", TCardKind::Flag),
        orgField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        orgField("DATE_DISABLED", "EditDateDisabled", TCardKind::Date),
    };
    return fields;
}

// The columns belong to the account, not the organisation, so this table is used only with the
// detail calls.
const TCardFields &OrgAccountCardFields()
{
    static const TCardFields fields{
        TCardField{QStringLiteral("ACCOUNT"), QStringLiteral("EditShet"), TCardKind::TextTyped, 0, nullptr, true},
        text("COMMENTS", "EditComment", false),
        orgField("ID_BANKS", "EditBank", TCardKind::Ref),
    };
    return fields;
}

QString OrgsIsOutOrgsCaption()
{
    QString caption;
    if (std::shared_ptr<IDMInterface> dm = GetService<IDMInterface>()) {
        const Variant v = dm->GET_DB_VARS(QStringLiteral("ORGS_IS_OUT_ORGS_NAME"));
        if (!v.isNullOrEmpty())
            caption = v.toString();
    }
    // A missing service, a Null setting or one of spaces only leaves the default caption. The
    // trimming serves the test alone; a usable caption is returned with its spaces.
    return caption.trimmed().isEmpty() ? QStringLiteral("Покупатель") : caption;
}

// Only the contradiction of "not registered" together with a storage address asks the user, and
// the card then closes only on the answer 1. An address of spaces counts as empty, and any other
// combination closes without a question.
bool OrgCardMayClose(const TCardValues &Values)
{
    const bool notRegistered = Values.value(QStringLiteral("CheckMDLPNotRegistered")).toBool();
    const QString storageID = Values.value(QStringLiteral("EditMDLPStorageID")).toString().trimmed();
    if (notRegistered && !storageID.isEmpty())
        return GetConfirm(NotRegisteredConfirmText) == 1;
    return true;
}

tp2RefElementOrgs::tp2RefElementOrgs(QObject *AOwner) : TzvRefElement(AOwner) {}

QString tp2RefElementOrgs::SQLText() const
{
    // The select is built on the first call and reused while FSQLText is filled, so the table's
    // metadata is not read for every use. Whichever column list that call produced is kept, the
    // fallback included.
    if (FSQLText.isEmpty()) {
        fib::TableFieldARR meta;
        if (std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>(); dm && dm->GetFibDB())
            fib::GetTableFields(dm->GetFibDB(), QStringLiteral("ORGS"), meta);
        QStringList columns;
        // The alias is needed on each column because the lookups in the select refer to the same
        // row by it; ID becomes A.ID.
        for (const fib::TableFieldREC &f : meta)
            columns << QStringLiteral("A.") + f.FieldName;
        // With no database or no metadata the list would be empty and the select would begin with
        // a comma, so all columns are taken instead.
        if (columns.isEmpty())
            columns << QStringLiteral("A.*");
        FSQLText = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QString::fromUtf8(OrgsComputedColumns)
                   + QStringLiteral(" from ORGS A ");
    }
    return FSQLText;
}

// The parameter :id_master limits the accounts to one organisation. The city shown is that of the
// bank, reached through b, and is Null when the account has no bank.
QString tp2RefElementOrgs::SQLTextDetail() const { return QString::fromUtf8(OrgsAccountsSQL); }

void tp2RefElementOrgs::SetID(const QString &Value)
{
    // The old ID is taken before the base call changes it. Only a real change moves the detail to
    // the default account; setting the same ID again keeps the account the user stands on.
    const QString old = ID();
    TzvRefElement::SetID(Value);
    if (ID() != old)
        SetIDDetail(AsString(QStringLiteral("ID_ACCOUNT_DEFAULT")));
}

void tp2RefElementOrgs::OnGetValues(QObject *Form)
{
    // Either right opens the card. The exception comes before any value is read, so a user with
    // neither sees no data.
    if (!RefCheckPolicy(orgs_rights::Card) && !RefCheckPolicy(orgs_rights::Edit))
        throw Exception(NoCardRightText);
    TRefCard card = MakeRefCard(OrgCardFields(), *this);
    // With the right to view only, the card is shown with its confirm button disabled; the
    // telephone edit depends on a right of its own.
    card.Enabled.insert(QStringLiteral("BtnOk"), RefCheckPolicy(orgs_rights::Edit));
    card.Enabled.insert(QStringLiteral("EditTelephone"), RefCheckPolicy(orgs_rights::EditTelephone));
    // A stored acceptance type that the list cannot show is reported by a hint, and the card still
    // opens afterwards.
    const QString sentTypeError = card.Errors.value(QStringLiteral("EditMDLPSentType"));
    if (!sentTypeError.isEmpty())
        CreateHintE(sentTypeError, SentTypeErrorHeader);
    if (IRefCardForm *f = RefCardForm(Form))
        f->ShowCard(card);
    else
        TzvRefElement::OnGetValues(Form);
}

// Reads with the same field table that filled the card, so a column added to OrgCardFields is both
// shown and stored without a change here. No right is checked at this point; the check is in
// OnGetValues.
void tp2RefElementOrgs::OnSetValues(QObject *Form)
{
    if (IRefCardForm *f = RefCardForm(Form))
        StoreRefCard(OrgCardFields(), f->ReadCard(OrgCardFields()), *this);
    else
        TzvRefElement::OnSetValues(Form);
}

// The last argument, true, makes the helper work on the detail record, the account, instead of the
// organisation. OnSetValuesDetail must pass the same, or account values would be aimed at the
// organisation's columns.
void tp2RefElementOrgs::OnGetValuesDetail(QObject *Form)
{
    if (IRefCardForm *f = RefCardForm(Form))
        f->ShowCard(MakeRefCard(OrgAccountCardFields(), *this, true));
    else
        TzvRefElement::OnGetValuesDetail(Form);
}

void tp2RefElementOrgs::OnSetValuesDetail(QObject *Form)
{
    if (IRefCardForm *f = RefCardForm(Form))
        StoreRefCard(OrgAccountCardFields(), f->ReadCard(OrgAccountCardFields()), *this, true);
    else
        TzvRefElement::OnSetValuesDetail(Form);
}

void tp2RefElementOrgs::SetDefault_ACC()
{
    // Without a current account there is nothing to make the default, and the stored one stays as
    // it is.
    if (IDDetail().isEmpty())
        return;
    // Stores the current account's ID in the organisation's own row, the column from which SetID
    // later picks the account to stand on.
    SetValue(QStringLiteral("ID_ACCOUNT_DEFAULT"), Variant(IDIntDetail()));
    Update();
    // The views are refreshed only after Update, so that they read the new default. Each of the
    // three owners may be absent and is then skipped.
    if (IzvRefControlInterface *c = OwnerControl())
        c->Open();
    if (IRefComboEditLink *l = OwnerComboEdit())
        l->RefreshComboEditText();
    if (IzvRefControlInterfaceDetail *d = OwnerControlDetail())
        d->OpenDetail();
}
