#pragma once
// The client book ("Покупатели"): clients are ORGS rows with IS_OUT_ORGS = 1, with three card
// values among the organisation's extra values (ORGS_ADV: PLACE_WORK, POSITION_WORK,
// SOURCE_INFO) and a photo (ORGS_IMAGES).
//
// Card rules (the edit form is a card, RefCardValues.h):
// - NAME as typed when not empty; else last, first and middle name joined by blanks through
//   DeleteSpaces, "?" when that is empty. Name parts, BARCODE: an empty text writes Null.
//   Address, contacts, INN, membership type, comment and the three card values: a text empty
//   after trimming writes Null, any other text is written as typed.
// - SEX: 0, 1, 2 select that item of "Не указано", "Мужской", "Женский", anything else the
//   first; the first item writes Null. COMMON_DISCOUNT 0 writes Null. IS_OUT_ORGS is always 1.
// - Opening a card needs "REF:ORGS:CARD" or "REF:ORGS:EDIT" ("Нет доступа к карточкам
//   контрагента данной группе пользователей"); "Принять" follows "REF:ORGS:EDIT", the three
//   telephones "REF:ORGS:EDIT:TELEPHONE", the manager "REF:CLUBMANS:EDIT:MANAGER".
// - The photo shown is the client's only ORGS_IMAGES row, else its first main row, else its
//   first row. The form hands back the picture as bytes in its file's format (Null when the
//   picture was cleared) with the changed flag.
// - After the ORGS row is written, in the same write transaction: the three card rows (update
//   or insert matching ID_ORGS, NAME) on every save, then, when the picture changed: a
//   cleared picture deletes the shown row (nothing when there was none); a new one is packed
//   as a zlib stream (PACKED_TYPE 2) and updates the shown row or inserts one, with IS_MAIN 1.
//   Any failure rolls the whole save back: the client stays as it was.
// - A new client is checked for namesakes before it is accepted: the full name, else last and
//   first name, normalised as NAME_NORM is; with matches the user is asked "Найдены клиенты с
//   совпадающим с ФИО (" + count + ")." + line break + "Продолжить?".
#include "RefCardValues.h"

class tp2RefElementClubMans : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementClubMans(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditClubmansForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefClubMansForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnAfterUpdate() override;

    // The card values of the photo and the card rows (control names of the card).
    static const QString ImageData;     // shown: the stored bytes (Null when none); read: the picture's bytes or Null
    static const QString ImageExt;      // shown: the stored file's extension
    static const QString ImagePacked;   // shown: the stored packing kind
    static const QString ImageChanged;  // read: the picture was loaded or cleared in the dialog
    static const QString IdImage;       // shown and read: the ORGS_IMAGES row shown, 0 when none
    static const QString FileNameImage; // shown and read: the file name without folder
    static const QString ImageError;    // shown: set when the stored picture could not be read
    // The card rows: (ORGS_ADV name, control).
    static const std::vector<std::pair<QString, QString>> &CardRows();
    // The items of EditSex.
    static QStringList SexItems();
    // The enumerations of the three drop-downs: (control, enumeration name).
    static const std::vector<std::pair<QString, QString>> &Enumerations();

    // NAME as the card writes it.
    static QString ClientName(const QString &FullName, const QString &LastName, const QString &FirstName, const QString &MiddleName);
    // The namesake check of "Принять" for the card's values: true to accept. An existing client
    // (ID not empty) is never checked.
    bool AcceptCard(const TCardValues &Values);
    // The number of organisations whose NAME_NORM is the normalised name.
    qint64 NamesakeCount(const QString &Name);
};
