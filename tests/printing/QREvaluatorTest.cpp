#include "QREvaluator.h"

#include "FormatSettings.h"
#include "Variant.h"

#include <gtest/gtest.h>

namespace {

struct FnCase
{
    const char *expr;
    const char *text; // expected printed text (errors print their text)
};

class printing_QREvaluator : public ::testing::Test
{
protected:
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
};

} // namespace

TEST_F(printing_QREvaluator, RegisteredFunctionsGiveTheirResults)
{
    const FnCase cases[] = {
        {"ROUND(2.125, 2)", "2,13"},
        {"ROUND(2.124, 2)", "2,12"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(-2.4)", "-2"},
        {"ОКРУГЛ(0.7)", "1"},
        {"round(0.3)", "0"},
        {"ROUND()", "Wrong arguments for ROUND"},
        {"ОКРУГЛ()", "Wrong arguments for ROUND"},
        {"ROUND('abc')", "Wrong arguments for ROUND"},
        {"ABS(-3)", "3"},
        {"ISNOTNULL(0)", "0"},
        {"НЕНУЛЬ(0.001)", "1"},
        {"EQUALS(5, 5, 5.0)", "1"},
        {"EQUALS(5, 6)", "0"},
        {"EQUALS(5, 'abc')", "1"},
        {"EQUALS()", "1"},
        {"РАВНЫ(2, 2.5)", "0"},
        {"QUOTED(5)", "'5'"},
        {"QUOTED(2.5)", "'2,5'"},
        {"QUOTED(1 = 1)", "'TRUE'"},
        {"КАВЫЧКИ('O''Brien')", "'O''Brien'"},
        {"QUOTED(1, 2)", "Wrong arguments for QUOTED"},
        {"zvFormatDateTime('dd.mm.yyyy', 0, '-')", "-"},
        {"zvFormatDateTime('dd.mm.yyyy', 45352)", "01.03.2024"},
        {"zvFormatDateTime('dd.mm.yyyy', 0)", ""},
        {"zvFormatDateTime('dd.mm.yyyy')", "Wrong arguments for zvFormatDateTime"},
        {"GZCODEEAN13_A('400638133393')", "4AKGDSL*dddjdb+"},
        {"GZCODEEAN13_A('4006381333931')", "4AKGDSL*dddjdb+"},
        {"GZCODEEAN13_A('12345')", "0AAAAAA*bcdefh+"},
        {"GZCODEEAN13_A('4006381A3393')", ""},
        {"GZCODEEAN13_A()", "Wrong arguments for GZCodeEAN13_A"},
    };
    TQREvEnvironment env;
    for (const FnCase &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(ResultToText(EvaluateExpression(QString::fromUtf8(c.expr), env)), QString::fromUtf8(c.text));
    }
    // The numeric results themselves, not only their texts.
    EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("ROUND(2.125, 2)"), env).dblResult, 2.13);
    EXPECT_EQ(EvaluateExpression(QStringLiteral("ROUND()"), env).Kind, TQREvResult::resError);
}

TEST_F(printing_QREvaluator, RegistrationsKeepOrderNamesMasksAndVendors)
{
    const auto &regs = RegisteredQRFunctions();
    QStringList names, masks;
    for (const auto &r : regs) {
        names << r.Name;
        masks << r.ArgMask;
    }
    EXPECT_EQ(names, QStringList({"ROUND", "ОКРУГЛ", "ABS", "ISNOTNULL", "НЕНУЛЬ", "EQUALS", "РАВНЫ", "QUOTED",
                                  "КАВЫЧКИ", "zvFormatDateTime", "GZCODEEAN13_A"}));
    EXPECT_EQ(masks, QStringList({"2NN", "2NN", "2N", "2N", "2N", "2NN", "2NN", "7S", "7S", "3SNS", "7S"}));
    EXPECT_EQ(regs.back().Vendor, "String");
    EXPECT_EQ(regs.front().Vendor, "Drontex");
    EXPECT_EQ(regs[6].Description, "РАВНЫ(<Exp>,<Exp>[,..])|=1,если равны, иначе =0");
}

TEST_F(printing_QREvaluator, OperatorsFieldsAndConstants)
{
    TQREvEnvironment env;
    env.SetConstant("VARTITLE", "'Накладная'");
    env.SetConstant("VARNUMBER_DOC", "'17'");
    env.SetConstant("RATE", "2,5");
    env.FieldValue = [](const QString &f) -> std::optional<Variant> {
        if (f == "NAME")
            return Variant(QStringLiteral("Аспирин"));
        if (f == "QUANT")
            return Variant(3);
        if (f == "SUMMA")
            return Variant(Currency::fromRaw(1500)); // 0,15
        if (f == "EMPTYF")
            return Variant::null();
        return std::nullopt;
    };
    const FnCase cases[] = {
        {"VARTITLE + ' № ' + VARNUMBER_DOC", "Накладная № 17"},
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3,5"},
        {"1 / 0", "Деление на ноль"},
        {"-QUANT + 1", "-2"},
        {"QUANT * RATE", "7,5"},
        {"frds.NAME", "Аспирин"},
        {"UPPER(NAME)", "АСПИРИН"},
        {"COPY(NAME, 2, 3)", "спи"},
        {"IF(QUANT > 2, 'много', 'мало')", "много"},
        {"IF(QUANT > 2 AND NOT (QUANT = 5), 1, 0)", "1"},
        {"QUANT <> 3 OR NAME = 'Аспирин'", "True"},
        {"INT(7.9)", "7"},
        {"FRAC(2.25)", "0,25"},
        {"STR(QUANT) + 'шт'", "3шт"},
        {"SUMMA + SUMMA", "0,3"},
        {"EMPTYF", ""},
        {"NOSUCH", ""},
        {"'№ ' + NOSUCH + '!'", "№ !"},
        {"FOO(1)", "Неизвестная функция: FOO"},
        {"1 +", "Ошибка в выражении"},
        {"'abc", "Не закрыта строка в выражении"},
    };
    for (const FnCase &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(ResultToText(EvaluateExpression(QString::fromUtf8(c.expr), env)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(EvaluateExpression("SUMMA - SUMMA", env).Kind, TQREvResult::resCurrency);
}

TEST_F(printing_QREvaluator, AggregatesAccumulateRowsExactlyAndReset)
{
    int row = 0;
    TQREvEnvironment env;
    env.FieldValue = [&row](const QString &f) -> std::optional<Variant> {
        if (f == "SUMMA")
            return Variant(Currency::fromRaw(1500)); // 0,15 on every row
        if (f == "N")
            return Variant(row);
        return std::nullopt;
    };
    TQRExpression sum("SUM(SUMMA)"), cnt("COUNT"), mn("MIN(N)"), mx("MAX(N)"), avg("AVERAGE(N)");
    EXPECT_TRUE(sum.HasAggregates());
    EXPECT_FALSE(TQRExpression("N + 1").HasAggregates());
    for (row = 1; row <= 60; ++row)
        for (TQRExpression *e : {&sum, &cnt, &mn, &mx, &avg})
            e->Accumulate(env);
    const TQREvResult s = sum.Value(env);
    EXPECT_EQ(s.Kind, TQREvResult::resCurrency);
    EXPECT_EQ(s.curResult, Currency::fromInt(9)); // 60 × 0,15 exactly
    EXPECT_EQ(ResultToText(s, "#,##0.00"), "9,00");
    EXPECT_EQ(ResultToText(cnt.Value(env)), "60");
    EXPECT_EQ(ResultToText(mn.Value(env)), "1");
    EXPECT_EQ(ResultToText(mx.Value(env)), "60");
    EXPECT_EQ(ResultToText(avg.Value(env)), "30,5");
    sum.Reset();
    EXPECT_EQ(ResultToText(sum.Value(env)), "0");
}

TEST_F(printing_QREvaluator, ConstantTextsReadAsTheirValues)
{
    EXPECT_EQ(ConstantValue("'01.03.2024'").Kind, TQREvResult::resString);
    EXPECT_EQ(ConstantValue("'O''Brien'").strResult, "O'Brien");
    EXPECT_EQ(ConstantValue("17").Kind, TQREvResult::resInt);
    EXPECT_DOUBLE_EQ(ConstantValue("3,5").dblResult, 3.5);
    EXPECT_DOUBLE_EQ(ConstantValue("3.5").dblResult, 3.5);
    EXPECT_EQ(ConstantValue("Накладная").strResult, "Накладная");
}

// A layout's expression comes from a file anybody may hand over: nesting too deep for the
// recursive parser and evaluator is refused with a text naming the expression, never a crash.
TEST_F(printing_QREvaluator, DeepNestingIsRefusedNotOverflowed)
{
    auto nested = [](int n, const QString &open, const QString &inner, const QString &close) {
        return open.repeated(n) + inner + close.repeated(n);
    };
    struct Case
    {
        const char *what;
        QString expr;
        bool refused;
        QString value;
    };
    const Case cases[] = {
        {"brackets a layout uses", nested(200, "(", "1+2", ")"), false, "3"},
        {"6,000 brackets (the reproducer)", nested(6000, "(", "1", ")"), true, {}},
        {"100,000 brackets", nested(100000, "(", "1", ")"), true, {}},
        {"arguments of calls", nested(6000, "ABS(", "-1", ")"), true, {}},
        {"signs", nested(6000, "-", "1", ""), true, {}},
        {"NOTs", nested(6000, "NOT ", "TRUE", ""), true, {}},
        // a chain of operators without brackets makes as deep a tree as the chain is long
        {"a sum of 300 terms", QStringList(300, QStringLiteral("1")).join(u'+'), false, "300"},
        {"a sum of 100,000 terms", QStringList(100000, QStringLiteral("1")).join(u'+'), true, {}},
        {"a product of 100,000 factors", QStringList(100000, QStringLiteral("1")).join(u'*'), true, {}},
        {"an aggregate of a long sum", QStringLiteral("SUM(") + QStringList(100000, QStringLiteral("1")).join(u'-') + u')', true, {}},
    };
    TQREvEnvironment env;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TQRExpression e(c.expr);
        e.Accumulate(env);
        const TQREvResult r = e.Value(env);
        if (!c.refused) {
            EXPECT_EQ(ResultToText(r), c.value);
            continue;
        }
        ASSERT_TRUE(r.IsError());
        EXPECT_TRUE(r.strResult.startsWith(QStringLiteral("Выражение слишком глубоко вложено: ") + c.expr.left(20)))
            << r.strResult.toStdString();
        EXPECT_LT(r.strResult.size(), 200);
    }
}
