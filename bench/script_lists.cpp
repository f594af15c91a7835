// Lists and client datasets from scripts against the same work in C++: a 100,000-line file
// "code;name;price" loaded into a list, each line split with Pos/Copy and appended to a client
// dataset of three fields, then the price summed. Target: the script at most 10 times the C++ time.
#include "SidesCheck.h"
#include "Codepage.h"
#include "EngineLibrary.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"
#include "StringList.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

// Writes a text file of generated goods, then runs the same import twice, first as a script and
// then in C++: load the lines, cut each at its semicolons, append a record, and walk the dataset
// to sum the prices. Each side runs once. Both read the same file and end with a currency total,
// and these totals are compared after the times are printed. The two bodies mirror each other step
// by step, so a change to one belongs in the other too.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.txt"));
    {
        QString text;
        // For i = 1234 the line is "K1234;Товар номер 257;234,34". The last part is padded to two
        // digits, so 5 gives "5,05" and not "5,5". The decimal comma goes with the Russian format
        // settings set above, as both sides turn the price into a number with StrToFloat.
        for (int i = 0; i < 100000; ++i)
            text += QStringLiteral("K%1;Товар номер %2;%3,%4\r\n").arg(i).arg(i % 977).arg(i % 500).arg(i % 100, 2, 10, QLatin1Char('0'));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        // The file object lives only in this block, so the text is flushed and closed before
        // either side loads it.
        f.write(Codepage::toAnsi(text));
    }

    RegisterEngineLibrary();
    TMyFastScript s;
    // The script uses FileName without declaring it, so it has to be set before Compile.
    s.SetVariable(QStringLiteral("FileName"), QStringLiteral("string"), Variant(file));
    // Positions in the script count from 1. For "K7;Товар номер 7;7,07" the first Pos gives 3,
    // Copy takes the 2 characters before it, and Delete removes 3, the separator included. The
    // name is then cut the same way, and the price is what follows the second separator.
    s.SetText(QStringLiteral(R"(
var L: TStringList; C: TClientDataSet; i, p: Integer; line: string; Total: Currency;
    FCode, FName, FPrice: TField;
begin
  L := TStringList.Create;
  L.LoadFromFile(FileName);
  C := TClientDataSet.Create(nil);
  C.FieldDefs.Add('CODE', ftString, 20);
  C.FieldDefs.Add('NAME', ftString, 60);
  C.FieldDefs.Add('PRICE', ftCurrency);
  C.CreateDataSet;
  FCode := C.FieldByName('CODE');
  FName := C.FieldByName('NAME');
  FPrice := C.FieldByName('PRICE');
  C.DisableControls;
  for i := 0 to L.Count - 1 do
  begin
    line := L[i];
    C.Append;
    p := Pos(';', line);
    FCode.AsString := Copy(line, 1, p - 1);
    Delete(line, 1, p);
    p := Pos(';', line);
    FName.AsString := Copy(line, 1, p - 1);
    FPrice.AsCurrency := StrToFloat(Copy(line, p + 1, Length(line)));
    C.Post;
  end;
  Total := 0;
  C.First;
  while not C.Eof do
  begin
    Total := Total + FPrice.AsCurrency;
    C.Next;
  end;
  C.EnableControls;
  C.Free;
  L.Free;
end.)"));
    if (!s.Compile()) {
        std::printf("compile error: %s at %s\n", qPrintable(s.ErrorMsg), qPrintable(s.ErrorPos));
        return 1;
    }
    // Compilation is already done, so only execution is timed.
    auto t0 = std::chrono::steady_clock::now();
    s.Execute();
    auto t1 = std::chrono::steady_clock::now();
    const Currency scriptTotal = s.GetVariable(QStringLiteral("Total")).toCurrency();

    auto c0 = std::chrono::steady_clock::now();
    StringList l;
    l.LoadFromFile(file);
    MemDataSet ds;
    ds.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
    ds.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 60);
    ds.GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    ds.CreateDataSet();
    // Fields are looked up once, after the dataset is created, and the pointers are reused for
    // each record, as in the script.
    Field *code = ds.FieldByName(QStringLiteral("CODE")), *name = ds.FieldByName(QStringLiteral("NAME")),
          *price = ds.FieldByName(QStringLiteral("PRICE"));
    ds.DisableControls();
    for (int i = 0; i < l.Count(); ++i) {
        QString line = l[i];
        ds.Append();
        // Positions here count from 0: the same "K7;" gives 2, so left(p) needs no minus one, and
        // remove takes p + 1 characters to drop the separator as well.
        int p = int(line.indexOf(QLatin1Char(';')));
        code->SetAsString(line.left(p));
        line.remove(0, p + 1);
        p = int(line.indexOf(QLatin1Char(';')));
        name->SetAsString(line.left(p));
        price->SetAsCurrency(Currency::fromDouble(StrToFloat(line.mid(p + 1))));
        ds.Post();
    }
    Currency total;
    // The expected sum can be worked out: the whole parts average 249.5 and the hundredths 0.495,
    // which over 100,000 lines makes 24,950,000 + 49,500 = 24,999,500.
    for (ds.First(); !ds.Eof(); ds.Next())
        total = total + price->AsCurrency();
    ds.EnableControls();
    auto c1 = std::chrono::steady_clock::now();

    const double script = std::chrono::duration<double>(t1 - t0).count();
    const double native = std::chrono::duration<double>(c1 - c0).count();
    std::printf("totals: script %s, C++ %s\n", qPrintable(CurrToStr(scriptTotal)), qPrintable(CurrToStr(total)));
    std::printf("script: %.3f s\nC++:    %.3f s\nscript/C++ time ratio %.1f (target at most 10)\n", script, native,
                native > 0 ? script / native : 0.0);
    // The comparison uses the raw currency values, not the formatted text printed above.
    SameSides("totals", scriptTotal.raw(), total.raw());
    return SidesExit();
}
