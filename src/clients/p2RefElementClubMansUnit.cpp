/*
 * Shows and stores a client's card whose data is spread over an ORGS row, three ORGS_ADV rows and
 * one ORGS_IMAGES row. OnGetValues gathers them into one card for the form. OnSetValues moves the
 * form's answer into the element's values, including the card rows and the photo, which have no
 * place in CardFields. OnAfterUpdate later writes those extra values to their own tables, so it
 * depends on the value names OnSetValues has set. AcceptCard works on the form's values alone and
 * looks for namesakes of a new client.
 */
#include "p2RefElementClubMansUnit.h"

#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvIniUnit.h"
#include "zvStringUtils.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

// Columns written "blank to Null": as typed, but Null when empty after trimming.
const char *const kBlankToNull[] = {"ADDRESS", "EMAIL", "TELEPHONE", "TELEPHONE_MOBILE", "TELEPHONE_HOME", "SKYPE",
                                    "ICQ", "INN", "TYPE_ORG_TEXT", "COMMENTS"};

// Trimming serves the test only: "   " becomes Null, while " a " keeps its blanks.
Variant BlankToNull(const Variant &v)
{
    if (v.isNullOrEmpty() || v.toString().trimmed().isEmpty())
        return Variant::null();
    return Variant(v.toString());
}

const QString kNoCardAccess = QStringLiteral("Нет доступа к карточкам контрагента данной группе пользователей");

bool Allowed(const char *key) { return UserProgram()->CheckPolicy(QString::fromLatin1(key)); }

// Columns and fragments of the list select.
const QString kListSelect = QStringLiteral(
    "select a.*,"
    "(select name from countries where id = a.id_countries) as name_country,"
    "(select name from cities where id = a.id_cities) as name_city,"
    "(select name from orgs_groups where id = a.id_orgs_groups) as name_orgs_groups,"
    "(select name from orgs where id = a.id_parent_org) as name_org_parent,"
    "(select name from orgs where id = a.id_curator) as name_curator,"
    "(select name from orgs where id = a.ID_MANAGER) as name_manager,"
    "get_orgs_type_name(a.id) as name_org_type,"
    "case a.sex when 1 then 'Мужской' when 2 then 'Женский' end as sex_name,"
    "(select first 1 FValue from orgs_adv where id_orgs = a.id and name = 'PLACE_WORK') as PLACE_WORK,"
    "(select first 1 FValue from orgs_adv where id_orgs = a.id and name = 'POSITION_WORK') as POSITION_WORK,"
    "(select first 1 FValue from orgs_adv where id_orgs = a.id and name = 'SOURCE_INFO') as SOURCE_INFO,"
    "(select first 1 image from orgs_images where id_orgs = a.id and is_main = 1) as image,"
    "(select first 1 filename from orgs_images where id_orgs = a.id and is_main = 1) as image_filename,"
    "(select first 1 packed_type from orgs_images where id_orgs = a.id and is_main = 1) as image_packed_type"
    " from %1 a where is_out_orgs=1"
    " and (@@ManagerFilter%1=1@) and (@@ManagerNameFilter%1=1@) and (@@HasBarcodeFilter%1=1@)"
    " and (@@MinDateCC%1=1@) and (@@MaxDateCC%1=1@)");

} // namespace

// These names are keys in the same map as the control names of the card, so none of them may equal
// the name of a control.
const QString tp2RefElementClubMans::ImageData = QStringLiteral("ImageData");
const QString tp2RefElementClubMans::ImageExt = QStringLiteral("ImageExt");
const QString tp2RefElementClubMans::ImagePacked = QStringLiteral("ImagePacked");
const QString tp2RefElementClubMans::ImageChanged = QStringLiteral("ImageChanged");
const QString tp2RefElementClubMans::IdImage = QStringLiteral("IdImage");
const QString tp2RefElementClubMans::FileNameImage = QStringLiteral("FileNameImage");
const QString tp2RefElementClubMans::ImageError = QStringLiteral("ImageError");

QString tp2RefElementClubMans::SQLText() const
{
    // The first %1 is the table; the macros' defaults keep their own "%1".
    QString s = kListSelect;
    // The replaced text includes " from " and " a" on purpose: QString::arg would fill every %1,
    // also the ones inside the @@ macros.
    return s.replace(QStringLiteral(" from %1 a"), QStringLiteral(" from ") + TableName() + QStringLiteral(" a"));
}

// StoreRefCard writes exactly these columns. The ones that also stand in kBlankToNull are
// corrected afterwards in OnSetValues, so a new optional text column may need an entry in both
// lists. The 3 given for SEX equals the number of entries in SexItems.
const TCardFields &tp2RefElementClubMans::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("LASTNAME", "EditLastName", TCardKind::Text, true),
        CardField("FIRSTNAME", "EditFirstName", TCardKind::Text, true),
        CardField("MIDDLENAME", "EditMiddleName", TCardKind::Text, true),
        CardField("BARCODE", "EditBarcode", TCardKind::Text, true),
        CardField("SEX", "EditSex", TCardKind::ListValue, false, 3),
        CardField("BIRTHDAY", "EditBirthDay", TCardKind::Date),
        CardField("ADDRESS", "EditAddress", TCardKind::TextTyped, true),
        CardField("EMAIL", "EditEMail", TCardKind::TextTyped, true),
        CardField("TELEPHONE", "EditTelephone", TCardKind::TextTyped, true),
        CardField("TELEPHONE_MOBILE", "EditTelephoneMobile", TCardKind::TextTyped, true),
        CardField("TELEPHONE_HOME", "EditTelephoneHome", TCardKind::TextTyped, true),
        CardField("SKYPE", "EditSkype", TCardKind::TextTyped, true),
        CardField("ICQ", "EditICQ", TCardKind::TextTyped, true),
        CardField("INN", "EditINN", TCardKind::TextTyped, true),
        CardField("ID_ORGS_GROUPS", "EditGroup", TCardKind::Ref),
        CardField("ID_MANAGER", "EditManager", TCardKind::Ref),
        CardField("ID_CURATOR", "EditCurator", TCardKind::Ref),
        CardField("TYPE_ORG_TEXT", "EditTypeOrgText", TCardKind::TextTyped),
        CardField("COMMENTS", "EditComment", TCardKind::TextTyped),
        CardField("IS_POTENTIAL", "CheckIsPotential", TCardKind::Flag),
        CardField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        CardField("DATE_DISABLED", "EditDateDisabled", TCardKind::Date),
        CardField("COMMON_DISCOUNT", "EditCommonDiscount", TCardKind::Float),
    };
    return fields;
}

// These values are rows of ORGS_ADV, not ORGS columns, and are therefore kept out of CardFields.
// OnSetValues takes entries 0 to 2 by index: there must be at least three, and a fourth would also
// have to be added there to be read from the form.
const std::vector<std::pair<QString, QString>> &tp2RefElementClubMans::CardRows()
{
    static const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("PLACE_WORK"), QStringLiteral("EditPlaceWork")},
        {QStringLiteral("POSITION_WORK"), QStringLiteral("EditPositionWork")},
        {QStringLiteral("SOURCE_INFO"), QStringLiteral("EditSourceInfo")},
    };
    return rows;
}

// The position of an item is the value stored in SEX, and the list select translates 1 and 2 to
// the same words, so the order must not change.
QStringList tp2RefElementClubMans::SexItems()
{
    return {QStringLiteral("Не указано"), QStringLiteral("Мужской"), QStringLiteral("Женский")};
}

// EditPlaceWork is a card row without an enumeration, while EditTypeOrgText has one although it is
// a plain ORGS column, so this list does not match CardRows.
const std::vector<std::pair<QString, QString>> &tp2RefElementClubMans::Enumerations()
{
    static const std::vector<std::pair<QString, QString>> e{
        {QStringLiteral("EditPositionWork"), QStringLiteral("Должность")},
        {QStringLiteral("EditSourceInfo"), QStringLiteral("ИсточникиИнформации")},
        {QStringLiteral("EditTypeOrgText"), QStringLiteral("ЧленыКлубаТипы")},
    };
    return e;
}

// A full name is returned untouched, even if it consists of blanks only. With all three parts
// empty the joined text is two blanks, and it is DeleteSpaces that has to reduce it to nothing for
// the "?" to appear.
QString tp2RefElementClubMans::ClientName(const QString &FullName, const QString &LastName, const QString &FirstName,
                                          const QString &MiddleName)
{
    if (!FullName.isEmpty())
        return FullName;
    const QString n = DeleteSpaces(LastName + QLatin1Char(' ') + FirstName + QLatin1Char(' ') + MiddleName);
    return n.isEmpty() ? QStringLiteral("?") : n;
}

// A form that is not a card is left to the base class, before any right is checked. For a card,
// either of the two rights is enough, and a refusal is thrown before the photo or the card rows
// are read.
void tp2RefElementClubMans::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    if (!Allowed("REF:ORGS:CARD") && !Allowed("REF:ORGS:EDIT"))
        throw Exception(kNoCardAccess);
    TRefCard card = MakeRefCard(CardFields(), *this);
    // The defaults go in first, so a new client's card has an empty photo and empty card rows.
    // ImageExt and ImagePacked get no default and are present only when a photo row was found.
    card.Values.insert(IdImage, Variant(qint64(0)));
    card.Values.insert(ImageData, Variant::null());
    card.Values.insert(FileNameImage, Variant(QString()));
    const QString id = AsString(QStringLiteral("ID")).trimmed();
    for (const auto &r : CardRows())
        card.Values.insert(r.second, Variant(QString()));
    // An empty ID and an ID of 0 both mean a client not yet stored, for whom there is nothing to
    // read.
    if (!id.isEmpty() && IDInt() != 0) {
        fb::Transaction *tr = QueryRead()->GetTransaction();
        fb::Statement q(nullptr, tr);
        q.SetSQL(QStringLiteral("select * from orgs_images where id_orgs=:id"));
        q.SetParam(QStringLiteral("id"), Variant(IDInt()));
        q.Execute();
        bool have = false, haveMain = false;
        Variant rowId, fileName, image, packed;
        for (; !q.Eof(); q.Next()) {
            const bool isMain = q.Value(QStringLiteral("IS_MAIN")).toInt() != 0;
            // The first row is taken provisionally and gives way once, to the first main row. With
            // IS_MAIN 0, 1, 1 the second row wins and the third is passed over; with 0, 0 the
            // first stays. The select has no order by, so "first" is simply the order in which the
            // server delivers the rows.
            if (!have || (isMain && !haveMain)) {
                rowId = q.Value(QStringLiteral("ID"));
                fileName = q.Value(QStringLiteral("FILENAME"));
                image = q.Value(QStringLiteral("IMAGE"));
                packed = q.Value(QStringLiteral("PACKED_TYPE"));
                haveMain = isMain;
                have = true;
            }
        }
        q.closeCursor();
        if (have) {
            const QString fn = fileName.isNullOrEmpty() ? QString() : fileName.toString();
            // The form returns this ID on saving, and OnAfterUpdate uses it to decide which row to
            // update or delete.
            card.Values.insert(IdImage, Variant(rowId.toInt64()));
            card.Values.insert(FileNameImage, Variant(fn));
            card.Values.insert(ImageExt, Variant(QFileInfo(fn).suffix()));
            card.Values.insert(ImagePacked, Variant(packed.isNullOrEmpty() ? 0 : packed.toInt()));
            // The bytes are passed on as stored, without unpacking; ImagePacked tells the form
            // which packing they have.
            card.Values.insert(ImageData, image.isNullOrEmpty() ? Variant::null() : Variant(image.toBytes()));
        }
        for (const auto &r : CardRows()) {
            const Variant v = uib::UIBQueryValue(QStringLiteral("select FVALUE from orgs_adv where id_orgs = :ID_ORG and name = :name"),
                                                 {Variant(IDInt()), Variant(r.first)}, tr);
            // A client without such a row gives Null here, which is shown as an empty text.
            card.Values.insert(r.second, Variant(v.isNullOrEmpty() ? QString() : v.toString()));
        }
    }
    // The rights set only the enabled state of the controls. The telephones and the manager are in
    // card.Values whatever the rights are.
    card.Enabled.insert(QStringLiteral("BtnOk"), Allowed("REF:ORGS:EDIT"));
    const bool phones = Allowed("REF:ORGS:EDIT:TELEPHONE");
    for (const char *c : {"EditTelephone", "EditTelephoneHome", "EditTelephoneMobile"})
        card.Enabled.insert(QString::fromLatin1(c), phones);
    card.Enabled.insert(QStringLiteral("EditManager"), Allowed("REF:CLUBMANS:EDIT:MANAGER"));
    f->ShowCard(card);
}

// StoreRefCard comes first and the later steps correct what it has put into the element. Moved
// ahead of it, their results would be overwritten by the raw card values.
void tp2RefElementClubMans::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    // The card, then the controls the element reads itself.
    TCardFields all = CardFields();
    // The extra entries need a control name only, because they serve to request values from the
    // form. They are added to a copy, and StoreRefCard gets the plain CardFields, so it never
    // treats them as columns.
    for (const QString &c : {CardRows()[0].second, CardRows()[1].second, CardRows()[2].second, ImageData, ImageChanged, IdImage, FileNameImage}) {
        TCardField extra;
        extra.Control = c;
        all.push_back(extra);
    }
    const TCardValues v = f->ReadCard(all);
    StoreRefCard(CardFields(), v, *this);
    // NAME is read back from the element, where StoreRefCard has just put the typed text; the name
    // parts matter only when that text is empty.
    SetValue(QStringLiteral("NAME"), Variant(ClientName(AsString(QStringLiteral("NAME")), v.value(QStringLiteral("EditLastName")).toString(),
                                                         v.value(QStringLiteral("EditFirstName")).toString(),
                                                         v.value(QStringLiteral("EditMiddleName")).toString())));
    for (const char *c : kBlankToNull)
        SetValue(QString::fromLatin1(c), BlankToNull(GetValue(QString::fromLatin1(c))));
    // Item 0 stands for "not given" and becomes Null, and so does a negative value.
    if (AsInteger(QStringLiteral("SEX")) <= 0)
        SetValue(QStringLiteral("SEX"), Variant::null());
    // The Null test comes first so that an empty discount is not converted to a number.
    if (GetValue(QStringLiteral("COMMON_DISCOUNT")).isNullOrEmpty() || AsDouble(QStringLiteral("COMMON_DISCOUNT")) == 0)
        SetValue(QStringLiteral("COMMON_DISCOUNT"), Variant::null());
    // The list select asks for is_out_orgs=1, so a client saved without this flag would not appear
    // in the book.
    SetValue(QStringLiteral("IS_OUT_ORGS"), Variant(1));
    // Kept in the element under the ORGS_ADV names, where OnAfterUpdate picks them up.
    for (const auto &r : CardRows())
        SetValue(r.first, BlankToNull(v.value(r.second)));
    const Variant image = v.value(ImageData);
    // Null and an empty byte array both mean that there is no picture, and are made one case here
    // so that OnAfterUpdate can decide by a single test.
    SetValue(QStringLiteral("IMAGE"), image.isNullOrEmpty() || image.toBytes().isEmpty() ? Variant::null() : Variant(image.toBytes()));
    // A missing flag counts as unchanged, which leaves the stored photo as it is.
    SetValue(QStringLiteral("IMAGE_CHANGED"), Variant(v.value(ImageChanged).isNullOrEmpty() ? false : v.value(ImageChanged).toBool()));
    SetValue(QStringLiteral("ID_IMAGE"), Variant(qint64(v.value(IdImage).isNullOrEmpty() ? 0 : v.value(IdImage).toInt64())));
    SetValue(QStringLiteral("FILENAME_IMAGE"), BlankToNull(v.value(FileNameImage)));
}

// Works from the element's values alone; the form is not asked again.
void tp2RefElementClubMans::OnAfterUpdate()
{
    fb::Transaction *tr = WriteTransaction();
    // The ID just written: an Int64 after an insert, the card's text after an update.
    const qint64 id = AsString(QStringLiteral("ID")).trimmed().toLongLong();
    // A blank card value is stored as a row with a Null FVALUE, not deleted. Matching on client
    // and name makes repeated saves update the existing row instead of adding another.
    for (const auto &r : CardRows())
        uib::UIBExecSQLTr(QStringLiteral("update or insert into orgs_adv(ID_ORGS,NAME,FVALUE) values (:ID_ORG,:NAME,:FVALUE) matching(id_orgs,name)"),
                          {Variant(id), Variant(r.first), GetValue(r.first)}, tr);
    // Values that never came through the card have no IMAGE_CHANGED; such a save must not touch
    // the photo either.
    if (!ValueExists(QStringLiteral("IMAGE_CHANGED")) || !AsBool(QStringLiteral("IMAGE_CHANGED")))
        return;
    const qint64 idImage = ValueExists(QStringLiteral("ID_IMAGE")) ? AsInt64(QStringLiteral("ID_IMAGE")) : 0;
    const Variant image = GetValue(QStringLiteral("IMAGE"));
    // Only the row that was shown is deleted; other pictures of the client stay. If there was
    // none, the photo was picked and cleared again within the dialog or never existed, and nothing
    // is to be done.
    if (image.isNullOrEmpty()) {
        if (idImage != 0)
            uib::UIBExecSQLTr(QStringLiteral("delete from orgs_images where id = :id"), {Variant(idImage)}, tr);
        return;
    }
    QByteArray raw = image.toBytes();
    // QBuffer works on the array it points to and does not copy it, so raw and packed must outlive
    // their buffers.
    QBuffer source(&raw);
    source.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer dest(&packed);
    dest.open(QIODevice::WriteOnly);
    PackStream(source, dest, -1);
    dest.close();
    const Variant fileName = GetValue(QStringLiteral("FILENAME_IMAGE"));
    // With a shown row 17, row 17 is overwritten; with 0 a new row is added for the client. Both
    // set is_main to 1, since the list select finds its image only among main rows, and this also
    // turns a shown row that was not main into a main one. The packing kind has to be written
    // together with the bytes, as OnGetValues hands both to the form.
    if (idImage != 0)
        uib::UIBExecSQLTr(QStringLiteral("update orgs_images set is_main=1,filename=:filename,image=:image,packed_type = :packed_type where id = :ID"),
                          {fileName, Variant(packed), Variant(2), Variant(idImage)}, tr);
    else
        uib::UIBExecSQLTr(QStringLiteral("insert into orgs_images(id_orgs,filename,image,is_main,packed_type) values (:id_orgs,:filename,:image,1,:packed_type) returning (ID)"),
                          {Variant(id), fileName, Variant(packed), Variant(2)}, tr);
    // The picture is in the table now, so the element does not keep its bytes any longer.
    SetValue(QStringLiteral("IMAGE"), Variant::null());
}

// The database itself normalises the name, so the comparison follows the same rules as its own
// procedures. The count covers all of ORGS, so performers and other organisations of that name are
// included, not just clients. A Null result of the normalising matches no row and gives 0.
qint64 tp2RefElementClubMans::NamesakeCount(const QString &Name)
{
    fb::Transaction *tr = QueryRead()->GetTransaction();
    const Variant norm = uib::UIBQueryValue(QStringLiteral("select result from get_normalize_name_org(get_checked_name(:NM))"), {Variant(Name)}, tr);
    return uib::UIBQueryValue(QStringLiteral("select count(*) from orgs where name_norm = :NM"), {norm}, tr).toInt64();
}

bool tp2RefElementClubMans::AcceptCard(const TCardValues &Values)
{
    const QString id = Values.value(QStringLiteral("EditID")).isNullOrEmpty() ? QString() : Values.value(QStringLiteral("EditID")).toString().trimmed();
    // An ID of "0" is treated like an empty one, as in OnGetValues, so such a card still goes
    // through the check.
    if (!id.isEmpty() && id != QLatin1String("0"))
        return true;
    QString name = Values.value(QStringLiteral("EditName")).isNullOrEmpty() ? QString() : Values.value(QStringLiteral("EditName")).toString();
    if (name.isEmpty())
        name = Values.value(QStringLiteral("EditLastName")).toString() + QLatin1Char(' ') + Values.value(QStringLiteral("EditFirstName")).toString();
    const qint64 n = NamesakeCount(name);
    if (n == 0)
        return true;
    // Only an answer of 1 accepts the card; any other result returns false.
    return GetConfirm(QStringLiteral("Найдены клиенты с совпадающим с ФИО (") + QString::number(n) + QStringLiteral(").") + QLatin1Char('\n')
                      + QStringLiteral("Продолжить?"))
           == 1;
}
