/*
 * Builds the pricing buttons of an invoice window and passes each choice to the pricing engine.
 * The engine is obtained from a callback at each use, after the callback for an open document has
 * agreed, so no engine is kept between clicks. A command marks its item as the menu's default,
 * runs the engine and then refreshes the totals. The incoming window also gets buttons for
 * purchase and producer prices, the outgoing one two more price rules. The default is remembered
 * per window class, and scripts from the database settings extend the menu.
 */
#include "InvoicePricingMenu.h"

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "GetZakupNacForm.h"
#include "NaklNacUnit.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace {

// Stored as UTF-8 bytes and decoded with fromUtf8 where it is shown.
const char *const kNoDocument = "Документ не открыт!\r\nВы не должны были получить возможность нажимать данную\r\n"
                                "кнопку, поэтому обратитесь к разработчику";

QAction *item(QMenu *menu, const char *name, const char *caption)
{
    auto *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

TInvoicePricingMenu::TInvoicePricingMenu(QWidget *Form, QToolBar *Bar, bool IsOutput, std::function<TInvoicePricing()> Engine,
                                         std::function<bool()> IsOpened)
    : QObject(Form), FForm(Form), FIsOutput(IsOutput), FEngine(std::move(Engine)), FIsOpened(std::move(IsOpened))
{
    // Both pricing dialogs run through this function object, and anything but Accepted counts as a
    // cancel. Replacing it lets a caller answer the dialogs without showing them.
    ExecDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    NacenkaButton = new QToolButton(Bar);
    NacenkaButton->setObjectName(QStringLiteral("NacenkaButton"));
    NacenkaButton->setText(QStringLiteral("Расценка"));
    NacenkaButton->setToolTip(QStringLiteral("Определение наценки (надбавки, скидки) для накладной"));
    NacenkaButton->setPopupMode(QToolButton::MenuButtonPopup);
    PMPrices = new QMenu(NacenkaButton);
    PMPrices->setObjectName(QStringLiteral("PMPrices"));
    NacenkaButton->setMenu(PMPrices);
    NStdNac = item(PMPrices, "NStdNac", "Стандартный диалог");
    NNacAltGr = item(PMPrices, "NNacAltGr", "Расценка по значениям фикс.цен и альт.групп (Вариант 1)");
    NNacAltGr1 = item(PMPrices, "NNacAltGr1", "Расценка по значениям фикс.цен и альт.групп (Вариант 2)");
    PMPrices->addSeparator();
    if (IsOutput) {
        NNacFromSpec = item(PMPrices, "NNacFromSpec", "Определение расходной цены по спецификации с покупателем");
        NNacFromFDSC = item(PMPrices, "NNacFromFDSC", "Определение расходной цены по фиксированным надбавкам-скидкам");
        connect(NNacFromSpec, &QAction::triggered, this, [this] { NNacFromSpecClick(); });
        connect(NNacFromFDSC, &QAction::triggered, this, [this] { NNacFromFDSCClick(); });
    }
    PMPrices->setDefaultAction(NStdNac);
    connect(NStdNac, &QAction::triggered, this, [this] { NStdNacClick(); });
    connect(NNacAltGr, &QAction::triggered, this, [this] { NNacAltGrClick(NNacAltGr); });
    connect(NNacAltGr1, &QAction::triggered, this, [this] { NNacAltGrClick(NNacAltGr1); });
    connect(NacenkaButton, &QToolButton::clicked, this, [this] { NacenkaButtonClick(); });
    Bar->addWidget(NacenkaButton);
    // Script items have to join the menu before the default is restored below, or a remembered
    // script would have no item to match. Without a data module the menu simply has none.
    if (TDM *dm = DM())
        AddIniMenuItems(*dm->Ini(), QStringLiteral("pricescripts"), PMPrices, [this](QAction *a) { PMPricesItemClick(a); });
    if (!IsOutput) {
        NacenkaZakupButton = new QToolButton(Bar);
        NacenkaZakupButton->setObjectName(QStringLiteral("NacenkaZakupButton"));
        NacenkaZakupButton->setText(QStringLiteral("Закуп.цены"));
        NacenkaZakupButton->setToolTip(QStringLiteral("Определение закупочной стоимости от цены продажи в приходной накладной"));
        connect(NacenkaZakupButton, &QToolButton::clicked, this, [this] { NacenkaZakupButtonClick(); });
        Bar->addWidget(NacenkaZakupButton);
        SpButtonSetReestrCens = new QToolButton(Bar);
        SpButtonSetReestrCens->setObjectName(QStringLiteral("SpButtonSetReestrCens"));
        SpButtonSetReestrCens->setText(QStringLiteral("Цены произв."));
        connect(SpButtonSetReestrCens, &QToolButton::clicked, this, [this] { SpButtonSetReestrCensClick(); });
        Bar->addWidget(SpButtonSetReestrCens);
    }
    // Must be set before the next call, because RestoreDefaultPMPrices returns at once while it is
    // false.
    FPMPricesCreated = true;
    RestoreDefaultPMPrices();
}

// The run-time class name of the window, so windows of different classes remember their defaults
// separately.
QString TInvoicePricingMenu::Section() const { return QString::fromLatin1(FForm->metaObject()->className()); }

QString TInvoicePricingMenu::DefaultKey() const
{
    // The outgoing menu has two extra items, so one position can mean different commands in the
    // two menus; separate keys keep them apart.
    return FIsOutput ? QStringLiteral("defaultPMPricesIndex1") : QStringLiteral("defaultPMPricesIndex");
}

void TInvoicePricingMenu::SaveDefaultPMPrices()
{
    GetAppIniFile()->WriteInteger(Section(), DefaultKey(), GetDefaultMenuItemIndex(PMPrices, !FIsOutput));
}

void TInvoicePricingMenu::RestoreDefaultPMPrices()
{
    if (!FPMPricesCreated)
        return;
    SetDefaultMenuItemIndex(PMPrices, GetAppIniFile()->ReadInteger(Section(), DefaultKey(), -1), false);
}

void TInvoicePricingMenu::makeDefault(QAction *Item)
{
    // The mark comes first because SaveDefaultPMPrices reads the position back from the menu.
    SetDefaultMenuItem(Item);
    SaveDefaultPMPrices();
}

void TInvoicePricingMenu::totals()
{
    // ShowTotals is optional; calling an empty std::function would throw.
    if (ShowTotals)
        ShowTotals();
}

void TInvoicePricingMenu::NacenkaButtonClick() { ClickDropdownBtn(NacenkaButton); }

void TInvoicePricingMenu::NStdNacClick()
{
    // Only the default mark: the remembered index is not written.
    SetDefaultMenuItem(NStdNac);
    if (!FIsOpened())
        return;
    // The same engine object supplies the dialog's starting values and then applies the accepted
    // ones.
    TInvoicePricing engine = FEngine();
    TNaklNacForm dialog(FForm);
    dialog.SetIsPrihod(!FIsOutput);
    dialog.SetParams(engine.ParamsFromState());
    if (!ExecDialog(dialog))
        return;
    engine.StdNac(dialog.GetParams());
    totals();
}

void TInvoicePricingMenu::NNacAltGrClick(QAction *Item)
{
    // The open test comes before makeDefault here, so a click without a document is not
    // remembered. The two outgoing rules and the scripts remember the choice first and test
    // afterwards.
    if (!FIsOpened())
        return;
    makeDefault(Item);
    TMyWait wait(QStringLiteral("Расценка накладной"));
    // NNacAltGr passes 0 and NNacAltGr1 passes 1. The engine gets a pointer to the local wait
    // object, which lives until this method returns.
    FEngine().NacAltGr(Item == NNacAltGr1 ? 1 : 0, &wait);
    totals();
}

void TInvoicePricingMenu::NNacFromFDSCClick()
{
    makeDefault(NNacFromFDSC);
    if (FIsOpened()) {
        FEngine().NacFromFDSC();
        totals();
    }
}

void TInvoicePricingMenu::NNacFromSpecClick()
{
    makeDefault(NNacFromSpec);
    if (FIsOpened()) {
        FEngine().NacFromSpec();
        totals();
    }
}

void TInvoicePricingMenu::PMPricesItemClick(QAction *Item)
{
    makeDefault(Item);
    if (FIsOpened()) {
        // The item's hint and caption are the script's two arguments, so changing either on the
        // action changes what is run.
        FEngine().RunPriceScript(Item->toolTip(), Item->text());
        totals();
    }
}

void TInvoicePricingMenu::NacenkaZakupButtonClick()
{
    if (!FIsOpened())
        return;
    TGetZakupNacForm dialog(FForm);
    if (!ExecDialog(dialog))
        return;
    // The fields are read after acceptance, while the local dialog still exists. The last argument
    // is true for the second entry of the list; the first entry, or none, gives false.
    FEngine().ZakupNac(dialog.EditPercent->value(), dialog.EditRound->value(), dialog.EditCenaType->currentIndex() == 1);
    totals();
}

void TInvoicePricingMenu::SpButtonSetReestrCensClick()
{
    // Unlike the other commands, this one reports a missing document instead of returning
    // silently.
    if (!FIsOpened()) {
        CreateHintE(QString::fromUtf8(kNoDocument));
        return;
    }
    try {
        FEngine().SetReestrCens();
        // Inside the try block, so an Exception raised while refreshing the totals is reported in
        // the same hint.
        totals();
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Ошибка: ") + e.message());
    }
}
