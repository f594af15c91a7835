/*
 * Builds a page with two matching groups of controls and moves their values between the widgets,
 * the local settings and a grid. The widgets hold the working state: Load fills them, Save writes
 * them out, and ApplyRules turns what they show at that moment into two named grid rules. Nothing
 * here calls Load or ApplyRules, so the owner must call them itself, for example ApplyRules from
 * OnAccept. The key names appear in both Load and Save and have to stay the same in the two.
 */
#include "ContractColorsPage.h"

#include "AppIniFile.h"
#include "ColorBox.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Section = QStringLiteral("contract_colors");
} // namespace

TContractColorsPage::TContractColorsPage(bool Writes, QWidget *parent) : QWidget(parent), FWrites(Writes)
{
    auto *cf = new QFormLayout(this);
    // The member pointer comes in by reference, so one call both creates the box and fills the
    // field. The default is also made the current selection, which gives Load something to fall
    // back on: with no stored keys the inactive font stays clGray and the other three colours stay
    // clNone.
    auto colour = [&](ColorBox *&b, const char *name, const QString &caption, TColor def) {
        b = new ColorBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->AddSettingsItems();
        b->SetDefaultColor(def);
        b->SetSelected(def);
        cf->addRow(caption, b);
    };
    auto fields = [&](QLineEdit *&e, const char *name) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        cf->addRow(QStringLiteral("поля"), e);
    };
    auto bold = [&](QCheckBox *&c, const char *name) {
        c = new QCheckBox(QStringLiteral("Выделить жирным шрифтом"), this);
        c->setObjectName(QString::fromLatin1(name));
        cf->addRow(c);
    };
    cf->addRow(new QLabel(QStringLiteral("Активные договора:"), this));
    colour(EditActiveColor, "EditActiveColor", QStringLiteral("шрифт"), clNone);
    colour(EditActiveColorBG, "EditActiveColorBG", QStringLiteral("фон"), clNone);
    fields(EditActiveFields, "EditActiveFields");
    bold(CheckActiveBold, "CheckActiveBold");
    cf->addRow(new QLabel(QStringLiteral("Не активные договора:"), this));
    colour(EditNotActiveColor, "EditNotActiveColor", QStringLiteral("шрифт"), clGray);
    colour(EditNotActiveColorBG, "EditNotActiveColorBG", QStringLiteral("фон"), clNone);
    fields(EditNotActiveFields, "EditNotActiveFields");
    bold(CheckNotActiveBold, "CheckNotActiveBold");
    Button1 = new QPushButton(QStringLiteral("Принять"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    cf->addRow(Button1);
    connect(Button1, &QPushButton::clicked, this, [this] {
        // The section is written before OnAccept runs, so a handler that reads the settings again
        // gets the new values. On a page that does not write, the choice lives only in the
        // widgets.
        if (FWrites)
            Save();
        // OnAccept may be left unset, and calling an empty std::function throws.
        if (OnAccept)
            OnAccept();
    });
}

void TContractColorsPage::Load()
{
    TAppIniFile &ini = *GetAppIniFile();
    auto colour = [&](ColorBox *b, const char *key) {
        // The current colour is passed as the default, so a missing key changes nothing. Colours
        // are stored as plain integers, hence the casts here and in Save.
        b->SetSelected(TColor(ini.ReadInteger(Section, QString::fromLatin1(key), int(b->StoredColor()))));
    };
    colour(EditActiveColor, "activecolor");
    colour(EditActiveColorBG, "activecolorbg");
    CheckActiveBold->setChecked(ini.ReadBool(Section, QStringLiteral("activebold"), CheckActiveBold->isChecked()));
    EditActiveFields->setText(ini.ReadString(Section, QStringLiteral("activefields"), EditActiveFields->text()));
    colour(EditNotActiveColor, "notactivecolor");
    colour(EditNotActiveColorBG, "notactivecolorbg");
    CheckNotActiveBold->setChecked(ini.ReadBool(Section, QStringLiteral("notactivebold"), CheckNotActiveBold->isChecked()));
    EditNotActiveFields->setText(ini.ReadString(Section, QStringLiteral("notactivefields"), EditNotActiveFields->text()));
}

void TContractColorsPage::Save()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(Section, QStringLiteral("activecolor"), int(EditActiveColor->StoredColor()));
    ini.WriteInteger(Section, QStringLiteral("activecolorbg"), int(EditActiveColorBG->StoredColor()));
    ini.WriteBool(Section, QStringLiteral("activebold"), CheckActiveBold->isChecked());
    ini.WriteString(Section, QStringLiteral("activefields"), EditActiveFields->text());
    ini.WriteInteger(Section, QStringLiteral("notactivecolor"), int(EditNotActiveColor->StoredColor()));
    ini.WriteInteger(Section, QStringLiteral("notactivecolorbg"), int(EditNotActiveColorBG->StoredColor()));
    ini.WriteBool(Section, QStringLiteral("notactivebold"), CheckNotActiveBold->isChecked());
    ini.WriteString(Section, QStringLiteral("notactivefields"), EditNotActiveFields->text());
}

void TContractColorsPage::ApplyRules(TzvDBGrid *Grid) const
{
    // The values come from the widgets and not from the section, so edits that were never saved
    // take effect too. The rule names are fixed strings; code that looks a rule up on the grid
    // must use the same spelling.
    Grid->SetShowColumnProperty(QStringLiteral("Active"), EditActiveFields->text(), EditActiveColor->StoredColor(),
                                EditActiveColorBG->StoredColor(), CheckActiveBold->isChecked());
    Grid->SetShowColumnProperty(QStringLiteral("NotActive"), EditNotActiveFields->text(), EditNotActiveColor->StoredColor(),
                                EditNotActiveColorBG->StoredColor(), CheckNotActiveBold->isChecked());
}
