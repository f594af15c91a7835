// The barcode scanner driver: a serial scanner played by a pseudo-terminal pair, the keyboard
// recogniser fed with characters and injected ticks, the code normalising and the settings'
// characters. Codes are watched on the driver's own signal and on a window receiver.
#include "zvBarCodeScaner.h"

#include "EventLoopWait.h"
#include "Exceptions.h"
#include "RecordingUiPort.h"
#include "ScannerReceiver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the driver opens the slave side, the test writes to the master.
struct PtyPair
{
    // Minus one marks an end that was never opened. If openpty fails, both stay that way and the
    // destructor closes nothing.
    int master = -1, slave = -1;
    QString slaveName;
    PtyPair()
    {
        char name[256] = {};
        // openpty fills in both descriptors and the slave's device path. On failure slaveName
        // stays empty, and the serial test asserts on that before it starts the driver.
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            slaveName = QString::fromLocal8Bit(name);
    }
    ~PtyPair()
    {
        // The pair keeps its own slave descriptor until here, so the terminal's slave side stays
        // open whether or not the driver has it open.
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    // A short write counts as a failure. ASSERT_EQ returns only from this function, which
    // therefore has to be void; the calling test carries on after a failed write.
    void write(const QByteArray &bytes) const { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
};

// The codes and raw chunks the driver delivers.
struct ScanLog
{
    QStringList codes, raw;
    // The connections have no context object and capture this, so the log must stay alive while
    // the driver can still emit. Both handlers only copy the text and leave the referenced string
    // unchanged for whoever gets it next.
    void watch(TzvBarCodeScaner &s)
    {
        QObject::connect(&s, &TzvBarCodeScaner::ScannerEvent, [this](QString &c) { codes << c; });
        QObject::connect(&s, &TzvBarCodeScaner::ScannerEventRawdata, [this](QString &r) { raw << r; });
    }
};

// Spreads up to two characters over two code settings, with -1 for a missing one. "~!" gives 126
// and 33, "]" gives 93 and -1, and an empty string switches both off. Characters after the second
// are ignored.
void setCodes(TCharCodes &a, TCharCodes &b, const QString &chars)
{
    a.SetValue(chars.size() > 0 ? chars.at(0).unicode() : -1);
    b.SetValue(chars.size() > 1 ? chars.at(1).unicode() : -1);
}

// Runs the event loop for a fixed time. It serves the case where no code is expected, because then
// there is no condition to wait for and only elapsed time can show that nothing came.
void scanerSpin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

} // namespace

TEST(channels_Scaner, CharCodesAndSettings)
{
    TCharCodes c;
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    struct Case { const char *text; int value; const char *shown; };
    // Names are read in either case and shown in capitals. "nul" is a real character with value 0
    // and must stay distinct from the empty text, which gives -1. Of "Ab", which is no known name,
    // only the first character counts.
    const Case cases[] = {{"cr", 13, "CR"}, {"del", 127, "DEL"}, {"A", 65, "A"}, {"sp", 32, "SP"},
                          {"", -1, ""},     {"nul", 0, "NUL"},   {"Ab", 65, "A"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        c.SetChar(QString::fromUtf8(k.text));
        EXPECT_EQ(c.Value(), k.value);
        EXPECT_EQ(c.Char(), QString::fromUtf8(k.shown));
    }
    // Values outside 0..255 become -1 instead of being clamped or cut to a byte: 256 must not turn
    // into 0. The next check shows that 255 is still accepted.
    for (int v : {300, -5, 256}) {
        c.SetValue(v);
        EXPECT_EQ(c.Value(), -1) << v;
    }
    c.SetValue(255);
    EXPECT_EQ(c.Value(), 255);
    // Seven cases, three rejected values and 255 make 11 calls. OnChange fires on every set, even
    // when -5 and 256 leave the value at the -1 it already had.
    EXPECT_EQ(changes, int(std::size(cases)) + 4);

    TBarcodeSettings s;
    EXPECT_TRUE(s.Prefix().isEmpty() && s.Postfix().isEmpty());
    // Codes 1 and 3 are set and 2 is left empty: the gap is skipped, so the prefix is "]C" with
    // nothing between. The suffix likewise works from its second code alone.
    s.PrefixCode1.SetValue(']');
    s.PrefixCode3.SetValue('C');
    s.PostFixCode2.SetValue(13);
    EXPECT_EQ(s.Prefix(), QStringLiteral("]C"));
    EXPECT_EQ(s.Postfix(), QStringLiteral("\r"));
    EXPECT_EQ(ScanerTypeName(2), QStringLiteral("COM-порт"));
    EXPECT_EQ(ScanerTypeName(1), QStringLiteral("Клавиатурный"));
    EXPECT_EQ(ScanerTypeName(7), QStringLiteral("Не выбрано"));
}

TEST(channels_Scaner, CuttingTheReceivedText)
{
    // Each piece pairs the text with its prefix still on and the text without it. The suffix is in
    // neither half: "]AB" followed by CR gives "]AB" and "AB".
    struct Case { const char *data, *prefix, *postfix; QList<TScanPiece> pieces; };
    // A leading suffix yields an empty piece, but one at the very end does not open another. An
    // unfinished tail such as "45" is still returned, and so is text before the first prefix, as
    // in "AB]CD". With neither mark set the whole text is one piece.
    const Case cases[] = {
        {"123\r456\r", "", "\r", {{"123", "123"}, {"456", "456"}}},
        {"123\r45", "", "\r", {{"123", "123"}, {"45", "45"}}},
        {"]AB]CD", "]", "", {{"]AB", "AB"}, {"]CD", "CD"}}},
        {"]AB\r]CD", "]", "\r", {{"]AB", "AB"}, {"]CD", "CD"}}},
        {"\r12\r", "", "\r", {{"", ""}, {"12", "12"}}},
        {"AB]CD", "]", "", {{"AB", "AB"}, {"]CD", "CD"}}},
        {"4600", "", "", {{"4600", "4600"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(CutScanData(QString::fromLatin1(c.data), QString::fromLatin1(c.prefix), QString::fromLatin1(c.postfix)),
                  c.pieces);
    }
    // when to cut: the time-out since the last chunk, or the suffix at the end
    EXPECT_TRUE(ScanDataReady(QStringLiteral("12\r"), QStringLiteral("\r"), 0, 100, 100));
    // The last three arguments are the time-out, the tick of the last chunk and the tick now. A
    // time-out of 0 turns the timed cut off, so 99900 ticks of silence do not release "12".
    EXPECT_FALSE(ScanDataReady(QStringLiteral("12"), QStringLiteral("\r"), 0, 100, 100000));
    // 199 - 100 = 99 ticks is one short of the time-out; the next line reaches exactly 100, which
    // is enough.
    EXPECT_FALSE(ScanDataReady(QStringLiteral("12"), QStringLiteral("\r"), 100, 100, 199));
    EXPECT_TRUE(ScanDataReady(QStringLiteral("12"), QStringLiteral("\r"), 100, 100, 200));
    // From 0xFFFFFFF0 there are 16 ticks to the wrap and 90 after it, 106 in all, which is past
    // 100. Only an unsigned 32-bit difference gives that result.
    EXPECT_TRUE(ScanDataReady(QStringLiteral("12"), QString(), 100, 0xFFFFFFF0u, 90)) << "the tick count wraps";
    // With no text there is nothing to cut, however long ago the last chunk came.
    EXPECT_FALSE(ScanDataReady(QString(), QStringLiteral("\r"), 100, 100, 1000));
}

TEST(channels_Scaner, NormalisingAndDelivery)
{
    auto port = std::make_shared<TRecordingUiPort>();
    // The port is shared by the whole process, so the previous one is kept and put back at the end
    // of the test.
    auto prev = SetUiPort(port);
    TzvBarCodeScaner s;
    ScanLog log;
    log.watch(s);
    ScannerReceiver receiver;
    QStringList received;
    QObject::connect(&receiver, &ScannerReceiver::scanned, [&](QString &c) {
        // The copy has to be taken before the clear, since the handler gets the driver's string by
        // reference and would otherwise record an empty one.
        received << c;
        c.clear();
    });
    struct Case { bool zero12, trim13, trimZeroes; const char *code; const char *delivered; };
    // Twelve symbols gain a leading zero, thirteen lose the last, and "000123" becomes "123". A
    // code with nothing left, such as "000" or a bare prefix and suffix, is not delivered at all;
    // nullptr stands for that. In the last case the suffix is CR only, yet the LF after it is
    // dropped too.
    const Case cases[] = {
        {true, false, false, "460123456789", "0460123456789"},
        {false, true, false, "4601234567890", "460123456789"},
        {false, false, true, "000123", "123"},
        {false, false, true, "000", nullptr},
        {false, false, false, "]4600\r", "4600"},
        {false, false, false, "]\r", nullptr},
        {false, false, false, "]4601\r\n", "4601"},
    };
    s.BarCodeSettings().PrefixCode1.SetValue(']');
    s.BarCodeSettings().PostFixCode1.SetValue(13);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // One driver serves all cases, so each flag is set every time and both logs are emptied;
        // otherwise one case would leak into the next.
        s.BarCodeSettings().AddLeadedZeroIf12Symbols = c.zero12;
        s.BarCodeSettings().TrimThirteenthSymbol = c.trim13;
        s.BarCodeSettings().TrimZeroes = c.trimZeroes;
        log.codes.clear();
        received.clear();
        // The delivered code comes from the second argument. The first is the raw text, which
        // never shows up in the expected results.
        const bool consumed = s.DoScanData(QStringLiteral("raw"), QString::fromLatin1(c.code));
        const QStringList expected = c.delivered ? QStringList{QString::fromLatin1(c.delivered)} : QStringList{};
        EXPECT_EQ(log.codes, expected);
        EXPECT_EQ(received, expected);
        EXPECT_EQ(consumed, c.delivered != nullptr);
    }

    // a handler's failure becomes an alert, a cancellation ends the delivery silently
    QObject::disconnect(&receiver, nullptr, nullptr, nullptr);
    // Captured by reference, so flipping it between the two calls makes the same handler throw
    // EAbort instead of an ordinary Exception.
    bool abort = false;
    QObject::connect(&receiver, &ScannerReceiver::scanned, [&](QString &) {
        if (abort)
            throw EAbort(QStringLiteral("стоп"));
        throw Exception(QStringLiteral("нет товара"));
    });
    EXPECT_FALSE(s.DoScanData(QString(), QStringLiteral("4600")));
    abort = true;
    EXPECT_FALSE(s.DoScanData(QString(), QStringLiteral("4600")));
    const auto hints = port->Records(UiRecord::PrepareHint);
    // Both calls threw, but only the ordinary exception left a record. The check is fatal because
    // hints[0] is read next.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Header, QStringLiteral("Ошибка в процедуре DoScanData"));
    EXPECT_EQ(hints[0].Text, QStringLiteral("нет товара"));
    SetUiPort(prev);
}

TEST(channels_Scaner, SerialPortCodes)
{
    struct Case
    {
        const char *name;
        const char *prefix, *postfix;
        // In milliseconds; 0 means that only the suffix can end a code.
        int timeout;
        QList<QByteArray> chunks;
        QStringList codes;
        // Zero waits until the expected codes have come, for at most 5 seconds. A positive value
        // waits out that time instead, to show that no code comes.
        int waitMs;
    };
    // In the first case the text after chunk one ends in "45", not in CR, and there is no
    // time-out, so nothing is cut yet. The second chunk completes "123", CR, "456", CR, and both
    // codes come out together.
    const Case cases[] = {
        {"suffix CR in two chunks", "", "\r", 0, {"123\r45", "6\r"}, {"123", "456"}, 0},
        {"no suffix, prefix ] at the time-out", "]", "", 100, {"]AB]CD"}, {"AB", "CD"}, 0},
        {"suffix never received, time-out 100", "", "\r", 100, {"789"}, {"789"}, 0},
        {"suffix never received, no time-out", "", "\r", 0, {"789"}, {}, 400},
        {"Windows-1251 text", "", "\r", 0, {"\xc0\xc1\r"}, {QStringLiteral("АБ")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_FALSE(pty.slaveName.isEmpty());
        TzvBarCodeScaner s;
        ScanLog log;
        log.watch(s);
        setCodes(s.BarCodeSettings().PrefixCode1, s.BarCodeSettings().PrefixCode2, QString::fromLatin1(c.prefix));
        setCodes(s.BarCodeSettings().PostFixCode1, s.BarCodeSettings().PostFixCode2, QString::fromLatin1(c.postfix));
        s.SetScanerType(TzvBarCodeScaner::stCom);
        s.SetComDevice(pty.slaveName);
        s.SetTimeout(c.timeout);
        // The loop below waits on the raw signal to know that a chunk has arrived, so raw delivery
        // has to be on before the driver is activated.
        s.SetNeedSendRawData(true);
        s.SetActive(true);
        ASSERT_TRUE(s.Active());
        QElapsedTimer sent;
        QStringList chunks;
        for (const QByteArray &chunk : c.chunks) {
            pty.write(chunk);
            chunks << QString::fromLatin1(chunk);
            // Restarted for every chunk, so in the end it measures from the last one, as the
            // driver's time-out does.
            sent.start();
            // one chunk arrives before the next is written
            EXPECT_TRUE(WaitUntil([&] { return log.raw.size() == chunks.size(); }, 5000));
        }
        if (c.waitMs > 0)
            scanerSpin(c.waitMs);
        else
            EXPECT_TRUE(WaitUntil([&] { return log.codes.size() >= c.codes.size(); }, 5000));
        EXPECT_EQ(log.codes, c.codes);
        // The clock starts just after the write, when the driver may already have the bytes, so up
        // to 5 ms less than the time-out is accepted: 95 for 100.
        if (c.timeout > 0 && !c.codes.isEmpty())
            EXPECT_GE(sent.elapsed(), c.timeout - 5) << "delivered after the time-out since the last byte";
        // The expected chunks were built as Latin-1, which reads the bytes C0 and C1 as other
        // letters than Windows-1251 does. The remaining cases are plain ASCII, where the two
        // agree.
        if (QLatin1String(c.name) != QLatin1String("Windows-1251 text"))
            EXPECT_EQ(log.raw, chunks) << "raw chunks as received";
        s.SetActive(false);
        EXPECT_FALSE(s.Active());
    }
}

TEST(channels_Scaner, SerialPortThatCannotBeOpened)
{
    TzvBarCodeScaner s;
    s.SetScanerType(TzvBarCodeScaner::stCom);
    s.SetComport(5);
    // Port numbers count from 1 and the Linux device names from 0, so port 5 is ttyS4.
    EXPECT_EQ(s.ComPortName(), QStringLiteral("/dev/ttyS4"));
    // An explicit device path wins over the port number, as the path in the error text below
    // shows.
    s.SetComDevice(QStringLiteral("/nonexistent/scanner"));
    try {
        s.SetActive(true);
        // Reached only if SetActive did not throw.
        ADD_FAILURE() << "opened";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно открыть порт /nonexistent/scanner"));
    }
    // A failed open must leave the driver inactive and without a reading thread, not half started.
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.ComThread(), nullptr);
}

TEST(channels_Scaner, KeyboardRecogniser)
{
    using A = TKbScaner::TAnswer;
    struct Step { QChar ch; quint32 tick; A answer; }; // ch 0: the time-out check at tick
    // The replays are the texts handed back to the control, one entry for each Replay answer. If
    // taken is false, the window's receiver is disabled and the code finds no taker.
    struct Case { const char *name, *prefix, *postfix; int timeout; std::vector<Step> steps; QStringList codes, replays; bool taken = true; };
    // Digits 0 to 9 and then 0, 1, 2, three ticks apart, so the last one is at tick 1036.
    std::vector<Step> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back({QChar('0' + (i % 10)), quint32(1000 + i * 3), A::Consume});
    // Copied before the time-out steps are added to the original below, so these two hold only the
    // digits and get endings of their own.
    std::vector<Step> thirteenCr(thirteen), thirteenLf(thirteen);
    thirteenCr.push_back({'\r', 1040, A::Deliver});
    // The first CR ended the scan and nothing is kept any more, so a second one goes through to
    // the control.
    thirteenCr.push_back({'\r', 1050, A::Pass});
    thirteenLf.push_back({'\n', 1040, A::Deliver});
    thirteenLf.push_back({QChar(), 1300, A::Pass});
    // At 1100 only 64 ticks have passed since the last digit at 1036; at 1200 it is 164, past the
    // time-out of 100.
    thirteen.push_back({QChar(), 1100, A::Pass});
    thirteen.push_back({QChar(), 1200, A::Deliver});
    // In the first case "b" comes 150 ticks after "a" and is still kept: only the time-out check
    // ends a sequence. It needs more than the time-out, so 1250 - 1150 = 100 passes and 101
    // replays. In the last case the time-out is 0, yet the keys are not held forever: 1999 ticks
    // after the last one they are still kept, after 2001 they are replayed.
    const Case cases[] = {
        {"two typed letters and a pause", "", "", 100,
         {{'a', 1000, A::Consume}, {'b', 1150, A::Consume}, {QChar(), 1250, A::Pass}, {QChar(), 1251, A::Replay}},
         {}, {"ab"}},
        {"13 digits in 40 ms", "", "", 100, thirteen, {"0123456789012"}, {}},
        // without a suffix the keyboard wedge's own Enter ends the scan at once, and is no part
        // of the code; Enter alone goes to the control
        {"13 digits and CR, no suffix set", "", "", 100, thirteenCr, {"0123456789012"}, {}},
        {"13 digits and LF, no suffix set", "", "", 100, thirteenLf, {"0123456789012"}, {}},
        {"two typed letters and Enter go back to the control", "", "", 100,
         {{'a', 1000, A::Consume}, {'b', 1010, A::Consume}, {'\r', 1020, A::Replay}}, {}, {"ab\r"}},
        // a scanner types no Cyrillic: a name typed fast is a person's, and goes to the control
        {"a Cyrillic letter passes and sends the kept ones back", "", "\r", 100,
         {{QChar(0x0424), 1000, A::Pass}, {'7', 1001, A::Consume}, {QChar(0x0430), 1002, A::Replay}}, {}, {QStringLiteral("7") + QChar(0x0430)}},
        // a scan no window takes reaches the control as the scanner typed it
        {"a scan nobody takes goes to the control", "", "\r", 100,
         {{'4', 1000, A::Consume}, {'6', 1001, A::Consume}, {'0', 1002, A::Consume}, {'1', 1003, A::Consume},
          {'2', 1004, A::Consume}, {'3', 1005, A::Consume}, {'\r', 1006, A::Deliver}},
         {"460123"}, {"460123\r"}, false},
        {"prefix ~!: x passes, ~y is replayed", "~!", "", 100,
         {{'x', 1000, A::Pass}, {'~', 1010, A::Consume}, {'y', 1020, A::Replay}, {'~', 1030, A::Consume},
          {'!', 1040, A::Consume}, {'4', 1050, A::Consume}, {QChar(), 1200, A::Replay}},
         {}, {"~y", "~!4"}},
        {"prefix and suffix", "~!", "\r", 0,
         {{'~', 1000, A::Consume}, {'!', 1010, A::Consume}, {'4', 1020, A::Consume}, {'6', 1030, A::Consume},
          {'\r', 1040, A::Deliver}, {'\r', 1050, A::Pass}},
         {"46"}, {}},
        {"a suffix never arriving is replayed at the time-out", "", "\r", 0,
         {{'1', 1000, A::Consume}, {'2', 1001, A::Consume}, {'3', 1002, A::Consume}, {'4', 1003, A::Consume},
          {'5', 1004, A::Consume}, {'6', 1005, A::Consume}, {'7', 1006, A::Consume}, {QChar(), 3005, A::Pass},
          {QChar(), 3007, A::Replay}},
         {}, {"1234567"}},
    };
    QStringList replays;
    // The handler is static and shared by all recognisers. It refers to the local list, so it is
    // removed again at the end of the test.
    TKbScaner::SetReplayHandler([&](const QString &chars) { replays << chars; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        replays.clear();
        TzvBarCodeScaner s;
        ScanLog log;
        log.watch(s);
        // A window's receiver takes the scans, unless the case has none.
        ScannerReceiver receiver;
        receiver.SetEnabled(c.taken);
        QObject::connect(&receiver, &ScannerReceiver::scanned, [](QString &code) { code.clear(); });
        setCodes(s.BarCodeSettings().PrefixCode1, s.BarCodeSettings().PrefixCode2, QString::fromLatin1(c.prefix));
        setCodes(s.BarCodeSettings().PostFixCode1, s.BarCodeSettings().PostFixCode2, QString::fromLatin1(c.postfix));
        s.SetScanerType(TzvBarCodeScaner::stKeyboard);
        s.SetTimeout(c.timeout);
        s.SetActive(true);
        TKbScaner *kb = s.KbScaner();
        ASSERT_TRUE(kb);
        EXPECT_EQ(TKbScaner::Current(), kb);
        int i = 0;
        for (const Step &st : c.steps) {
            SCOPED_TRACE(i++);
            // A null character selects the time-out check, so it cannot be used as a typed key in
            // a step.
            EXPECT_EQ(st.ch.isNull() ? kb->CheckScanTimeout(st.tick) : kb->Key(st.ch, st.tick), st.answer);
        }
        EXPECT_EQ(log.codes, c.codes);
        EXPECT_EQ(replays, c.replays);
        EXPECT_EQ(kb->Cancelling(), 0);
        s.SetActive(false);
        // Deactivating withdraws the current recogniser, so the next case starts without one.
        EXPECT_EQ(TKbScaner::Current(), nullptr);
    }
    TKbScaner::SetReplayHandler({});
}
