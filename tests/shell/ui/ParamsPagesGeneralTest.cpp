// The general pages: the grid look as the grids and a fresh load see it, the HTTP service and its
// connection test against the workstation's own service on 127.0.0.1, the sound files as the
// sound port plays them, every colour box over its key and default, and the script lists with
// the organisations' database variable and the outgoing register's double click.
#include "ParamsPagesFixture.h"
#include "HttpLink.h"

#include "Codepage.h"
#include "ColorBox.h"
#include "GridColors.h"
#include "HttpJsonService.h"
#include "IniFile.h"
#include "KnownForms.h"
#include "ParamsFrameVisualGridsUnit.h"
#include "ParamsRoundTrip.h"
#include "zvdbGridSaver.h"

#include <QFile>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {
const QString kGridLookPage = u"Общие: Визуальные: Вид таблиц"_s;
const QString kHttpPage = u"Общие: HTTP"_s;

// Every field of the look as text, to compare two looks.
QString lookText(const GlobalGridLook &g)
{
    // The flags and colours are all written as numbers in a fixed order, so two looks are equal
    // when the strings are. A field added to the look has to be added here too, or the comparison
    // passes over it.
    return QStringList{QString::number(g.IsGlobalDrawingStyle),
                       QString::number(g.GlobalDrawingStyle),
                       QString::number(g.GlobalGradientStartColor),
                       QString::number(g.GlobalGradientEndColor),
                       QString::number(g.GlobalGradientHighlightStartColor),
                       QString::number(g.GlobalGradientHighlightEndColor),
                       QString::number(g.GlobalHighlightColor),
                       QString::number(g.GlobalHighlightTextColor),
                       QString::number(g.GlobalLineColor),
                       QString::number(g.GlobalFixedColor),
                       QString::number(g.GlobalTitleHotTrack),
                       QString::number(g.GlobalAlwaysShowSelection),
                       QString::number(g.GlobalStrippedRows),
                       QString::number(g.IsGlobalStrippedColor),
                       QString::number(g.GlobalStrippedColor),
                       QString::number(g.IsGlobalFullRowSelectionColor),
                       QString::number(g.GlobalFullRowSelectionColor)}
        .join(u',');
}

// Gives -1 when the box has no entry for the colour, which the tests use to prove that an entry is
// absent.
int comboIndexOf(QComboBox *c, TColor colour) { return c->findData(int(colour)); }

// A port on 127.0.0.1 that nobody listens on (free at the moment of asking).
int freeLocalPort()
{
    // Port 0 lets the system pick a free port. The socket closes when the function returns, which
    // frees the number for the service under test or leaves it unanswered for the failing
    // connection.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Notes the file names it is asked to play and reports success without touching the file or a
// sound device.
class RecordingSoundPort : public ISoundPort {
public:
    QStringList Played;
    bool PlaySoundFile(const QString &fileName) override
    {
        Played << fileName;
        return true;
    }
};

// One colour box of the colour pages: its page, its key and the default a fresh file shows.
struct ColourBoxCase {
    // Kept as UTF-8 bytes, so callers convert it with QString::fromUtf8 before opening the page.
    const char *page;
    QString box;
    QString section, key;
    quint32 def;
    // Takes the settings object as a parameter, so one case can question both the program's live
    // settings and a freshly loaded copy.
    std::function<quint32(TAppIniFile &)> get;
};

// Prop is pasted in as a method name, which lets the getter be a plain lambda without a capture.
// Box, Section and Key must be string literals because of QStringLiteral, while Page may be a
// variable.
#define GEN_COLOUR(Page, Box, Prop, Section, Key, Def)                                                                 \
    ColourBoxCase                                                                                                      \
    {                                                                                                                  \
        Page, QStringLiteral(Box), QStringLiteral(Section), QStringLiteral(Key), Def,                                  \
            [](TAppIniFile &a) { return a.Prop(); }                                                                    \
    }

// Builds the table that drives the colour test. The order matters in one place: the test gives the
// last entry "Нет" instead of a colour of its own, and the colours of the others come from their
// index.
std::vector<ColourBoxCase> colourBoxes()
{
    const char *std_ = "Общие: Цвета", *acc = "Общие: Цвета: Счета", *abc = "Общие: Цвета: ABC-анализ",
               *bal = "Общие: Цвета: Остатки", *cards = "Общие: Цвета: Атрибуты карточек",
               *goods = "Общие: Цвета: Товары", *inv = "Общие: Цвета: Накладные",
               *money = "Общие: Цвета: Взаиморасчеты", *preq = "Общие: Цвета: Заявки",
               *prices = "Общие: Цвета: Прайс-листы", *prices1 = "Общие: Цвета: Цены";
    // The constants are unsigned because the two system colours do not fit a positive int:
    // 0xFF00000F read as a signed number is -16777201. Comparisons with ReadInteger therefore cast
    // to int, and those with a colour cast to quint32.
    const quint32 none = 0x1FFFFFFF, hotLight = 0xFF00001A, btnFace = 0xFF00000F;
    // Key names are spelled exactly as the settings file has them and often differ from the box
    // name, as in EditColorShelfLife over ColorSHELF_LIFE1. The section differs too, even between
    // boxes of the same page.
    std::vector<ColourBoxCase> v{
        GEN_COLOUR(std_, "EditColorShelfLife", ColorShelfLife, "CommonColors", "ColorSHELF_LIFE1", 0x000080),
        GEN_COLOUR(std_, "EditColorShelfLifeBG", ColorShelfLifeBG, "CommonColors", "ColorSHELF_LIFEBG1", 0xDDDDFF),
        GEN_COLOUR(std_, "EditColorShelfLifeDays", ColorShelfLifeDAys, "CommonColors", "ColorSHELF_LIFEDays", 0x000080),
        GEN_COLOUR(std_, "EditColorShelfLifeDaysBG", ColorShelfLifeDaysBG, "CommonColors", "ColorSHELF_LIFEDaysBG",
                   0xDDDDFF),
        GEN_COLOUR(std_, "EditColorNelikvidDays", ColorNelikvidDAys, "CommonColors", "ColorNelikvidDays", none),
        GEN_COLOUR(std_, "EditColorNelikvidDaysBG", ColorNelikvidDaysBG, "CommonColors", "ColorNelikvidDaysBG", none),
        GEN_COLOUR(std_, "EditColorMissTovar", ColorMissTovar, "CommonColors", "ColorMissTovar", 0x808000),
        GEN_COLOUR(std_, "EditColorNullCode", ColorNullcode, "CommonColors", "ColorNullCode", 0xFF0000),
        GEN_COLOUR(std_, "EditColorBadCode", ColorBadCode, "CommonColors", "ColorBadCode", 0x000080),
        GEN_COLOUR(std_, "EditColorDisabledCode", ColorDisabledCode, "CommonColors", "ColorDisabledCode", 0x808080),
        GEN_COLOUR(std_, "EditColorDisabledCodeBG", ColorDisabledCodeBG, "CommonColors", "ColorDisabledCodeBG", none),
        GEN_COLOUR(std_, "EditColorSelected", ColorSelected, "common", "ColorSelected", hotLight),
        GEN_COLOUR(std_, "EditColorSelectedBG", ColorSelectedBG, "common", "ColorSelectedBG", none),
        GEN_COLOUR(std_, "EditColorBlankStr", ColorBlankStr, "common", "ColorBlankStr1", 0xFF0000),
        GEN_COLOUR(std_, "EditColorBlankStrBG", ColorBlankStrBG, "common", "ColorBlankStr1BG", none),
        GEN_COLOUR(acc, "EditColorAccGroup", ColorAccGroup, "common", "coloraccgroup", none),
        GEN_COLOUR(acc, "EditColorAccGroupBG", ColorAccGroupBG, "common", "coloraccgroupbg", btnFace),
        GEN_COLOUR(abc, "EditColorABC_A", ColorABC_A, "common", "ColorABC_A", 0),
        GEN_COLOUR(abc, "EditColorABC_A_BG", ColorABC_A_BG, "common", "ColorABC_A_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_A1", ColorABC_A1, "common", "ColorABC_A1", 0),
        GEN_COLOUR(abc, "EditColorABC_A1_BG", ColorABC_A1_BG, "common", "ColorABC_A1_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_A2", ColorABC_A2, "common", "ColorABC_A2", 0),
        GEN_COLOUR(abc, "EditColorABC_A2_BG", ColorABC_A2_BG, "common", "ColorABC_A2_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_A3", ColorABC_A3, "common", "ColorABC_A3", 0),
        GEN_COLOUR(abc, "EditColorABC_A3_BG", ColorABC_A3_BG, "common", "ColorABC_A3_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_B", ColorABC_B, "common", "ColorABC_B", 0),
        GEN_COLOUR(abc, "EditColorABC_B_BG", ColorABC_B_BG, "common", "ColorABC_B_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_C", ColorABC_C, "common", "ColorABC_C", 0),
        GEN_COLOUR(abc, "EditColorABC_C_BG", ColorABC_C_BG, "common", "ColorABC_C_BG", 0),
        GEN_COLOUR(abc, "EditColorABC_X", ColorABC_X, "common", "ColorABC_X", 0),
        GEN_COLOUR(abc, "EditColorABC_X_BG", ColorABC_X_BG, "common", "ColorABC_X_BG", 0),
        GEN_COLOUR(bal, "EditColorNullOstat", ColorNullOstat, "colors", "ColorNullOstat", 0x808080),
        GEN_COLOUR(bal, "EditColorNullOstatBG", ColorNullOstatBG, "colors", "ColorNullOstatBG", none),
        GEN_COLOUR(bal, "EditColorMinusOstat", ColorMinusOstat, "common", "colorMinusOstat", 0x0000FF),
        GEN_COLOUR(bal, "EditColorMinusOstatBG", ColorMinusOstatBG, "common", "colorMinusOstatBG", none),
        GEN_COLOUR(bal, "EditColorFreeMinusOstat", ColorFreeMinusOstat, "common", "ColorFreeMinusOstat", 0x000080),
        GEN_COLOUR(bal, "EditColorFreeMinusOstatBG", ColorFreeMinusOstatBG, "common", "ColorFreeMinusOstatBG", none),
        GEN_COLOUR(bal, "EditColorMinKol", ColorMinKol, "common", "colorMinkol", 0),
        GEN_COLOUR(bal, "EditColorMinKolBG", ColorMinKolBG, "common", "colorMinkolBG", none),
        GEN_COLOUR(cards, "EditColorNotKart", ColorNotKart, "common", "ColorNotKart1", 0x800000),
        GEN_COLOUR(cards, "EditColorNotAnalize", ColorNotAnalize, "common", "ColorNotAnalize", 0),
        GEN_COLOUR(cards, "EditColorNotAnalizeBG", ColorNotAnalizeBG, "common", "ColorNotAnalizeBG", 0),
        GEN_COLOUR(cards, "EditColorNotSertif", ColorNotSertif, "common", "ColorNotSertif", 0),
        GEN_COLOUR(cards, "EditColorNotSertifBG", ColorNotSertifBG, "common", "ColorNotSertifBG", 0),
        GEN_COLOUR(cards, "EditColorNotSertifOrAnalize", ColorNotSertifOrAnalize, "common", "ColorNotSertifOrAnalize",
                   0),
        GEN_COLOUR(cards, "EditColorNotSertifOrAnalizeBG", ColorNotSertifOrAnalizeBG, "common",
                   "ColorNotSertifOrAnalizeBG", 0),
        GEN_COLOUR(cards, "EditColorNotRegN", ColorNotrEgN, "common", "ColorNotRegN", 0),
        GEN_COLOUR(cards, "EditColorNotRegNBG", ColorNotrEgNBG, "common", "ColorNotRegNBG", 0),
        GEN_COLOUR(cards, "EditColorRecepted", ColorRecepted, "common", "ColorRecepted", 0x000080),
        GEN_COLOUR(cards, "EditColorReceptedBG", ColorReceptedBG, "common", "ColorReceptedBG", 0),
        GEN_COLOUR(cards, "EditColorDiffNDS", ColorNDSDiffer, "CommonColors", "ColorNDSDiffer", none),
        GEN_COLOUR(cards, "EditColorDiffNDSBG", ColorNDSDifferBG, "CommonColors", "ColorNDSDifferBG", 0xC08080),
        GEN_COLOUR(cards, "EditColorAccPlan", ColorAccPlan, "common", "coloraccplan", 0x800000),
        GEN_COLOUR(cards, "EditColorAccPlanBG", ColorAccPlanBG, "common", "coloraccplanBG", 0),
        GEN_COLOUR(cards, "EditColorDisabledPrOsnov", ColorDisabledPrOsnov, "common", "ColorDisabledPrOsnov", none),
        GEN_COLOUR(cards, "EditColorDisabledPrOsnovBG", ColorDisabledPrOsnovBg, "common", "ColorDisabledPrOsnovbg",
                   0xC0C0C0),
        GEN_COLOUR(cards, "EditColorAction_Lab", ColorAction_Lab, "common", "ColorAction_Lab", 0xFF0000),
        GEN_COLOUR(cards, "EditColorAction_LabBG", ColorAction_LabBg, "common", "ColorAction_LabBG", none),
        GEN_COLOUR(cards, "EditColorNoProducerBarcode", ColorNoProducerBarcode, "common", "ColorNoProducerBarcode", 0),
        GEN_COLOUR(cards, "EditColorNoProducerBarcodeBG", ColorNoProducerBarcodeBG, "common",
                   "ColorNoProducerBarcodeBG", 0),
        GEN_COLOUR(cards, "EditColorNullPriceReg", ColorNullPriceReg, "common", "ColorNullPriceReg", none),
        GEN_COLOUR(cards, "EditColorNullPriceRegBG", ColorNullPriceRegBg, "common", "ColorNullPriceRegBG", none),
        GEN_COLOUR(cards, "EditColorNullPriceRegAll", ColorNullPriceRegAll, "common", "ColorNullPriceRegAll", none),
        GEN_COLOUR(cards, "EditColorNullPriceRegAllBG", ColorNullPriceRegAllBg, "common", "ColorNullPriceRegAllBG",
                   none),
        GEN_COLOUR(cards, "EditColorInInvoicesRowsBlock", ColorInInvoicesRowsBlock, "common",
                   "ColorInInvoicesRowsBlock", none),
        GEN_COLOUR(cards, "EditColorInInvoicesRowsBlockBG", ColorInInvoicesRowsBlockBG, "common",
                   "ColorInInvoicesRowsBlockBG", 0xC0C0C0),
        GEN_COLOUR(cards, "EditColorNeedMark", ColorNeedMark, "common", "ColorNeedMark", none),
        GEN_COLOUR(cards, "EditColorNeedMarkBG", ColorNeedMarkBG, "common", "ColorNeedMarkBG", 0xDDDDFF),
        GEN_COLOUR(cards, "EditColorIsLiveNeed", ColorIsliveNeed, "colors", "ColorIsLIveNeed", 0xFF0000),
        GEN_COLOUR(cards, "EditColorIsLiveNeedBG", ColorIsliveNeedbg, "colors", "ColorIsLIveNeedbg", none),
        GEN_COLOUR(cards, "EditColorFixedDiscounts", ColorFixedDiscounts, "common", "colorFixedDiscounts", 0x800000),
        GEN_COLOUR(cards, "EditColorFixedDiscountsBG", ColorFixedDiscountsBG, "common", "colorFixedDiscountsBG", 0),
        GEN_COLOUR(goods, "EditColorActiveGroup", ColorActiveGroup, "colors", "ColorActiveGroup", 0x800000),
        GEN_COLOUR(goods, "EditColorValute", ColorvAlute, "colors", "ColorValute", 0x008000),
        GEN_COLOUR(goods, "EditColorFloatBarcode", ColorFloatBarcode, "colors", "ColorFloatBarcode", 0x800000),
        GEN_COLOUR(goods, "EditColorHasDivNum", ColorHasDivNum, "common", "colorHasdivNum", 0x808000),
        GEN_COLOUR(goods, "EditFontTovarFormColor", FontTovarFormColor, "FontTovar", "FormColor", none),
        GEN_COLOUR(goods, "EditColorNegativeBalance", ColorNegativeBalance, "CommonColors", "ColorNegativeBalance",
                   0x0000FF),
        GEN_COLOUR(goods, "EditColorNegativeBalanceBG", ColorNegativeBalanceBG, "CommonColors",
                   "ColorNegativeBalanceBG", none),
        GEN_COLOUR(goods, "EditColorSpeedKol", ColorSpeedKol, "common", "ColorSpeedKol", 0x000080),
        GEN_COLOUR(inv, "EditColorNotShipped", ColorNotShipped, "CommonColors", "ColorNotShipped", 0xFFFFFF),
        GEN_COLOUR(inv, "EditColorNotShippedBG", ColorNotShippedBG, "CommonColors", "ColorNotShippedBG", 0x008000),
        GEN_COLOUR(inv, "EditColorInvoiceInWaybill", ColorInvoiceInWaybill, "common", "ColorInvoiceInWaybill", 0),
        GEN_COLOUR(inv, "EditColorInvoiceInWaybillBackground", ColorInvoiceInWaybillBackground, "common",
                   "ColorInvoiceInWaybillBackground", 0),
        GEN_COLOUR(inv, "EditColorInvoiceNotInWaybill", ColorInvoiceNotInWaybill, "common", "ColorInvoiceNotInWaybill",
                   0),
        GEN_COLOUR(inv, "EditColorInvoiceNotInWaybillBackground", ColorInvoiceNotInWaybillBackground, "common",
                   "ColorInvoiceNotInWaybillBackground", 0),
        GEN_COLOUR(inv, "EditColorInvoiceCheckQNT", ColorInvoiceCheckQNT, "CommonColors", "ColorInvoiceCheckQNT1",
                   none),
        GEN_COLOUR(inv, "EditColorInvoiceCheckQNTBG", ColorInvoiceCheckQNTBg, "CommonColors", "ColorInvoiceCheckQNTBG1",
                   0xF0FFFF),
        GEN_COLOUR(money, "EditColorPayDeadline", ColorPayDeadline, "common", "ColorPayDeadline", 0x000080),
        GEN_COLOUR(money, "EditColorPayDeadlineBG", ColorPayDeadlineBG, "common", "ColorPayDeadlineBG", none),
        GEN_COLOUR(money, "EditColorMoneyWithoutTovar", ColorWithoutTovar, "common", "ColorWithoutTovar", 0x800000),
        GEN_COLOUR(money, "EditColorMoneyWithoutTovarBG", ColorWithoutTovarBG, "common", "ColorWithoutTovarBG", none),
        GEN_COLOUR(money, "EditColorBadSummaryJoin", ColorBadSummaryJoin, "common", "ColorBadSummaryJoin", 0x000080),
        GEN_COLOUR(money, "EditColorBadSummaryJoinBG", ColorBadSummaryJoinBG, "common", "ColorBadSummaryJoinBG", none),
        GEN_COLOUR(preq, "EditColorPreqEdited", ColorPreqEdited, "colors", "ColorPreqEdited", 0x808000),
        GEN_COLOUR(preq, "EditColorBKPreqEdited", ColorBKPreqEdited, "colors", "ColorBKPreqEdited", none),
        GEN_COLOUR(preq, "EditColorPreqIsExported", ColorPreqIsExported, "common", "ColorPreqIsExported", 0x800000),
        GEN_COLOUR(preq, "EditColorPreqIsExportedBG", ColorPreqIsExportedBG, "common", "ColorPreqIsExportedBG",
                   0x800000),
        GEN_COLOUR(prices, "EditColorPriceOneClient", ColorPriceOneClient, "CommonColors", "ColorPriceOneClient",
                   0x000080),
        GEN_COLOUR(prices, "EditColorPriceGroup", ColorPriceGroup, "CommonColors", "ColorPriceGroup", 0x800000),
        GEN_COLOUR(prices1, "EditColorMaxPercent", ColorMaxPercent, "CommonColors", "ColorMaxPercent", 0x008000),
        GEN_COLOUR(prices1, "EditColorMaxPercentRegistry", ColorMaxPercentRegistry, "CommonColors",
                   "ColorMaxPercentRegistry", 0x008000),
        GEN_COLOUR(prices1, "EditColorMaxPercentOpt", colorMaxPercentOpt, "CommonColors", "ColorMaxPercentOpt", none),
        GEN_COLOUR(prices1, "EditColorNullCena", ColorNullcena, "common", "ColorNullCena", 0),
        GEN_COLOUR(prices1, "EditColorMinusNacen", ColorMinusNacen, "common", "ColorMinusNacen", 0xFF00FF),
        GEN_COLOUR(prices1, "EditColorCenaProducerToCenaReestr", ColorCenaProducerToCenaReestr, "common",
                   "ColorCenaProducerToCenaReestr", 0x808000),
        GEN_COLOUR(prices1, "EditColorMinCena", ColorMincena, "common", "ColorMinCena", 0),
        GEN_COLOUR(prices1, "EditColorMaxCena", ColorMaxCena, "common", "ColorMaxCena", 0),
        GEN_COLOUR(prices1, "EditColorMultiKart", ColorMultiKart, "common", "ColorMultiKart", 0x008000),
        GEN_COLOUR(prices1, "EditColorNotInReestr", ColorNotInReestr, "common", "ColorNotInReestr", 0xFF0000),
        GEN_COLOUR(prices1, "EditColorNotInReestrBG", ColorNotInReestrBG, "common", "ColorNotInReestrBG", none),
        GEN_COLOUR(prices1, "EditColorDiffPricesReg", ColorDiffPricesReg, "common", "ColorDiffPricesReg", 0x000080),
        GEN_COLOUR(prices1, "EditColorDiffPricesRegBG", ColorDiffPricesRegBG, "common", "ColorDiffPricesRegBG", none),
    };
    // The numbered boxes follow one pattern, so they are generated: n = 3 gives the box
    // EditColorBadSeriaFactor3 over colors/ColorBadSeriaFactor3, and the same with BG for the
    // background. The loop adds 14 entries, the last being ColorBadSeriaFactor7BG.
    for (int n = 1; n <= 7; ++n) {
        const QString key = u"ColorBadSeriaFactor%1"_s.arg(n);
        // The number is captured by value, since the getter is called long after the loop variable
        // is gone.
        v.push_back({"Общие: Цвета: Забракованные серии", u"Edit"_s + key, u"colors"_s, key, 0,
                     [n](TAppIniFile &a) { return a.ColorBadSeriaFactor(n); }});
        v.push_back({"Общие: Цвета: Забракованные серии", u"Edit"_s + key + u"BG"_s, u"colors"_s, key + u"BG"_s, 0,
                     [n](TAppIniFile &a) { return a.ColorBadSeriaFactorBG(n); }});
    }
    return v;
}
#undef GEN_COLOUR
} // namespace

// Follows one set of choices through the live look, the written file, a fresh load and the
// reopened page, then checks how the saved hot-track choice meets a grid's own stored layout.
TEST_F(shell_ParamsPages, GridLookDefaultsNoneStripesAndWhatTheGridsApply)
{
    // The concrete page class is needed because the test uses its members directly, such as the
    // interval field and its check box.
    auto *page = dynamic_cast<TParamsFrameVisualGrids *>(open(kGridLookPage));
    ASSERT_NE(page, nullptr);
    auto *line = control<ColorBox>(page, u"EditGlobalLineColor"_s);
    auto *fixed = control<ColorBox>(page, u"EditGlobalFixedColor"_s);
    auto *start = control<ColorBox>(page, u"EditGlobalGradientStartColor"_s);
    auto *full = control<ColorBox>(page, u"EditGlobalFullRowSelectionColor"_s);
    EXPECT_EQ(comboIndexOf(full, clDefault), -1) << "the full-row colour has no default entry";
    // The default entry is chosen for two boxes to see that saving turns it into an actual colour,
    // a different one for the line and for the gradient start.
    line->setCurrentIndex(comboIndexOf(line, clDefault));
    start->setCurrentIndex(comboIndexOf(start, clDefault));
    // "None" is the opposite case: it must be stored as it is and not be replaced by a colour.
    fixed->setCurrentIndex(comboIndexOf(fixed, clNone));
    // The list's positions are 0 for not defined, 1 for off and 2 for on, as the layout checks at
    // the end of this test show.
    control<QComboBox>(page, u"EditGlobalTitleHotTrack"_s)->setCurrentIndex(2);
    // An interval typed with the box cleared is not kept.
    page->EditGlobalStrippedRowsP->setValue(3);
    // Typing an interval ticks the box by itself, so it has to be cleared by hand afterwards to
    // get the case under test.
    EXPECT_TRUE(page->CheckIsGlobalStrippedRows->isChecked());
    page->CheckIsGlobalStrippedRows->setChecked(false);
    saveAndClose();

    // The line colour's default is the system button face, held as a reference to the system
    // colour and not as a fixed RGB value.
    const quint32 btnFace = ColorBox::SystemColorBase | 0x0F;
    EXPECT_EQ(quint32(GridLook().GlobalLineColor), btnFace);
    EXPECT_EQ(GridLook().GlobalGradientStartColor, clWhite);
    EXPECT_EQ(GridLook().GlobalFixedColor, clNone);
    // The typed 3 is dropped because the box was cleared: a cleared box is stored as interval 0.
    EXPECT_EQ(GridLook().GlobalStrippedRows, 0);
    {
        // Opens the settings file on its own, so the checks see what was written and not what the
        // program holds in memory.
        TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
        EXPECT_EQ(fresh.ReadInteger(u"GRIDS"_s, u"GlobalLineColor"_s, 0), int(btnFace));
        EXPECT_EQ(fresh.ReadInteger(u"GRIDS"_s, u"GlobalFixedColor"_s, 0), 0x1FFFFFFF);
        // The fallback -1 tells a stored 0 apart from a missing key.
        EXPECT_EQ(fresh.ReadInteger(u"GRIDS"_s, u"GlobalStrippedRows"_s, -1), 0);
        // A fresh load of the written file gives the look the program holds.
        const QString held = lookText(GridLook());
        // The look in memory is reset before loading. Otherwise values left from the save would
        // satisfy the comparison even if the loader skipped a field.
        GridLook() = GlobalGridLook();
        LoadGlobalGridSettings(fresh);
        EXPECT_EQ(lookText(GridLook()), held);
    }

    // Reopened: the colour, not "По умолчанию"; the box cleared with the interval 0.
    page = dynamic_cast<TParamsFrameVisualGrids *>(open(kGridLookPage));
    // Saving deleted the dialog, so the box is looked up again on the new page; the old pointers
    // must not be used.
    line = control<ColorBox>(page, u"EditGlobalLineColor"_s);
    // The box must find the stored system colour among its entries and not fall back to the
    // default entry it was chosen through.
    EXPECT_EQ(quint32(line->Selected()), btnFace);
    EXPECT_NE(line->currentText(), u"По умолчанию"_s);
    EXPECT_EQ(control<ColorBox>(page, u"EditGlobalFixedColor"_s)->currentText(), u"Нет"_s);
    EXPECT_FALSE(page->CheckIsGlobalStrippedRows->isChecked());
    EXPECT_EQ(page->EditGlobalStrippedRowsP->value(), 0);
    // Ticked with the interval 0: an arrow makes it 1, both ways.
    page->CheckIsGlobalStrippedRows->setChecked(true);
    // Stepping down from 0 has nowhere lower to go, and the ticked box needs an interval of at
    // least 1, so the arrow leads up to 1.
    page->EditGlobalStrippedRowsP->stepDown();
    EXPECT_EQ(page->EditGlobalStrippedRowsP->value(), 1);
    // Setting the interval to 0 clears the box, the reverse of typing a number into it. It also
    // brings back the starting state for the upward arrow.
    page->EditGlobalStrippedRowsP->setValue(0);
    EXPECT_FALSE(page->CheckIsGlobalStrippedRows->isChecked());
    page->CheckIsGlobalStrippedRows->setChecked(true);
    page->EditGlobalStrippedRowsP->stepUp();
    EXPECT_EQ(page->EditGlobalStrippedRowsP->value(), 1);
    EXPECT_TRUE(page->CheckIsGlobalStrippedRows->isChecked());
    saveAndClose();
    // With the box ticked, the interval reaches the live look unchanged, in contrast to the first
    // save.
    EXPECT_EQ(GridLook().GlobalStrippedRows, 1);

    // The layout saver puts the saved hot-track choice over the grid's own stored one.
    QTemporaryDir dir;
    // The same file name serves the whole loop; the file is rewritten on each pass and its last
    // content is used once more after the loop.
    const QString layout = dir.filePath(u"grid.ini"_s);
    // In both pairs the grid's stored value contradicts the program-wide choice: 2 (on) meets a
    // stored 0, and 1 (off) meets a stored 1. A saver that let the grid's own value win would fail
    // both.
    for (const auto &[choice, own] : {std::pair{2, "TitleHotTrack=0\r\n"}, std::pair{1, "TitleHotTrack=1\r\n"}}) {
        SCOPED_TRACE(choice);
        {
            QFile f(layout);
            // Truncation matters on the second pass, so that nothing of the first layout remains.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(own);
        }
        page = dynamic_cast<TParamsFrameVisualGrids *>(open(kGridLookPage));
        control<QComboBox>(page, u"EditGlobalTitleHotTrack"_s)->setCurrentIndex(choice);
        saveAndClose();
        // The grid is a child of this local form and is destroyed with it at the end of the pass.
        QWidget form;
        auto *grid = new TzvDBGrid(&form);
        grid->setObjectName(u"Grid"_s);
        // The restore has to come after the dialog is saved, since that is when the choice reaches
        // the program-wide look.
        grid->Saver()->RestoreGridFromFile(layout);
        EXPECT_EQ(grid->HasOption(dgTitleHotTrack), choice == 2);
    }
    // Not defined: the grid's own choice counts.
    page = dynamic_cast<TParamsFrameVisualGrids *>(open(kGridLookPage));
    // The layout file still holds TitleHotTrack=1 from the loop's last pass, where the
    // program-wide "off" overrode it. With the choice back at 0 the same file must now switch the
    // option on.
    control<QComboBox>(page, u"EditGlobalTitleHotTrack"_s)->setCurrentIndex(0);
    saveAndClose();
    QWidget form;
    auto *grid = new TzvDBGrid(&form);
    grid->setObjectName(u"Grid"_s);
    grid->Saver()->RestoreGridFromFile(layout);
    EXPECT_TRUE(grid->HasOption(dgTitleHotTrack));
}

// The program acts as both server and client here: the page switches its HTTP service on and the
// test button then sends a request to that service. The steps build on one another, from refusing
// the save to saving, failing on a dead port, and switching the service off and on again.
TEST_F(shell_ParamsPages, HttpServiceAndItsConnectionTest)
{
    const QString servicePort = QString::number(freeLocalPort());
    // The process's settings outlive a test: start from a stopped service.
    GetAppIniFile()->SetHTTPServerActive(false);
    // Written to the file as well, because the Cancel step below reads the file to show that
    // nothing was saved.
    GetAppIniFile()->UpdateFile();
    TParamsFrameBase *page = open(kHttpPage);
    control<QCheckBox>(page, u"CheckHTTPServerActive"_s)->setChecked(true);
    // The service and the client get the same port number, which is what makes the request arrive
    // at the program's own service.
    control<QLineEdit>(page, u"EditHTTPServerPort"_s)->setText(servicePort);
    control<QLineEdit>(page, u"EditHTTPClientHOST"_s)->setText(u"127.0.0.1"_s);
    control<QLineEdit>(page, u"EditHTTPClientPort"_s)->setText(servicePort);
    // Deliberately not a number: the save must accept it, and it is read back as 0 further down.
    control<QLineEdit>(page, u"EditHTTPClientTimeout"_s)->setText(u"abc"_s);
    auto *test = control<QPushButton>(page, u"Button6"_s);

    // Cancel: nothing saved, nothing sent.
    port->Clear();
    // The answer must be queued before the click, because the button asks its question within the
    // click.
    port->PushAnswer(2);
    test->click();
    // Stops the test if there was no question, since the next check takes the first record.
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm).front().Text,
              u"Этот тест начнет работать только после того,\rкак данные параметры будут сохранены.\r\r Сохранить "
              u"параметры и "
              u"начать тест?"_s);
    // No wait notice and no message means the connection test was not even begun.
    EXPECT_TRUE(port->Records(UiRecord::Wait).isEmpty());
    EXPECT_TRUE(port->Records(UiRecord::Message).isEmpty());
    // A temporary object reads the file, so the check does not depend on the settings the program
    // holds in memory.
    EXPECT_FALSE(TAppIniFile(TAppIniFile::ProgramIniFileName()).HTTPServerActive());
    // The server object may not have been created yet at this point; either no object or an
    // inactive one is right.
    EXPECT_TRUE(!DM()->Http().HttpServer() || !DM()->Http().HttpServer()->Active());

    // OK: saved, the service started, its answer to "test" in the "!" message.
    port->Clear();
    // The same button is pressed with the page's values still in place, as Cancel leaves the
    // dialog open.
    port->PushAnswer(1);
    test->click();
    // Fatal on null because the following lines use the server directly.
    ASSERT_NE(DM()->Http().HttpServer(), nullptr);
    EXPECT_TRUE(DM()->Http().HttpServer()->Active());
    // Guards the call of front(), which is not allowed on an empty list.
    ASSERT_FALSE(port->Records(UiRecord::Wait).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::Wait).front().Text, u"Идет тест подключения"_s);
    const QList<UiRecord> messages = port->Records(UiRecord::Message);
    // A failed connection test is reported as a hint and not as a message, so the first open hint
    // is printed to show the reason when the count is wrong.
    ASSERT_EQ(messages.size(), 1) << port->OpenHints().value(0).Msg.toStdString();
    EXPECT_EQ(messages.front().Caption, u"!"_s);
    EXPECT_TRUE(messages.front().Text.contains(u"Тест пройден"_s)) << messages.front().Text.toStdString();
    {
        TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
        EXPECT_TRUE(fresh.HTTPServerActive());
        EXPECT_EQ(fresh.HTTPClientTimeout(), 0); // "abc"
        // The client's port is kept as text, hence the comparison with the string and not with a
        // number.
        EXPECT_EQ(fresh.HTTPClientPort(), servicePort);
    }

    // A port nobody listens on: the alert with the error's class.
    control<QLineEdit>(page, u"EditHTTPClientPort"_s)->setText(QString::number(freeLocalPort()));
    // Replaces the unusable "abc" with a number for the failing attempt.
    control<QLineEdit>(page, u"EditHTTPClientTimeout"_s)->setText(u"5"_s);
    // Drops the earlier records, so the success message of the previous step cannot be mistaken
    // for one of this step.
    port->Clear();
    port->PushAnswer(1);
    test->click();
    // A failure must not produce the "!" message as well; it shows up as a hint alone.
    EXPECT_TRUE(port->Records(UiRecord::Message).isEmpty());
    const QList<HintSpec> hints = port->OpenHints();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.front().Header, u"Ошибка теста HTTP-клиента"_s);
    EXPECT_EQ(hints.front().HintType, mtError);
    // The text has to name the error's class; only its first letter is checked, so the exact class
    // may differ.
    EXPECT_TRUE(hints.front().Msg.contains(u"\rКласс ошибки: E"_s)) << hints.front().Msg.toStdString();
    // Closes the dialog without another save. The page and button pointers end here, while the
    // dead client port has already been saved by the confirmed test.
    delete ParamProgForm();

    // Unticked and saved: the service stops; ticked again: a request is answered.
    page = open(kHttpPage);
    control<QCheckBox>(page, u"CheckHTTPServerActive"_s)->setChecked(false);
    saveAndClose();
    // The save alone must stop the service, without the test button being pressed.
    EXPECT_FALSE(DM()->Http().HttpServer()->Active());
    page = open(kHttpPage);
    control<QCheckBox>(page, u"CheckHTTPServerActive"_s)->setChecked(true);
    // The failing attempt left its unused port in the settings, so the client is pointed back at
    // the service before saving.
    control<QLineEdit>(page, u"EditHTTPClientPort"_s)->setText(servicePort);
    saveAndClose();
    EXPECT_TRUE(DM()->Http().HttpServer()->Active());
    // Sends the request through the data module and not through the page, which shows that the
    // restarted service answers and that the client uses the port just saved.
    EXPECT_TRUE(DM()->Http().HttpClientQueryData(u"GET"_s, u"test"_s, QString(), 10).contains(u"SUCCESS"_s));
    // Switches the service off in the settings and has the data module act on it, so that it does
    // not keep running into later tests of the same process.
    GetAppIniFile()->SetHTTPServerActive(false);
    DM()->Http().CheckHTTPServer();
}

// Saves a sound file on the page and follows it to the sound port, then checks the button whose
// window the program may or may not have.
TEST_F(shell_ParamsPages, SoundFilesAreWhatThePortPlays)
{
    QTemporaryDir dir;
    // The Cyrillic file name also checks that the path survives being written to the settings file
    // and read back.
    const QString file = dir.filePath(u"марка.wav"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four bytes are enough, because the recording port never opens the file.
        f.write("RIFF");
    }
    TParamsFrameBase *page = open(u"Общие: Звуки"_s);
    // No voice-message window in the program: its button is hidden.
    EXPECT_FALSE(control<QPushButton>(page, u"BtnSpeak"_s)->isVisibleTo(page));
    control<QLineEdit>(page, u"EditSoundInvoiceMarkInserted"_s)->setText(file);
    saveAndClose();
    EXPECT_EQ(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadString(u"sound"_s, u"InvoiceMarkInserted"_s, {}),
              file);
    // The test keeps its own pointer to the port, so the list of played files can still be read
    // after the port is replaced.
    auto sound = std::make_shared<RecordingSoundPort>();
    // The former port is returned by the call and put back below, because the sound port belongs
    // to the whole process.
    std::shared_ptr<ISoundPort> previous = SetSoundPort(sound);
    EXPECT_TRUE(GetAppIniFile()->PlaySound(u"InvoiceMarkInserted"_s));
    // No file was chosen for this event, so there is nothing to play and the call must report
    // false.
    EXPECT_FALSE(GetAppIniFile()->PlaySound(u"InvoiceMarkError"_s));
    SetSoundPort(previous);
    // The list holds exactly the one file, which proves that the event without a file did not
    // reach the port either.
    EXPECT_EQ(sound->Played, QStringList{file});

    // Once the program has the window, the button opens it over the page and it goes when closed.
    QPointer<QWidget> shown;
    // The registered function makes a plain widget and notes it in shown, so the test can examine
    // the window the button opens.
    RegisterKnownForm(u"TSpeakForm"_s, [&shown](QWidget *owner) {
        auto *w = new QWidget(owner);
        w->setObjectName(u"SpeakForm"_s);
        shown = w;
        return w;
    });
    // The dialog was deleted by the save, so this page is built anew and sees the window that is
    // now registered.
    page = open(u"Общие: Звуки"_s);
    auto *speak = control<QPushButton>(page, u"BtnSpeak"_s);
    EXPECT_TRUE(speak->isVisibleTo(page));
    speak->click();
    // Fatal because the lines below dereference the pointer.
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
    shown->close();
    // Closing merely schedules the deletion, and no event loop runs in the test. Delivering the
    // deferred deletions by hand makes the window disappear now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

// Runs the table twice: first without stored colours, when the boxes and the getters must agree on
// the defaults, then with a distinct value per box, when the file, the live settings and the
// reopened pages must agree.
TEST_F(shell_ParamsPages, EveryColourBoxOverItsKeyAndDefault)
{
    const std::vector<ColourBoxCase> boxes = colourBoxes();
    TAppIniFile *ini = GetAppIniFile();
    // A settings file without colours.
    for (const ColourBoxCase &c : boxes)
        ini->DeleteKey(c.section, c.key);
    // The removed keys are written out before the reload, so that the settings object comes back
    // from a file without them and shows its defaults.
    ini->UpdateFile();
    ini->Load(false);
    QSet<QString> pages;
    for (const ColourBoxCase &c : boxes) {
        SCOPED_TRACE(c.box.toStdString());
        pages.insert(QString::fromUtf8(c.page));
        // The dialog stays open throughout the loop, and open() just moves it to the page of the
        // case.
        auto *box = control<ColorBox>(open(QString::fromUtf8(c.page)), c.box);
        ASSERT_NE(box, nullptr);
        // The default is checked in two places, the box and the getter, because a page and the
        // settings class could each have their own idea of it.
        EXPECT_EQ(quint32(box->Selected()), c.def);
        EXPECT_EQ(c.get(*ini), c.def);
        // These boxes must show the actual default colour and not offer a "default" entry that
        // would hide it.
        EXPECT_EQ(comboIndexOf(box, clDefault), -1);
    }
    // Eleven pages come from the fixed part of the table and one from the numbered series colours.
    // A misspelled page path would fail in open() already; this catches a page dropped from the
    // table.
    EXPECT_EQ(pages.size(), 12);
    // Named system colours keep their names.
    EXPECT_EQ(control<ColorBox>(open(u"Общие: Цвета"_s), u"EditColorSelected"_s)->currentText(),
              u"Системный: Гиперссылка"_s);
    EXPECT_EQ(control<ColorBox>(open(u"Общие: Цвета: Счета"_s), u"EditColorAccGroupBG"_s)->currentText(),
              u"Системный: Кнопка"_s);

    // A colour of its own in every box (the last one "Нет").
    auto colourOf = [&](size_t i) {
        // The red part is the index plus one, so no two boxes share a colour: index 0 gives (1,
        // 200, 7) and index 1 gives (2, 199, 7). Two boxes bound to the same key would therefore
        // show up. The green part would fall below zero from index 201, which limits how far the
        // table can grow.
        return i + 1 == boxes.size() ? quint32(clNone) : quint32(RGBToColor(int(i) + 1, 200 - int(i), 7));
    };
    // The whole table is filled in before the single save, so the pages left behind must keep
    // their pending values and be saved along with the current one.
    for (size_t i = 0; i < boxes.size(); ++i)
        control<ColorBox>(open(QString::fromUtf8(boxes[i].page)), boxes[i].box)->SetSelected(TColor(colourOf(i)));
    saveAndClose();
    // Loaded separately from the live object, to tell a value that reached the file from one that
    // is merely held in memory.
    const std::unique_ptr<TAppIniFile> fresh = TAppIniFile::CreateLoaded(false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const ColourBoxCase &c = boxes[i];
        SCOPED_TRACE(c.box.toStdString());
        // Reads the raw key first, so that a getter and a box that agree on a wrong key are still
        // caught.
        EXPECT_EQ(fresh->ReadInteger(c.section, c.key, -1), int(colourOf(i)));
        EXPECT_EQ(c.get(*fresh), colourOf(i));
        EXPECT_EQ(c.get(*ini), colourOf(i));
        // The first pass opens a new dialog after the save, so the box shows what the page loads
        // and not what was set in it before.
        EXPECT_EQ(quint32(control<ColorBox>(open(QString::fromUtf8(c.page)), c.box)->Selected()), colourOf(i));
    }
    EXPECT_EQ(control<ColorBox>(open(QString::fromUtf8(boxes.back().page)), boxes.back().box)->currentText(), u"Нет"_s);
}

// The stored script entries have more parts than their grids have columns. The test deletes one
// entry through each grid and checks that the other keeps the parts the grid does not show.
TEST_F(shell_ParamsPages, ScriptListsKeepWhatTheirGridsDoNotShow)
{
    // The grid's name doubles as the name its caption is looked up by; columns is the number of
    // columns expected in the grid.
    const struct {
        const char *page, *grid, *section;
        int columns;
    } lists[] = {
        {"Справочники: Планы продаж поштучно", "GridRefGoodsOutPlan", "goods_out_plan_scripts", 3},
        {"Справочники: Организации", "GridReferenciesOrgs", "org_scripts", 3},
        {"Отчеты: Журнал расходов", "GridJournalOutScripts", "export_journaloutput_scripts", 2},
        {"Отчеты: Дв.учет - Движение по коду (карточка счета)", "GridScripts", "export_acc_movement_scripts", 2},
        {"Отчеты: Ведомость реализации", "GridExportPrihProdScripts", "export_prihprod_scripts", 2},
        {"Отчеты: Реестр приходных накладных", "GridInInvoicesScripts", "in_invoices_auto_scripts", 2},
        {"Отчеты: Журнал приходов", "GridJournalInScripts", "export_journalinput_scripts", 2},
        {"Отчеты: Оборотная ведомость", "GridExportOborotScripts", "export_oborot2_scripts", 3},
        {"Отчеты: Номенклатурные остатки", "GridReportsOstat", "ostatform_scripts", 3},
        {"Отчеты: Реестр расходных накладных", "GridOutInvoicesScripts", "out_invoices_auto_scripts", 2},
    };
    TMyDBIniFile *dbi = DM()->Ini();
    for (const auto &l : lists) {
        const QString section = QLatin1String(l.section);
        // Erasing first leaves exactly the two known entries, so the final comparison can cover
        // the section's whole text.
        dbi->EraseSection(section);
        // The value has four parts divided by " // ". Together with the name that is five pieces
        // for a grid of two or three columns, so some of them can survive only if the page carries
        // them along.
        dbi->WriteString(section, u"Выгрузка"_s, u"export.pas // Ctrl+E // 4600001 // В файл"_s);
        // The entry to be deleted has its last three parts empty, which also checks that such an
        // entry is loaded as a row.
        dbi->WriteString(section, u"Старый"_s, u"old.pas //  //  // "_s);
    }
    for (const auto &l : lists) {
        SCOPED_TRACE(l.page);
        TParamsFrameBase *page = open(QString::fromUtf8(l.page));
        auto *grid = control<TzvDBGrid>(page, QLatin1String(l.grid));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->Columns().Count(), l.columns);
        EXPECT_TRUE(page->CaptionOf(QLatin1String(l.grid))->font().underline());
        DataSet *ds = grid->ActiveDataSet();
        // Looks for the row by name without regard to case and does not rely on the order of the
        // rows. The loop leaves the data set standing on the match.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(u"name"_s)->AsString().toUpper() == u"СТАРЫЙ"_s)
                break;
        // Reaching the end means the row was not found, and Delete() would then have no row to
        // work on.
        ASSERT_FALSE(ds->Eof());
        ds->Delete();
    }
    // One save covers the deletions made on all the pages of the list, since the dialog stayed
    // open between them.
    saveAndClose();
    TMyDBIniFile fresh(Other());
    for (const auto &l : lists) {
        SCOPED_TRACE(l.page);
        // Both sides are compared in upper case, so a change of letter case is accepted, but the
        // parts and their dividers must be intact. The deleted entry would appear as a second
        // line.
        EXPECT_EQ(params_rt::SectionText(fresh, QLatin1String(l.section)).toUpper(),
                  u"ВЫГРУЗКА=EXPORT.PAS // CTRL+E // 4600001 // В ФАЙЛ"_s);
    }
}

// Covers two settings kept in different places: the organisations' check box in a database
// variable and the register's double click in the local settings file.
TEST_F(shell_ParamsPages, OrganisationsBarcodeVariableAndTheRegistersDoubleClick)
{
    // Removes a value left by an earlier test, so that the list shows its default entry.
    GetAppIniFile()->DeleteKey(u"out_invoices_list"_s, u"DblClickFunc"_s);
    TParamsFrameBase *orgs = open(u"Справочники: Организации"_s);
    EXPECT_FALSE(control<QCheckBox>(orgs, u"CheckOrgsAutoCreateBarcode"_s)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(orgs, u"CheckOrgsAutoCreateBarcode"_s)->font().underline());
    TParamsFrameBase *out = open(u"Отчеты: Реестр расходных накладных"_s);
    auto *dbl = control<QComboBox>(out, u"EditDBLClickFunc"_s);
    EXPECT_EQ(dbl->currentText(), u"Открыть документ"_s);
    // The entry is found by its text, so the checks for 1 below also fix the position of this
    // entry in the list.
    dbl->setCurrentIndex(dbl->findText(u"Выделить строку"_s));
    saveAndClose();

    // The file is read as raw bytes and not through the settings class, to check the line exactly
    // as it is written.
    QFile local(TAppIniFile::ProgramIniFileName());
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const QString text = Codepage::toUnicode(local.readAll());
    // The section's header may be written in another letter case, so the search ignores it.
    const qsizetype at = text.indexOf(u"[out_invoices_list]"_s, 0, Qt::CaseInsensitive);
    ASSERT_GE(at, 0);
    // Cuts out the one section, so that the same key elsewhere cannot satisfy the check. The cut
    // at the next header also takes the last line's ending, which is put back:
    // "[out_invoices_list]", DblClickFunc=1 and a following header give text that again ends in
    // DblClickFunc=1 and a line break, as the search requires.
    const QString section = text.mid(at).section(u"\r\n["_s, 0, 0) + u"\r\n"_s;
    EXPECT_TRUE(section.contains(u"\r\nDblClickFunc=1\r\n"_s)) << section.toStdString();
    EXPECT_EQ(
        open(u"Отчеты: Реестр расходных накладных"_s)->findChild<QComboBox *>(u"EditDBLClickFunc"_s)->currentIndex(),
        1);
    // The dialog has to go before the data module it works with is released below.
    delete ParamProgForm();

    // Read back once every attachment is gone.
    dm.reset();
    // The remaining connections are closed too, so the separate query tool sees what was committed
    // to the database.
    CloseAll();
    const QString out1
        = testdb::Isql(path(), u"set list on;\nselect coalesce((select FVALUE from DB_VARS_EXTENDED where "
                               u"NAME = 'ORGS_AUTO_CREATE_BARCODE'), '<none>') as V from RDB$DATABASE;\n"_s);
    EXPECT_TRUE(out1.contains(QRegularExpression(u"V\\s+0\\b"_s))) << out1.toStdString();
}

// The card attributes' colours as a person sees them: named, system and custom colours and "Нет".
// With VEX_SCREENSHOT_DIR set the dialog is pictured there as params_colors_cards.png.
TEST_F(shell_ParamsPages, CardAttributeColoursPicture)
{
    // The colours are set on the live settings before the page is opened, since the page takes
    // them from there when it is built.
    TAppIniFile *ini = GetAppIniFile();
    ini->SetColorRecepted(quint32(clMaroon));
    // A colour outside the named ones, so its box must show the code: 255, 240, 200 becomes
    // #FFF0C8.
    ini->SetColorReceptedBG(quint32(RGBToColor(255, 240, 200)));
    ini->SetColorNotKart(quint32(clNavy));
    ini->SetColorNDSDiffer(quint32(RGBToColor(0x80, 0x80, 0xC0)));
    // A system colour is the base with the system colour's number added in the low bits; the box
    // shows it by name.
    ini->SetColorNeedMarkBG(quint32(ColorBox::SystemColorBase | 0x0F));
    ini->SetColorNullPriceReg(quint32(clNone));
    TParamsFrameBase *page = open(u"Общие: Цвета: Атрибуты карточек"_s);
    EXPECT_EQ(control<ColorBox>(page, u"EditColorRecepted"_s)->currentText(), u"Бордовый"_s);
    EXPECT_EQ(control<ColorBox>(page, u"EditColorReceptedBG"_s)->currentText(), u"#FFF0C8"_s);
    EXPECT_EQ(control<ColorBox>(page, u"EditColorNeedMarkBG"_s)->currentText(), u"Системный: Кнопка"_s);
    EXPECT_EQ(control<ColorBox>(page, u"EditColorNullPriceReg"_s)->currentText(), u"Нет"_s);
    // This attribute has a text colour without a background box, unlike the neighbouring pairs.
    EXPECT_EQ(page->findChild<ColorBox *>(u"EditColorNotKartBG"_s), nullptr);
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // Without the variable the test ends here, with the texts checked and no picture taken.
    if (dir.isEmpty())
        return;
    Tp2ParamProgForm *f = ParamProgForm();
    f->resize(1100, 720);
    f->show();
    // Lets the pending layout and paint events run, so that the grabbed picture shows the finished
    // dialog.
    QCoreApplication::processEvents();
    // save() reports false when the directory cannot be written to, which then fails the test.
    EXPECT_TRUE(f->grab().save(dir + u"/params_colors_cards.png"_s));
}
