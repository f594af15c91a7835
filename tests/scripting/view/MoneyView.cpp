// A window for a person to look at: ten amounts from 0.01 to 1,234,567.89 as a script of the
// string and mathematical modules writes them (in words, as text, rounded by three price
// variants) beside a goods name in Latin letters, shown in the program's data grid. Run under
// a display (xvfb-run) with a picture to save:
//   script_money_view shot.png
#include "DataSource.h"
#include "FormatSettings.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: script_money_view <picture>\n");
        return 2;
    }
    SetProcessFormatSettings(RussianFormatSettings());
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    RegisterScriptModules();
    TMyFastScript host;
    host.SetText(QStringLiteral(R"(
var Amounts: Variant; Goods: TClientDataSet; i: Integer; a: Currency;
begin
  Amounts := [0.01, 1, 21.5, 99.99, 101.45, 1000, 2345.67, 45678.9, 100000, 1234567.89];
  Goods := TClientDataSet.Create(nil);
  Goods.FieldDefs.Add('AMOUNT', ftCurrency);
  Goods.FieldDefs.Add('TEXT', ftString, 20);
  Goods.FieldDefs.Add('R10K', ftCurrency);
  Goods.FieldDefs.Add('R1R', ftCurrency);
  Goods.FieldDefs.Add('R50_500', ftCurrency);
  Goods.FieldDefs.Add('NAME', ftString, 30);
  Goods.FieldDefs.Add('WORDS', ftString, 90);
  Goods.CreateDataSet;
  for i := 0 to 9 do
  begin
    a := Amounts[i];
    Goods.Append;
    Goods.FieldByName('AMOUNT').AsCurrency := a;
    Goods.FieldByName('TEXT').AsString := zvCurrToStrF(a, ',', '', ' ', 2);
    Goods.FieldByName('WORDS').AsString := MoneyText(a);
    Goods.FieldByName('R10K').AsCurrency := GetRoundingMoney(a, 2);
    Goods.FieldByName('R1R').AsCurrency := GetRoundingMoney(a, 4);
    Goods.FieldByName('R50_500').AsCurrency := GetRoundingMoney(a, 13);
    Goods.FieldByName('NAME').AsString := TransToLatChars('Парацетамол таблетки №' + IntToStr(i + 1), False);
    Goods.Post;
  end;
  Goods.First;
end.)"));
    if (!host.Compile()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.GetErrorString()));
        return 1;
    }
    host.Execute();
    auto *goods = dynamic_cast<ScriptDataSet *>(ScriptValueToObject(host.GetVariable(QStringLiteral("Goods"))));
    if (!goods)
        return 1;

    DataSource source(nullptr, &goods->Data());
    TzvDBGrid grid;
    grid.setWindowTitle(QStringLiteral("Суммы прописью и округление цен"));
    grid.SetDataSource(&source);
    grid.resize(1600, 360);
    grid.show();
    QTimer::singleShot(500, [&] {
        grid.grab().save(picture);
        app.quit();
    });
    return app.exec();
}
