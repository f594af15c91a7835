// The client helpers of the rejected-series register: colours from the workstation's settings,
// the type count and names through the data module, and the script functions.
#include "BadSeriesFixture.h"
#include "BadSeriesUnit.h"

#include "AppIniFile.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"

#include <QTemporaryDir>

// Types 8, 700 and 800 have no keys of their own here, yet they must come back with the colours of
// type 7, and 200 with those of type 2. The bold flag is expected to follow the font colour in
// each case.
TEST_F(registers_BadSeries, ColoursFromSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAppIniFile ini(dir.filePath(QStringLiteral("vexlager.ini")));
    ini.SetColorBadSeriaFactor(7, 255);
    // A stored 0 counts as "no colour": type 7 gets font 255 but HasBackColor stays false.
    ini.SetColorBadSeriaFactorBG(7, 0);
    // Font and background differ for type 2, so a lookup that swapped the two keys would fail.
    ini.SetColorBadSeriaFactor(2, 0x00112233);
    ini.SetColorBadSeriaFactorBG(2, 0x00445566);
    ini.SetColorBadSeriaFactor(3, kBadSeriaColorNone);
    ini.SetColorBadSeriaFactorBG(3, kBadSeriaColorNone);
    struct Case { int type; bool font, back; quint32 fontColor, backColor; } cases[] = {
        {7, true, false, 255, 0},   {8, true, false, 255, 0},   {700, true, false, 255, 0},
        {800, true, false, 255, 0}, {2, true, true, 0x00112233, 0x00445566},
        {200, true, true, 0x00112233, 0x00445566},
        {3, false, false, 0, 0},    // "none" is unset
        {1, false, false, 0, 0},    // missing keys read as 0
        {9, false, false, 0, 0},    {0, false, false, 0, 0}, {900, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const TBadSeriaColors r = GetBadSeriaColors(c.type, &ini);
        EXPECT_EQ(r.HasFontColor, c.font);
        EXPECT_EQ(r.BoldSeria, c.font);
        EXPECT_EQ(r.HasBackColor, c.back);
        // The colour itself is compared just where its flag is set; its value in the unset case is
        // left open.
        if (c.font)
            EXPECT_EQ(r.FontColor, c.fontColor);
        if (c.back)
            EXPECT_EQ(r.BackColor, c.backColor);
    }
}

TEST_F(registers_BadSeries, TypeCountAndNamesThroughTheDataModuleAndScripts)
{
    // Types 0 and 7 both have names, while the unknown type 9 gives an empty string instead of an
    // error.
    EXPECT_EQ(GetBadSeriesTypeCount(), 8);
    EXPECT_EQ(GetBadSeriesTypeName(0), QStringLiteral("Код товара, код производителя и серия в браке"));
    EXPECT_EQ(GetBadSeriesTypeName(7), QStringLiteral("Штрихкод и серия в браке"));
    EXPECT_EQ(GetBadSeriesTypeName(9), QString());

    // The module list is one instance for the whole process, so it is emptied first; otherwise
    // earlier registrations would spoil the size check. Registering twice must still leave one
    // module.
    ScriptModuleList::instance().ResetForTests();
    RegisterBadSeriesScriptModule();
    RegisterBadSeriesScriptModule();
    EXPECT_EQ(ScriptModuleList::instance().Modules().size(), 1u);
    {
        TMyFastScript host;
        // The count function is called in lower case and without brackets, so the script side has
        // to accept both.
        host.SetText(QStringLiteral("var R, C: Variant;\nbegin\n  R := GetBadSeriesTypeName(7);\n"
                                    "  C := getbadseriestypecount;\nend."));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.GetVariable(QStringLiteral("R")).toString(), QStringLiteral("Штрихкод и серия в браке"));
        EXPECT_EQ(host.GetVariable(QStringLiteral("C")).toInt(), 8);
    }
    ScriptModuleList::instance().ResetForTests();
}
