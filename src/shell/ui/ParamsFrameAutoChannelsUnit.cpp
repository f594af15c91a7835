/*
 * Edits the accounts used for sending messages. The Mailprocessor, ICQ and Telegram fields are
 * bound through PARAMS_APP, while the built-in mail client is set up in a dialog of its own,
 * opened by a button.
 */
#include "ParamsFrameAutoChannelsUnit.h"

#include "CheckMailParams.h"

#include <QPushButton>

TParamsFrameAUTOChannels::TParamsFrameAUTOChannels(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOChannels"));
    QPushButton *mail =
        AddButton(QStringLiteral("MailEditBtn"), QStringLiteral("Параметры встроенного SMTP-клиента \r\n(электронная почта)"));
    // The mail dialog works on the local settings directly and has no binding on this page.
    connect(mail, &QPushButton::clicked, this, &TParamsFrameAUTOChannels::MailEditBtnClick);
    AddGroup(QStringLiteral("Программа Mailprocessor (параметры подключения):"));
    BindText(AddEdit(QStringLiteral("EditMailProcessorUsername"), QStringLiteral("имя пользователя")),
             PARAMS_APP(MailProcessorUsername));
    QLineEdit *password = AddEdit(QStringLiteral("EditMailProcessorPassword"), QStringLiteral("пароль"));
    // Hides the typed characters on screen only; the binding below still reads the real text.
    password->setEchoMode(QLineEdit::Password);
    BindText(password, PARAMS_APP(MailProcessorPassword), true);
    AddGroup(QStringLiteral("ICQ:"));
    BindText(AddEdit(QStringLiteral("EditICQFrom"), QStringLiteral("- ID отправителя")), PARAMS_APP(ICQFrom));
    BindText(AddEdit(QStringLiteral("EditICQTo"), QStringLiteral("- ID получателя")), PARAMS_APP(ICQTo));
    AddGroup(QStringLiteral("Telegram:"));
    // The captions repeat those of the ICQ group, so only the group heading tells the two pairs
    // apart.
    BindText(AddEdit(QStringLiteral("EditTelegramFrom"), QStringLiteral("- ID отправителя")), PARAMS_APP(TelegramFrom));
    BindText(AddEdit(QStringLiteral("EditTelegramTo"), QStringLiteral("- ID получателя")), PARAMS_APP(TelegramTo));
}

// The mail settings live in the workstation's local settings, where the mail sender reads them.
void TParamsFrameAUTOChannels::MailEditBtnClick() { EditMailParams(&ParamsAppIni(), cmpAll); }
