#pragma once
// The program users book (DB_USERS): the login name, the group (Null when none), the storage
// the cash desk sells from where the user chose none of his own (Null when none), the
// taxpayer number (as typed), "Пользователь активен" (ISDISABLED shown inverted) and the
// password, kept only enciphered (EncipherUserPassword): the card shows it deciphered and
// writes it enciphered; a password the cipher cannot keep is refused (CheckProgramPassword)
// and the card stays open. The password's edit takes at most the longest plain text whose
// cipher fits PASS. The filters of report windows pick a user through its list.
#include "RefCardValues.h"

class tp2RefElementusers : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementusers(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("DB_USERS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditUsersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("Tp2RefUsersForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
};

// The longest plain password whose cipher (as many bytes as the text, in Base64) fits a
// column of PassLength characters.
int UserPasswordMaxLength(int PassLength);
// The users list's group condition: "a.id_db_users_groups = " with the ID, or empty text (no
// filter) for 0.
QString UsersGroupCondition(qint64 IDGroup);
