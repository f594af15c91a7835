// The register's service functions over the test register: deposits, reports with the terminal's
// reports, the counters list, and the user scripts of the F11 menu.
#include "CashScriptsFixture.h"

#include "FBUserProgram.h"
#include "SettingsLinks.h"
#include "ThrowsWithText.h"

using namespace Qt::StringLiterals;

class retail_service : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        dev->Records.clear();
    }
    void TearDown() override
    {
        SetGetMoneyDialog({});
        retail_cash::TearDown();
    }
    // The money dialog answers with the amount (nullopt: cancelled) and records its captions.
    void Money(std::optional<double> amount)
    {
        SetGetMoneyDialog([this, amount](const QString &caption, Currency &value) {
            captions << caption;
            if (!amount)
                return false;
            value = Currency::fromDouble(*amount);
            return true;
        });
    }
    QStringList captions;
};

TEST_F(retail_service, DepositsAndWithdrawals)
{
    const struct
    {
        bool In;
        std::optional<double> Amount;
        QStringList Writes;
    } cases[] = {
        {true, 0.0, {}},
        {true, std::nullopt, {}},
        {true, 500.0, {u"in;500"_s}},
        {false, 120.5, {u"out;120,5"_s}},
    };
    for (const auto &c : cases) {
        dev->Records.clear();
        captions.clear();
        Money(c.Amount);
        CashDoSummary(c.In);
        QStringList w = Writes();
        w.removeAll(u"main"_s); // the register script's main block on its first load
        EXPECT_EQ(w, c.Writes) << c.In << ' ' << c.Amount.value_or(-1);
        EXPECT_EQ(captions, QStringList{c.In ? u"Внесение суммы в кассу"_s : u"Изъятие суммы из кассы"_s});
    }
}

TEST_F(retail_service, ZReportOnlyWhenConfirmedThenTheTerminal)
{
    app->SetRTLCreditCardScript(Script("term_z.pas", u"var Port: TDevicePort;\n"
                                                     "procedure RTLCC_ZReport; begin Port.Write('term Z'); end;\n"
                                                     "procedure RTLCC_XReport; begin Port.Write('term X'); end;\n"
                                                     "begin Port := TDevicePort.Create('serial:/dev/term'); Port.Open; end."_s));
    ui().Clear();
    ui().PushAnswer(2); // Cancel
    CashZReport();
    ASSERT_EQ(ui().Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(ui().Records(UiRecord::Confirm).first().Text, u"Вы хотите выполнить отчет с гашением  (Z-отчет)?"_s);
    EXPECT_TRUE(Writes(u"Z"_s).isEmpty());
    EXPECT_TRUE(Writes(u"term"_s).isEmpty());

    ui().PushAnswer(1);
    CashZReport();
    EXPECT_EQ(Writes(u"Z"_s), QStringList{u"Z"_s});
    EXPECT_EQ(Writes(u"term"_s), QStringList{u"term Z"_s});
    // the register before the terminal
    EXPECT_LT(dev->Writes().indexOf(u"Z"_s), dev->Writes().indexOf(u"term Z"_s));

    dev->Records.clear();
    CashXReport();
    EXPECT_EQ(Writes(u"X"_s), QStringList{u"X"_s});
    EXPECT_EQ(Writes(u"term"_s), QStringList{u"term X"_s});
}

TEST_F(retail_service, RegistersReportRowsAndAMissingFunction)
{
    const QList<QPair<QString, QString>> rows = CashRegistersReport();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], qMakePair(u"Наличные"_s, u"1500.00"_s));
    EXPECT_EQ(rows[1], qMakePair(u"Карты"_s, u"320.50"_s));
    EXPECT_EQ(Writes(u"registers"_s).size(), 1);

    // A register script without the function: the warning names it, the call still goes and
    // fails with the register's error alert, and no rows come.
    FreeMainCashScript();
    app->SetCashScriptName(Script("bare.pas", u"begin end."_s));
    ui().Clear();
    EXPECT_TRUE(CashRegistersReport().isEmpty());
    const QStringList alerts = Alerts();
    ASSERT_GE(alerts.size(), 2);
    EXPECT_TRUE(alerts[0].contains(u"Функция Cash_RegistersReport не прописана в скрипте, работающем с кассой"_s)) << alerts[0].toStdString();
    EXPECT_TRUE(alerts.last().startsWith(u"Ошибка исполнения скрипта работы с кассой|"_s)) << alerts.last().toStdString();

    // No register script at all.
    FreeMainCashScript();
    app->SetCashScriptName(QString());
    ui().Clear();
    EXPECT_TRUE(CashRegistersReport().isEmpty());
    EXPECT_EQ(Hints(), QStringList{u"Не указан скрипт для работы с кассой"_s});
}

TEST_F(retail_service, MenuScriptSeesTheReceiptAndTheUser)
{
    Row(100);
    Row(35.5);
    // Item scripts are found by name in the script folders.
    SetScriptsPath(dir.path());
    Script("menu.pas", u"var Port: TDevicePort; s: Currency; USER_NAME: string; USER_ID: Integer; VarDevice: Variant;\nbegin\n"
                                              "  Port := TDevicePort.Create('serial:/dev/kkm'); Port.Open;\n"
                                              "  s := 0; DATASET.First;\n"
                                              "  while not DATASET.Eof do begin s := s + DATASET.FieldByName('PRICE').AsCurrency; DATASET.Next; end;\n"
                                              "  Port.Write('menu;' + IntToStr(DATASET.RecordCount) + ';' + CurrToStr(s) + ';' + USER_NAME + ';' + IntToStr(USER_ID));\n"
                                              "end."_s);
    RunCashAdvScript(u"menu.pas"_s, u"Проверка"_s, &desk->Receipt().Table());
    TFBUserProgram *u = UserProgram();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Writes(u"menu"_s), QStringList{u"menu;2;135,5;"_s + u->UserName() + u';' + QString::number(u->ID())});

    // Names outside the script folders are refused; a compile error raises its text.
    for (const QString &bad : {u"/etc/passwd"_s, u"../menu.pas"_s})
        EXPECT_TRUE(ThrowsWithText([&] { RunCashAdvScript(bad, u"x"_s, &desk->Receipt().Table()); }, QStringLiteral("Недопустимое имя скрипта"))) << bad.toStdString();
    Script("broken.pas", u"begin x := ; end."_s);
    EXPECT_TRUE(ThrowsWithText([&] { RunCashAdvScript(u"broken.pas"_s, u"x"_s, &desk->Receipt().Table()); }, QStringLiteral("Неизвестный идентификатор: x")));
    SetScriptsPath(QString());
}
