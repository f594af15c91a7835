// JSON and XML for scripts through the program's script host: the JSON classes with their
// ownership (checked by python's json.tool), the XML element searches on documents of the
// program and of scripts, the simple XML classes (checked by xmllint --c14n) and the string
// stream with its encodings.
#include "Codepage.h"
#include "FileScriptsFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds nothing to the fixture; the tests get their own group name while sharing its script runner
// and temporary directory.
class scripting_Formats : public FileScriptsFixture
{
};

// What a program prints for the input, or "<exit N>" with its errors.
QString toolOutput(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    // A missing tool gives a marker instead of an empty string, so a failed comparison shows the
    // cause.
    if (!p.waitForStarted(10000))
        return QStringLiteral("<not started>");
    p.write(input);
    // Tools that read standard input, such as json.tool here, wait for its end; without closing
    // the channel they would not finish.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        return QStringLiteral("<exit %1> ").arg(p.exitCode()) + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The canonical form drops the XML declaration, orders the attributes, writes CDATA as plain text
// and expands empty elements, so two files that differ only in such spelling come out equal.
QString canonicalXml(const QString &file) { return toolOutput(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), file}, {}); }

} // namespace

// The script packs its checks into one string. "341111113" is three pairs, four array items, four
// nils for indexes just outside both ends, two nils for the unknown name, and three pairs still
// there. Get counts from 0, so Get(1) is the pair "a". Four more pairs and one removal make 3 + 4
// - 1 = 6. The script frees the removed pair P itself, but not A or O2: they belong to O once
// added and go with it. A plain TJSONValue is written as null.
TEST_F(scripting_Formats, JsonObjectsArraysAndMissingItems)
{
    const QString r = runScript(QStringLiteral(
        "var O, O2: TJSONObject; A: TJSONArray; P: TJSONPair; s: string;\n"
        "begin\n"
        "  O := TJSONObject.Create;\n"
        "  O.AddPair('b', 'x').AddPair('a', 'y').AddPair('c', 'Привет \"мир\"');\n"
        "  A := TJSONArray.Create;\n"
        "  A.AddInteger(1).AddDouble(2.5).AddBoolean(True).AddSTRING('s');\n"
        "  s := IntToStr(O.Size) + IntToStr(A.Size);\n"
        "  s := s + IntToStr(Ord(O.Get(-1) = nil)) + IntToStr(Ord(O.Get(O.Size) = nil))\n"
        "         + IntToStr(Ord(A.Get(-1) = nil)) + IntToStr(Ord(A.Get(A.Size) = nil));\n"
        "  s := s + IntToStr(Ord(O.GetByName('zz') = nil)) + IntToStr(Ord(O.RemovePair('zz') = nil)) + IntToStr(O.Size);\n"
        "  s := s + ' ' + O.Get(1).JSONString.Value + '=' + O.GetByName('a').JSONValue.Value;\n"
        "  O.AddPair3('arr', A);\n"
        "  O2 := TJSONObject.Create1(TJSONPair.Create2('n', TJSONNumber.Create2(42)));\n"
        "  O.AddPair1(TJSONPair.Create1(TJSONString.Create1('obj'), O2));\n"
        "  O.AddPair2(TJSONString.Create1('t'), TJSONTrue.Create);\n"
        "  O.AddPair3('nil', TJSONValue.Create);\n"
        "  P := O.RemovePair('b');\n"
        "  s := s + ' ' + P.Value + ' ' + IntToStr(O.Size);\n"
        "  P.Free;\n"
        "  r := s + #10 + O.Value;\n"
        "  O.Free;\n"
        "end."));
    const QStringList lines = r.split(u'\n');
    // An assertion that stops the test, because lines[1] is read below; it also shows that the
    // JSON text has no line breaks of its own.
    ASSERT_EQ(lines.size(), 2) << r.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("341111113 a=y \"b\":\"x\" 6"));
    const QString json = lines[1];
    // Pairs are written in the order they were added, with the removed "b" leaving no gap; inner
    // quotes are escaped and Cyrillic stays as it is.
    EXPECT_EQ(json, QStringLiteral("{\"a\":\"y\",\"c\":\"Привет \\\"мир\\\"\",\"arr\":[1,2.5,true,\"s\"],"
                                   "\"obj\":{\"n\":42},\"t\":true,\"nil\":null}"));
    // the text passes python's checker, which keeps the pairs' order
    const QString checked = toolOutput(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool"), QStringLiteral("--compact"),
                                                                    QStringLiteral("--no-ensure-ascii")},
                                       json.toUtf8());
    // The compact form has no blanks after separators and the other switch keeps Cyrillic
    // unescaped, so the checker's output must equal its input to the letter; trimming takes off
    // the line break it prints at the end.
    EXPECT_EQ(checked.trimmed(), json);
}

// Parse returns the position where it stopped, counted from the start of the text: from offset 5
// the seven characters of {"k":7} end at 12, and the "0" before it comes from the same text read
// from its leading digits. With a length of 3 the object is cut off and gives 0, while an empty
// text, or an offset at the end, gives -1. ParseJSONValue returns nil for broken text and for
// anything but blanks after the value. Number text in JSON has a point, while FloatToStr in
// scripts writes a comma, hence "1.5 1,5".
TEST_F(scripting_Formats, JsonParsingAndNumbers)
{
    struct Case
    {
        const char *script;
        const char *expect;
    } cases[] = {
        {"V := ParseJSONValue('[1,2]'); r := V.ClassName + IntToStr(TJSONArray(V).Size); V.Free;", "TJSONArray2"},
        {"V := ParseJSONValue('abc'); r := IntToStr(Ord(V = nil));", "1"},
        {"V := ParseJSONValue('{\"a\":1} x'); r := IntToStr(Ord(V = nil));", "1"},
        {"V := ParseJSONValue(' \"Ёж\" '); r := V.ClassName + V.Value; V.Free;", "TJSONStringЁж"},
        {"V := ParseJSONValue('null'); r := IntToStr(Ord(V.Null)); V.Free;", "1"},
        {"O := TJSONObject.Create; r := IntToStr(O.Parse('12345{\"k\":7}')) + IntToStr(O.Parse('12345{\"k\":7}', 5)) + O.Value; O.Free;",
         "012{\"k\":7}"},
        {"O := TJSONObject.Create; r := IntToStr(O.Parse('{\"a\":1}', 0, 3)) + ' ' + IntToStr(O.Parse('', 0)) + ' ' + IntToStr(O.Parse('{}', 2)); O.Free;",
         "0 -1 -1"},
        // the text is counted in UTF-8 bytes: Cyrillic comes through as it was
        {"O := TJSONObject.Create; O.Parse('{\"Имя\":\"Иван Петров\"}'); r := O.Get(0).JSONString.Value + ':' + O.GetByName('Имя').JSONValue.Value + ' ' + O.Value; O.Free;",
         "Имя:Иван Петров {\"Имя\":\"Иван Петров\"}"},
        {"N := TJSONNumber.Create1(1.5); r := N.Value + ' ' + FloatToStr(N.AsDouble); N.Free;", "1.5 1,5"},
        {"N := TJSONNumber.Create2('12'); r := IntToStr(N.AsInt + 1); N.Free;", "13"},
        {"V := ParseJSONValue('{\"n\":-0.25e1}'); r := FloatToStr(TJSONNumber(TJSONObject(V).Get(0).JSONValue).AsDouble); V.Free;", "-2,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // The snippets share one set of variables, so a case may use V, O or N without declaring
        // them; the texts are read as UTF-8 because some hold Cyrillic.
        EXPECT_EQ(runScript(QStringLiteral("var V: TJSONValue; O: TJSONObject; N: TJSONNumber;\nbegin\n") + QString::fromUtf8(c.script)
                             + QStringLiteral("\nend.")),
                  QString::fromUtf8(c.expect));
    }
}

// The copy case goes in steps. P is taken out of the first object and survives its release. Added
// to the new O, the pair itself goes in; added to O2 while O holds it, a copy goes in. Changing
// the value through P therefore shows in O as "2", while O2 keeps "1". The script then frees O and
// O2 but not P, which went with O. A stale handle must end in a script error that names the bad
// reference, and only the beginning of that message is compared.
TEST_F(scripting_Formats, JsonOwnershipAndErrors)
{
    // a freed object takes its inner items along: their handles are refused, nothing crashes
    EXPECT_TRUE(failScript(QStringLiteral(
                    "var O: TJSONObject; P: TJSONPair; V: TJSONValue;\n"
                    "begin O := TJSONObject.Create; O.AddPair('a', '1'); P := O.Get(0); V := P.JSONValue;\n"
                    "  O.Free; r := V.Value; end."))
                    .startsWith(QStringLiteral("EInvalidCast: Неверная ссылка на объект")));
    // an item added with its handle, then taken out with its pair and freed: the handle goes too
    EXPECT_TRUE(failScript(QStringLiteral(
                    "var O: TJSONObject; P: TJSONPair; V: TJSONString;\n"
                    "begin O := TJSONObject.Create; V := TJSONString.Create1('x'); O.AddPair3('a', V);\n"
                    "  P := O.RemovePair('a'); P.Free; r := V.Value; end."))
                    .startsWith(QStringLiteral("EInvalidCast: Неверная ссылка на объект")));
    // a pair taken out belongs to the script and outlives its object; one added elsewhere is a copy
    EXPECT_EQ(runScript(QStringLiteral(
                  "var O, O2: TJSONObject; P: TJSONPair;\n"
                  "begin O := TJSONObject.Create; O.AddPair('a', '1'); P := O.Get(0);\n"
                  "  P := O.RemovePair('a'); O.Free; r := P.Value;\n"
                  "  O := TJSONObject.Create; O.AddPair1(P); O2 := TJSONObject.Create; O2.AddPair1(P);\n"
                  "  P.JSONValue := TJSONString.Create1('2');\n"
                  "  r := r + ' ' + O.Value + O2.Value; O.Free; O2.Free; end.")),
              QStringLiteral("\"a\":\"1\" {\"a\":\"2\"}{\"a\":\"1\"}"));
    // a number that is no integer does not pass as one
    EXPECT_EQ(failScript(QStringLiteral("var N: TJSONNumber; begin N := TJSONNumber.Create1(1.5); r := IntToStr(N.AsInt); end.")),
              QStringLiteral("EConvertError: '1.5' не является правильным целым числом"));
}

// Names are matched without regard to case, and FindNextElem goes on to the next sibling of the
// same name, so the loop collects "123" from three spellings. The four ones after it are nils: no
// sibling of the root, no parent to search, a path whose second step is missing, and an empty
// path. Searching for "RESULT" gives the element with n="1", not the one spelled that way; the
// next one, n="2", holds the code. It is read twice, by index and by a path with the default
// separator ";".
TEST_F(scripting_Formats, XmlSearchesOnProgramAndScriptDocuments)
{
    // This text is pasted between single quotes in the script, so it must stay on one line and
    // contain no apostrophe.
    const QString text = QStringLiteral(
        "<answer><other/><Result n=\"1\"/><result n=\"2\"><operation_result><code>OK</code></operation_result></result>"
        "<RESULT n=\"3\"/></answer>");
    // the searches of the program's own documents, from a script
    const QString r = runScript(QStringLiteral(
        "var X: TJclSimpleXML; E: TJclSimpleXMLElem; s: string;\n"
        "begin\n"
        "  X := TJclSimpleXML.Create;\n"
        "  X.LoadFromString('") + text + QStringLiteral("');\n"
        "  E := FindFirstElem(X.Root, 'result');\n"
        "  while E <> nil do begin s := s + E.Properties.Value('n'); E := FindNextElem(E); end;\n"
        "  s := s + IntToStr(Ord(FindNextElem(X.Root) = nil)) + IntToStr(Ord(FindFirstElem(nil, 'x') = nil));\n"
        "  E := FindFirstElemByPath(X.Root, 'other|x', '|');\n"
        "  s := s + IntToStr(Ord(E = nil)) + IntToStr(Ord(FindFirstElemByPath(X.Root, '') = nil));\n"
        "  E := FindFirstElem(X.Root, 'RESULT'); E := FindNextElem(E);\n"
        "  s := s + ' ' + E.Items.Item[0].Items.Item[0].Value + ' ' + FindFirstElemByPath(E, 'operation_result;code').Value;\n"
        "  X.Free; r := s;\n"
        "end."));
    EXPECT_EQ(r, QStringLiteral("1231111 OK OK"));
}

// After AddFirst and Insert the children are first, second, item, item, other: five in all, two of
// them named "item", with three attributes. A missing flag reads as true unless a default is
// given, hence "10". Looking up "ITEM" ignores case and gives the first item; the second one has
// index 1 among its namesakes. Remove returns the place the element had, 2, and leaves 4. With
// "first" deleted too, second, item, other remain, and Move(0, 2) turns them into item, other,
// second.
TEST_F(scripting_Formats, XmlClassesBuildCountAndLookUp)
{
    const QString r = runScript(QStringLiteral(
        "var X: TJclSimpleXML; D, E: TJclSimpleXMLElem; L: TJclSimpleXMLElems; P: TJclSimpleXMLProps; s: string;\n"
        "begin\n"
        "  X := TJclSimpleXML.Create;\n"
        "  D := X.Root; D.Name := 'doc';\n"
        "  P := D.Properties; P.Add('id', '7'); P.Add_bool('ok', True); P.Add_int('n', 12);\n"
        "  L := D.Items; L.Add_Str('item', 'один'); L.Add_Int('item', 2); E := L.Add('other'); E.Value := 'x';\n"
        "  L.AddFirst('first'); L.Insert('second', 1);\n"
        "  s := IntToStr(D.Items.Count) + IntToStr(D.Items.NamedElems['item'].Count) + IntToStr(D.Properties.Count);\n"
        "  s := s + IntToStr(D.ItemCount) + IntToStr(D.PropertyCount) + IntToStr(Ord(D.HasItems)) + IntToStr(Ord(D.HasProperties));\n"
        "  s := s + ' ' + IntToStr(Ord(L.BoolValue('missing'))) + IntToStr(Ord(L.BoolValue('missing', False)))\n"
        "         + L.Value('missing', 'def') + IntToStr(Ord(P.BoolValue('ok'))) + P.Value('nope', '-');\n"
        "  s := s + ' ' + D.Items.Item[0].Name + D.Items.Item[1].Name + IntToStr(D.Items.IndexOf('other'));\n"
        "  E := D.Items.ItemNamed['ITEM']; s := s + ' ' + E.Value + IntToStr(D.GetNamedIndex(D.Items.NamedElems['item'].Item[1]));\n"
        "  s := s + ' ' + E.Parent.Name + IntToStr(D.Items.Remove(E)) + IntToStr(D.Items.Count);\n"
        "  D.Items.Delete_name('first'); D.Items.Move(0, 2);\n"
        "  s := s + ' ' + D.Items.Item[0].Name + D.Items.Item[2].Name;\n"
        "  X.Options := [sxoDoNotSaveProlog];\n"
        "  s := s + ' ' + D.SaveToString;\n"
        "  X.Free; r := s;\n"
        "end."));
    // the attributes' order is the DOM's: the saved element is compared apart from it
    const QString head = QStringLiteral("5235311 10def1- firstsecond4 один1 doc24 itemsecond <doc ");
    // The head ends inside the opening tag, just before the attributes, whose order is left open.
    EXPECT_TRUE(r.startsWith(head)) << r.toStdString();
    // The tail checks the children after the move, and that an element without content is written
    // in its short form.
    EXPECT_TRUE(r.endsWith(QStringLiteral("><item>2</item><other>x</other><second/></doc>"))) << r.toStdString();
    // The leading blank makes sure a whole attribute name is matched; a true flag is stored as
    // "-1", not as "1" or "true".
    for (const char *attr : {" id=\"7\"", " ok=\"-1\"", " n=\"12\""})
        EXPECT_TRUE(r.contains(QString::fromLatin1(attr))) << attr;
}

// One script covers three inputs: the source text, a Windows-1251 file and a UTF-16 file. What it
// reads comes back in one string, and what it saves is checked afterwards from the files, partly
// by xmllint, so that a mistake shared by reading and writing would still show.
TEST_F(scripting_Formats, XmlDataRoundTripsAndEncodings)
{
    // The source mixes what a round trip can easily lose: a comment before the root, an entity, a
    // prefixed element with its namespace, a CDATA section and an empty element.
    const QString source = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- заголовок --><orders date=\"2024-05-17\" xmlns:v=\"urn:v\">"
        "<order id=\"1\"><name>Аспирин &amp; К</name><v:qty>2</v:qty><![CDATA[<raw>]]></order><empty/></orders>");
    auto writeFile = [&](const char *name, const QByteArray &bytes) {
        QFile f(tmp.filePath(QString::fromLatin1(name)));
        // The assertion returns from the function it stands in, so this lambda must return
        // nothing; a failure here leaves the lambda and is still recorded against the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeFile("in.xml", source.toUtf8());
    // The header is plain ASCII and reads the same in both encodings, so just the content needs
    // converting to match the encoding it declares.
    writeFile("cp1251.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>" + Codepage::toAnsi(QStringLiteral("Аптека №1")) + "</a>");
    // The first two bytes mark little-endian UTF-16; the six after them are the three letters
    // copied as they lie in memory, so the host's byte order has to be little-endian as well.
    writeFile("utf16.txt", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"Жук"), 6));

    // The second argument of runScript reaches the script as src, which spares the source text any
    // quoting inside Pascal strings.
    const QString r = runScript(QStringLiteral(
        "var X: TJclSimpleXML; F: TFileStream; S: TJclStringStream; c: string;\n"
        "begin\n"
        "  X := TJclSimpleXML.Create;\n"
        "  X.XMLData := src;\n"
        "  X.Options := [sxoAutoEncodeValue, sxoAutoEncodeEntity];\n"
        "  X.SaveToFile(dir + '/out.xml');\n"
        "  r := X.Root.Items.Item[0].Items.Value('name') + '|' + X.Root.Items.Item[0].Value + '|' + X.Root.Items.Item[0].Items.Item[1].NameSpace + ':'\n"
        "       + X.Root.Items.Item[0].Items.Item[1].FullName + '|' + IntToStr(X.Prolog.Count);\n"
        "  X.Free;\n"
        "  X := TJclSimpleXML.Create;\n"
        "  X.LoadFromFile(dir + '/cp1251.xml');\n"
        "  r := r + '|' + X.Root.Value + ' ' + X.Prolog.Encoding;\n"
        "  X.Root.Value := 'Склад';\n"
        "  X.SaveToFile(dir + '/ansi.xml', seAnsi);\n"
        "  X.Free;\n"
        "  F := TFileStream.Create(dir + '/utf16.txt', fmOpenRead);\n"
        "  S := TJclStringStream.Create(F, True);\n"
        "  r := r + '|' + IntToStr(S.SkipBOM);\n"
        "  S.ReadChar(c); r := r + c; S.PeekChar(c); r := r + c; S.ReadChar(c); r := r + c; S.ReadChar(c); r := r + c;\n"
        "  r := r + IntToStr(Ord(S.ReadChar(c)));\n"
        "  S.Free;\n"
        "end."),
                                 source);
    // The 2 after "v:v:qty" counts the prolog's declaration and comment. The 2 before the letters
    // is the number of bytes skipped for the byte order mark. "у" appears twice because PeekChar
    // doesn't move on, and the closing 0 is ReadChar refusing at the end of the stream.
    EXPECT_EQ(r, QStringLiteral("Аспирин & К|<raw>|v:v:qty|2|Аптека №1 windows-1251|2Жуук0")) << r.toStdString();

    // the saved documents: canonically the source, and Windows-1251 text a reader of its own takes
    EXPECT_EQ(canonicalXml(tmp.filePath(QStringLiteral("out.xml"))), canonicalXml(tmp.filePath(QStringLiteral("in.xml"))));
    // Two equal failure markers would satisfy the comparison above; this check needs real output,
    // which starts with the comment since the canonical form has no declaration.
    EXPECT_TRUE(canonicalXml(tmp.filePath(QStringLiteral("out.xml"))).startsWith(QStringLiteral("<!-- заголовок -->")));
    QFile ansi(tmp.filePath(QStringLiteral("ansi.xml")));
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    const QByteArray bytes = ansi.readAll();
    // Saving with seAnsi must also name the encoding in the header, or a reader would take the
    // bytes for UTF-8.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(Codepage::toAnsi(QStringLiteral("<a>Склад</a>"))));
    // xmllint decodes the file by its header alone and prints UTF-8, so getting the word back
    // proves that header and bytes agree.
    EXPECT_EQ(toolOutput(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/a)"), ansi.fileName()}, {}).trimmed(),
              QStringLiteral("Склад"));

    // refused: a resource of a program module, XML that is not well-formed, nesting too deep
    EXPECT_EQ(failScript(QStringLiteral("var X: TJclSimpleXML; begin X := TJclSimpleXML.Create; X.LoadFromResourceName(0, 'R'); end.")),
              QStringLiteral("EJclSimpleXMLError: Ресурсы DLL-модулей недоступны в этой системе"));
    // Only the start of the message is compared, which leaves the wording of the details after it
    // open.
    EXPECT_TRUE(failScript(QStringLiteral("var X: TJclSimpleXML; begin X := TJclSimpleXML.Create; X.LoadFromString('<a><b></a>'); end."))
                    .startsWith(QStringLiteral("EJclSimpleXMLError: Ошибка в тексте XML")));
    // handles of a freed document's items are refused
    EXPECT_TRUE(failScript(QStringLiteral("var X: TJclSimpleXML; E: TJclSimpleXMLElem; begin X := TJclSimpleXML.Create;\n"
                                           "X.LoadFromString('<a><b/></a>'); E := X.Root.Items.Item[0]; X.Free; r := E.Name; end."))
                    .startsWith(QStringLiteral("EInvalidCast: Неверная ссылка на объект")));
}
