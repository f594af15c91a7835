/*
 * Turns serial port bytes or typed characters into scanned codes and offers them to the program.
 * The serial thread gathers text until a suffix or a pause ends it, cuts it into pieces and runs
 * DoScanData in the main thread for each. The keyboard recogniser works in the main thread: Key
 * holds characters back until they prove to be a scan or are replayed to the focused control. Both
 * sources copy the settings when SetActive(true) creates them, and the driver's setters here
 * switch it off, so it must be activated again after a change.
 */
#include "zvBarCodeScaner.h"

#include "Codepage.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "ScannerReceiver.h"
#include "SerialLine.h"
#include "TickStamp.h"
#include "zvShowHintUnit.h"

#include <QPointer>
#include <QSemaphore>
#include <QSerialPort>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The keyboard recogniser's time-out when none is set, and the shortest text taken as a scan
// at the time-out when no suffix is set.
constexpr qint64 KbDefaultTimeout = 2000;
// Key applies the same limit to text ended by a line end.
constexpr int KbShortestScan = 6;
constexpr int KbTimerMs = 20;
// Bounds both the wait for port data and each step of the wait for the main thread, so a stop
// request is noticed within about this time.
constexpr int ComPollMs = 10;
constexpr int ComInputQueue = 1024;

// Set by the newest recogniser and cleared by its destructor; null means typed keys are not
// examined.
TKbScaner *&currentKbScaner()
{
    static TKbScaner *kb = nullptr;
    return kb;
}

std::function<void(const QString &)> &kbReplayHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

QString withoutLeading(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// A tick count never 0 (0 means "no scan under way").
quint32 scanTick(quint32 tick) { return tick == 0 ? 1 : tick; }

[[noreturn]] void raisePortSetup(const char *function, QSerialPort &port)
{
    // Read before any other call can change it. When it is 0 the port's own error text is used.
    const int err = errno;
    const QString text = err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : port.errorString();
    throw Exception(QStringLiteral("Ошибка инициализации порта (функция %1): ").arg(QLatin1String(function))
                    + QString::number(err) + QLatin1Char(':') + text);
}

} // namespace

QString ScanerTypeName(int ScanerType)
{
    switch (ScanerType) {
    case TzvBarCodeScaner::stCom:
        return QStringLiteral("COM-порт");
    case TzvBarCodeScaner::stKeyboard:
        return QStringLiteral("Клавиатурный");
    default:
        return QStringLiteral("Не выбрано");
    }
}

// ---------------------------------------------------------------------------------------------
// Characters and settings

void TCharCodes::store(int value)
{
    // The value is stored first, so the handler sees the new one; it runs on every store, even of
    // an equal value.
    FValue = value;
    if (OnChange)
        OnChange();
}

// Anything outside -1..255 becomes -1, the mark for no character: 256 and -5 both do.
void TCharCodes::SetValue(int value) { store(value < -1 || value > 255 ? -1 : value); }

QString TCharCodes::Char() const { return CharCodeName(FValue); }

// Tries the readings in order: empty text, "DEL", the names of codes 0 to 32 with case ignored,
// and last the text's first character, whose followers are ignored.
void TCharCodes::SetChar(const QString &text)
{
    if (text.isEmpty())
        return store(-1);
    const QString up = text.toUpper();
    if (up == QLatin1String("DEL"))
        return store(127);
    for (int i = 0; i <= 32; ++i)
        if (up == CharCodeName(i))
            return store(i);
    const int code = Codepage::charToByte(text.at(0));
    store(code >= 0 ? code : text.at(0).unicode());
}

QString TCharCodes::ChrCode() const
{
    // An unset code gives an empty string, so it simply drops out when Prefix and Postfix join
    // their three codes.
    return FValue >= 0 && FValue <= 255 ? QString(Codepage::byteToChar((unsigned char)FValue)) : QString();
}

QString TBarcodeSettings::Prefix() const
{
    return PrefixCode1.ChrCode() + PrefixCode2.ChrCode() + PrefixCode3.ChrCode();
}

QString TBarcodeSettings::Postfix() const
{
    return PostFixCode1.ChrCode() + PostFixCode2.ChrCode() + PostFixCode3.ChrCode();
}

// ---------------------------------------------------------------------------------------------
// Cutting the serial port's text

QList<TScanPiece> CutScanData(const QString &Data, const QString &Prefix, const QString &Postfix)
{
    // Each piece keeps its raw text and the text without the prefix. With prefix "A" and suffix
    // ";", "A12;A34;" gives "A12"/"12" and "A34"/"34". The loop ends because each pass removes at
    // least one character: a suffix found is not empty, and a further prefix is searched for only
    // behind the first.
    QList<TScanPiece> out;
    QString data = Data;
    const int P = Prefix.size();
    const int S = Postfix.size();
    while (!data.isEmpty()) {
        const int postfixPos = S > 0 ? data.indexOf(Postfix) : -1;
        // a further prefix starts a second scan
        const int prefixPos = P > 0 ? data.indexOf(Prefix, P) : -1;
        if (postfixPos >= 0) {
            // The suffix is in neither text. Two suffixes in a row give an empty piece, which
            // DoScanData does not announce.
            const QString piece = data.left(postfixPos);
            out.append({piece, withoutLeading(piece, Prefix)});
            data.remove(0, postfixPos + S);
        } else if (S > 0 || prefixPos < 0) {
            // The rest goes out whole. When a suffix is set, further prefixes do not divide text
            // that lacks it.
            out.append({data, withoutLeading(data, Prefix)});
            data.clear();
        } else {
            const QString piece = data.left(prefixPos);
            out.append({piece, withoutLeading(piece, Prefix)});
            // The second prefix stays in front of the remaining text for the next pass to strip:
            // with prefix "A" and no suffix, "A12A34" is cut at 3 into "A12" and "A34".
            data.remove(0, prefixPos);
        }
    }
    return out;
}

bool ScanDataReady(const QString &Data, const QString &Postfix, qint64 Timeout, quint32 StartedReading, quint32 Now)
{
    if (Data.isEmpty())
        return false;
    // A pause of Timeout milliseconds ends the text even without its suffix; a start tick of 0
    // means the clock is not running.
    if (Timeout > 0 && StartedReading != 0 && qint64(TickDiff(Now, StartedReading)) >= Timeout)
        return true;
    // The suffix counts only at the very end: with ";", "12;3" waits for more text or the
    // time-out.
    return !Postfix.isEmpty() && Data.endsWith(Postfix);
}

// ---------------------------------------------------------------------------------------------
// The serial port thread

struct TCommScanerThread::THandover
{
    // Released once by each queued call, whether it did its work or skipped it.
    QSemaphore Done;
    // Set by Stop; a queued call that runs later finds it set and leaves the owner alone.
    std::atomic<bool> Stopped{false};
};

TCommScanerThread::TCommScanerThread(TzvBarCodeScaner *Owner) : FOwner(Owner), FHandover(std::make_shared<THandover>())
{
    if (!Owner)
        throw Exception(QStringLiteral("Необходимо указать предка для потока com-порта"));
    // The settings are copied in the creating thread so that run need not read them from the
    // owner. The port is opened here too, so a failure is thrown to the caller of SetActive and
    // not shown later as a hint.
    FNeedSendRawData = Owner->NeedSendRawData();
    Ftimeout = Owner->Timeout();
    FPostfix = Owner->BarCodeSettings().Postfix();
    FPrefix = Owner->BarCodeSettings().Prefix();
    FComPortName = Owner->ComPortName();

    FPort = std::make_unique<QSerialPort>();
    FPort->setPortName(FComPortName);
    errno = 0;
    if (!FPort->open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Невозможно открыть порт ") + FComPortName);
    FPort->setReadBufferSize(ComInputQueue);
    // Cleared so that raisePortSetup does not report a code left over from opening the port.
    errno = 0;
    if (!SetSerialLine(*FPort, Owner->ComBaudRate()))
        raisePortSetup("SetCommState", *FPort);
    // read in this object's thread from now on
    FPort->moveToThread(this);
}

TCommScanerThread::~TCommScanerThread()
{
    // The thread must have ended before its members go. run closes the port itself; the reset
    // below matters for a thread that was never started.
    Stop();
    FPort.reset();
}

void TCommScanerThread::Stop()
{
    // Must come before wait(): the worker may be waiting for a call queued to this very thread,
    // which cannot run while wait() blocks it. The flag lets the worker give up, where otherwise
    // both would wait forever.
    FHandover->Stopped = true;
    requestInterruption();
    wait();
}

void TCommScanerThread::inMainThread(std::function<void()> fn)
{
    // The queued call holds its own share of the handover, as it may run after this thread object
    // is deleted.
    auto h = FHandover;
    QMetaObject::invokeMethod(
        FOwner,
        [h, fn = std::move(fn)] {
            if (!h->Stopped)
                fn();
            h->Done.release();
        },
        Qt::QueuedConnection);
    // Waiting for each call keeps the pieces in order and lets one handler finish before the next
    // piece is queued.
    while (!h->Done.tryAcquire(1, ComPollMs))
        if (h->Stopped)
            return;
}

void TCommScanerThread::sendData()
{
    const QList<TScanPiece> pieces = CutScanData(FData, FPrefix, FPostfix);
    // The whole buffer is used up, since CutScanData leaves no remainder for the next round.
    FData.clear();
    TzvBarCodeScaner *owner = FOwner;
    for (const TScanPiece &p : pieces)
        inMainThread([owner, p] { owner->DoScanData(p.Raw, p.Code); });
}

void TCommScanerThread::run()
{
    try {
        FStartedReading = scanTick(GetTickCount());
        while (!isInterruptionRequested()) {
            const bool ready = FPort->waitForReadyRead(ComPollMs);
            const QByteArray bytes = FPort->readAll();
            if (!bytes.isEmpty()) {
                const QString chunk = Codepage::fromAnsi(bytes);
                if (FNeedSendRawData) {
                    TzvBarCodeScaner *owner = FOwner;
                    inMainThread([owner, chunk] { owner->DoScanRAWData(chunk); });
                }
                FData += chunk;
                // The clock restarts with each chunk, so the time-out measures silence after the
                // last bytes and not the length of the scan.
                FStartedReading = scanTick(GetTickCount());
            } else if (!ready && FPort->error() != QSerialPort::NoError && FPort->error() != QSerialPort::TimeoutError) {
                throw Exception(FPort->errorString());
            }
            // A wait that brings no data sets this error, the normal state of an idle port; it is
            // cleared on each turn.
            if (FPort->error() == QSerialPort::TimeoutError)
                FPort->clearError();
            if (ScanDataReady(FData, FPostfix, Ftimeout, FStartedReading, GetTickCount())) {
                sendData();
                FStartedReading = scanTick(GetTickCount());
            }
        }
    } catch (const Exception &e) {
        // An exception must not leave run, as that would end the program; its text is kept and
        // shown after the port is closed.
        FErrorText = e.message();
    } catch (const std::exception &e) {
        FErrorText = QString::fromLocal8Bit(e.what());
    }
    // the port belongs to this thread: closed here
    FPort.reset();
    if (!FErrorText.isEmpty()) {
        // Copied for the hint, which is queued without waiting and may appear after this object is
        // gone.
        const QString text = FErrorText;
        QMetaObject::invokeMethod(
            FOwner, [text] { CreateHintE(text, QStringLiteral("Ошибка работы порта:")); }, Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------------------------
// The keyboard wedge

TKbScaner::TKbScaner(TzvBarCodeScaner *Owner) : QObject(Owner), FOwner(Owner)
{
    FPrefix = Owner->BarCodeSettings().Prefix();
    FPostfix = Owner->BarCodeSettings().Postfix();
    Ftimeout = Owner->Timeout();
    FNeedSendRawData = Owner->NeedSendRawData();
    FConvertCapsLock = Owner->KBConvertCapsLock();
    FConvertRu2En = Owner->KBConvertRu2En();
    FTimer.setInterval(KbTimerMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { CheckScanTimeout(GetTickCount()); });
    FTimer.start();
    // The newest recogniser is the one the key filter feeds.
    currentKbScaner() = this;
}

TKbScaner::~TKbScaner()
{
    // A newer recogniser may have taken the place already; it must not be cleared.
    if (currentKbScaner() == this)
        currentKbScaner() = nullptr;
    // Clears the owner's pointer, so stop cannot delete this object a second time.
    if (FOwner && FOwner->FKbScaner == this)
        FOwner->FKbScaner = nullptr;
}

TKbScaner *TKbScaner::Current() { return currentKbScaner(); }

void TKbScaner::SetReplayHandler(std::function<void(const QString &)> handler) { kbReplayHandler() = std::move(handler); }

// The answer decides the character's fate: on Pass it goes on to the control, on any other answer
// the key filter swallows it. Consume holds it as part of a possible scan, Deliver means a scan
// was handed on, and Replay means the held text, this character included, was sent back.
TKbScaner::TAnswer TKbScaner::Key(QChar Ch, quint32 Tick)
{
    // One count for each character being replayed; without it the replayed text would be collected
    // as a new scan.
    if (FCancelling > 0) {
        --FCancelling;
        return Pass;
    }
    // Delivering a scan can run handlers that process events; what is typed meanwhile goes
    // straight to the control.
    if (FDatasending > 0)
        return Pass;
    if (FNeedSendRawData)
        FOwner->DoScanRAWData(QString(Ch));
    // A scanner types ASCII only: a letter of another script (a person typing a name) is no
    // part of a scan, unless the scanner's Cyrillic layout is to be turned back into Latin.
    if (!FConvertRu2En && Ch.unicode() > 0x7E) {
        if (FData.isEmpty())
            return Pass;
        // Joined to the held text so that both reach the control in the order typed.
        FData += Ch;
        replayKeys();
        return Replay;
    }
    if (FData.isEmpty()) {
        // With nothing held, only the first character of the prefix can begin a scan; other typing
        // passes without delay.
        if (!FPrefix.isEmpty() && Ch != FPrefix.at(0))
            return Pass;
        // A suffix character alone begins nothing: with Enter as the suffix, an Enter pressed by
        // hand passes at once.
        if (!FPostfix.isEmpty() && Ch == FPostfix.at(0))
            return Pass;
    }
    // Without a suffix the line end a keyboard wedge sends by default ends the scan at once and
    // is no part of the code; a short text ended so was typed by hand and goes back with it.
    if (FPostfix.isEmpty() && (Ch == QLatin1Char('\r') || Ch == QLatin1Char('\n'))) {
        if (FData.isEmpty())
            return Pass;
        // "12345" and Enter go back as six characters, while "123456" and Enter are delivered as a
        // scan.
        if (FData.size() < KbShortestScan) {
            FData += Ch;
            replayKeys();
            return Replay;
        }
        sendData();
        return Deliver;
    }
    FData += Ch;
    // Restarted by each character, so CheckScanTimeout measures the pause after the last one.
    FStartedReading = scanTick(Tick);
    // Compares only as far as both texts reach. With prefix "AB", "A" is still held, but "AC"
    // differs at index 1 and is sent back at once.
    const int n = std::min<int>(FPrefix.size(), FData.size());
    for (int i = 0; i < n; ++i)
        if (FData.at(i) != FPrefix.at(i)) {
            replayKeys();
            return Replay;
        }
    // The text must be longer than the suffix, so a suffix alone is not a scan.
    if (!FPostfix.isEmpty() && FData.size() > FPostfix.size() && FData.endsWith(FPostfix) && FDatasending == 0) {
        sendData();
        return Deliver;
    }
    return Consume;
}

// Called by the timer, as a pause brings no key that could end the text.
TKbScaner::TAnswer TKbScaner::CheckScanTimeout(quint32 Now)
{
    if (FDatasending > 0 || FStartedReading == 0 || FData.isEmpty())
        return Pass;
    // A time-out of 0 or less means 2000 ms here, whereas ScanDataReady then uses no time-out at
    // all.
    const qint64 limit = Ftimeout > 0 ? Ftimeout : KbDefaultTimeout;
    if (qint64(TickDiff(Now, FStartedReading)) <= limit)
        return Pass;
    // with a suffix, text that never ended was typed by hand; without, a short one was
    if (!FPostfix.isEmpty() || FData.size() < KbShortestScan) {
        replayKeys();
        return Replay;
    }
    sendData();
    return Deliver;
}

void TKbScaner::replayKeys()
{
    const QString chars = FData;
    // Emptied before the replay, because the handler calls back into Key synchronously.
    FData.clear();
    FStartedReading = 0;
    replayText(chars);
}

void TKbScaner::replayText(const QString &chars)
{
    if (chars.isEmpty() || !kbReplayHandler())
        return;
    // the characters sent back come through Key again, synchronously, and pass unexamined
    const int before = FCancelling;
    FCancelling += chars.size();
    kbReplayHandler()(chars);
    // Restored and not left to count down: the replay stops early when no control has the focus,
    // and a remaining count would let the next real keys pass unexamined.
    FCancelling = before;
}

void TKbScaner::sendData()
{
    if (FDatasending > 0)
        return;
    ++FDatasending;
    // Lowers the count on every way out, exceptions included; if it stayed up, Key would pass
    // everything from then on.
    struct TLower
    {
        int &n;
        ~TLower() { --n; }
    } lower{FDatasending};
    QString code = withoutLeading(FData, FPrefix);
    if (!FPostfix.isEmpty()) {
        const int p = code.indexOf(FPostfix);
        if (p >= 0)
            code.remove(p, FPostfix.size());
    }
    // Converted only after the cutting, since prefix and suffix were matched against the
    // characters as typed.
    if (FConvertRu2En)
        code = ConvertKeyboardLayout(code);
    // FConvertCapsLock: the Caps Lock state cannot be read here
    const QString raw = FData;
    // Emptied before the handlers run, with the raw text kept aside for a possible replay.
    FData.clear();
    FStartedReading = 0;
    // A scan no window takes (a plain field, a window without a receiver) reaches the focused
    // control as the scanner typed it, as it would with no scanner set.
    if (!FOwner->DoScanData(raw, code) && !FOwner->FLastScanFailed)
        replayText(raw);
}

// ---------------------------------------------------------------------------------------------
// The driver

TzvBarCodeScaner::TzvBarCodeScaner(QObject *parent) : QObject(parent) {}

TzvBarCodeScaner::~TzvBarCodeScaner() { stop(); }

void TzvBarCodeScaner::SetScanerType(int value)
{
    // The running source works from copies of the old settings, so it is stopped before the
    // change; the caller has to activate the driver again. The other setters follow the same rule.
    SetActive(false);
    FScanerType = value;
}

void TzvBarCodeScaner::SetComport(int value)
{
    SetActive(false);
    FComport = value;
}

void TzvBarCodeScaner::SetComBaudRate(int value)
{
    SetActive(false);
    FComBaudRate = value;
}

void TzvBarCodeScaner::SetComDevice(const QString &value)
{
    SetActive(false);
    FComDevice = value;
}

void TzvBarCodeScaner::SetKBConvertRu2En(bool value)
{
    SetActive(false);
    FKBConvertRu2En = value;
}

void TzvBarCodeScaner::SetKBConvertCapsLock(bool value)
{
    SetActive(false);
    FKBConvertCapsLock = value;
}

void TzvBarCodeScaner::SetTimeout(int value)
{
    SetActive(false);
    FTimeout = value;
}

QString TzvBarCodeScaner::ComPortName() const
{
    // A device name wins over the number; port numbers start at 1, so port 1 is /dev/ttyS0.
    return !FComDevice.isEmpty() ? FComDevice : QStringLiteral("/dev/ttyS") + QString::number(FComport - 1);
}

void TzvBarCodeScaner::stop()
{
    if (FComThread) {
        FComThread->Stop();
        delete FComThread;
        FComThread = nullptr;
    }
    delete FKbScaner;
    FKbScaner = nullptr;
}

void TzvBarCodeScaner::SetActive(bool value)
{
    // An active driver is restarted as well, so SetActive(true) also picks up changed settings.
    stop();
    FActive = false;
    if (!value)
        return;
    if (FScanerType == stKeyboard) {
        FKbScaner = new TKbScaner(this);
    } else if (FScanerType == stCom) {
        // The constructor throws when the port cannot be opened or set up; the driver then stays
        // inactive and FComThread null.
        FComThread = new TCommScanerThread(this);
        FComThread->start();
    } else {
        return;
    }
    FActive = true;
}

bool TzvBarCodeScaner::DoScanData(const QString &RawText, const QString &CodeText)
{
    // Tells apart the two kinds of false: for a scan nobody took, the recogniser types the raw
    // text into the focused control; for one whose handler raised, it does not.
    FLastScanFailed = false;
    try {
        FCode = CodeText;
        FRawData = RawText;
        const QString prefix = FSettings.Prefix();
        const QString postfix = FSettings.Postfix();
        // Receive brings text that went through neither source, so prefix and suffix are cut here
        // too.
        if (!prefix.isEmpty() && FCode.startsWith(prefix))
            FCode.remove(0, prefix.size());
        if (!postfix.isEmpty() && FCode.endsWith(postfix))
            FCode.chop(postfix.size());
        // A line end left over (a serial scanner's CR LF with no suffix set) is no part of a code.
        while (FCode.endsWith(QLatin1Char('\r')) || FCode.endsWith(QLatin1Char('\n')))
            FCode.chop(1);
        // The order of the three options matters. With all of them on, "123456789012" becomes
        // "0123456789012", loses its last digit to give "012345678901", and ends as "12345678901".
        if (FSettings.AddLeadedZeroIf12Symbols && FCode.size() == 12)
            FCode.prepend(QLatin1Char('0'));
        if (FSettings.TrimThirteenthSymbol && FCode.size() == 13)
            FCode.chop(1);
        if (FSettings.TrimZeroes)
            while (FCode.startsWith(QLatin1Char('0')))
                FCode.remove(0, 1);
        // Trimming can use up the whole code, as with "000" under TrimZeroes; nothing is announced
        // then.
        if (FCode.isEmpty())
            return false;
        // A copy goes to the handlers, which empty it to claim the scan; FCode keeps the text.
        QString code = FCode;
        emit ScannerEvent(code);
        // The driver's own handler took it.
        if (code.isEmpty())
            return true;
        return InjectScannedCode(code);
    } catch (const EAbort &) {
        // EAbort ends the scan silently; the other exceptions also show a hint.
        FLastScanFailed = true;
    } catch (const Exception &e) {
        FLastScanFailed = true;
        CreateHintE(e.message(), QStringLiteral("Ошибка в процедуре DoScanData"));
    } catch (const std::exception &e) {
        FLastScanFailed = true;
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка в процедуре DoScanData"));
    }
    return false;
}

void TzvBarCodeScaner::DoScanRAWData(const QString &RawText)
{
    try {
        FRawData = RawText;
        if (RawText.isEmpty())
            return;
        QString raw = RawText;
        emit ScannerEventRawdata(raw);
        InjectScannedRawData(raw);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка в процедуре DoScanRAWData"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка в процедуре DoScanRAWData"));
    }
}

bool TzvBarCodeScaner::Receive(const QString &RawText, const QString &CodeText)
{
    // An inactive driver refuses the text; an active one announces it in the order of the real
    // sources, raw data before the code.
    if (!FActive)
        return false;
    if (FNeedSendRawData)
        DoScanRAWData(RawText);
    return DoScanData(RawText, CodeText);
}
