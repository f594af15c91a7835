#include "p2EditUsersUnit.h"

#include "p2RefElementOrgsUnit.h"
#include "p2RefElementUserGroupsUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace {

// The password's mask character is "#" whatever the platform's style draws.
class HashMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

} // namespace

TEditUsersForm::TEditUsersForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Пользователь"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Имя:"));
    AddEdit(f, "EditINN", QStringLiteral("-ИНН"));
    EditPassword = AddEdit(f, "EditPassword", QStringLiteral("-пароль"));
    auto *mask = new HashMaskStyle;
    mask->setParent(EditPassword);
    EditPassword->setStyle(mask);
    EditPassword->setEchoMode(QLineEdit::Password);
    CheckShowPassword = AddCheck(main, "CheckShowPassword", QStringLiteral("Показать пароль"));
    AddRef(f, "EditID_USERS_GROUPS", QStringLiteral("группа"), RefElementClass<tp2RefElementUserGroups>());
    // The storage the cash desk sells from wherever the user has not chosen one of his own.
    AddRef(f, "EditID_STORAGE", QStringLiteral("склад"), RefElementClass<tp2RefElementOrgs>(), {},
           QStringLiteral("FilterIsStorage"));
    AddCheck(main, "EditIsEnabled", QStringLiteral("Пользователь активен"));
    AddEdit(f, "EditID", QStringLiteral("Код"), true);
    AddButtons(main);
    connect(CheckShowPassword, &QCheckBox::toggled, this, &TEditUsersForm::CheckShowPasswordClick);
}

void TEditUsersForm::CheckShowPasswordClick()
{
    EditPassword->setEchoMode(CheckShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}
