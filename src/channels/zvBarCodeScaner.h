#pragma once
// The barcode scanner driver. A scanner reaches the program as a serial device or as a keyboard
// wedge typing into the focused control; the driver hides the difference. It collects the
// characters of one scan, finds where a scan starts and ends (up to three prefix and three
// suffix characters, a time-out), normalises the code and delivers it once, in the main thread:
// first to its own ScannerEvent signal, then through InjectScannedCode to the window receivers
// (ScannerReceiver.h). The data module owns the one driver and configures it from the local
// settings (TDeviceService::Checkscanerparams).
//
// Serial port: a thread of its own reads the port (QSerialPort, 8 data bits, no parity, one
// stop bit) polling every 10 ms; the received text is cut into codes by CutScanData and each
// code is handed to the main thread, the thread waiting until it was delivered. The port is the
// device path set in ComDevice, else "/dev/ttyS" + (Comport - 1). Failures to open or set up the
// port raise Exception "Невозможно открыть порт <name>" or "Ошибка инициализации порта (функция
// …): <errno>:<text>" from the activation; a reading failure ends the thread with the error
// alert "Ошибка работы порта:".
//
// Keyboard wedge: TKbScaner, a state machine fed with (character, tick) by the window library's
// key filter (ui/KbScanerFilter.h), answers for each character whether it passes to the control,
// is kept, ended a delivered scan or made the kept characters replay to the focused control.
// Caps Lock cannot be read here: KBConvertCapsLock is kept as a setting and has no effect.
//
// Without a suffix set, a CR or LF typed after six or more kept characters ends the scan at
// once (a shorter text so ended goes back to the control with its line end). A scanner types
// ASCII only: a character beyond it (a person typing Cyrillic) passes, and sends the kept ones
// back before it, unless KBConvertRu2En is on. A scan that no receiver takes (and no handler
// failed on) goes back to the focused control as typed, its suffix included, so a field of a
// window without a receiver gets the code as from a scanner with no driver.
//
// Delivering (DoScanData): the prefix and suffix are removed, a line end left at the end is
// removed, AddLeadedZeroIf12Symbols puts "0"
// in front of a 12-character code, TrimThirteenthSymbol cuts a 13-character code to 12,
// TrimZeroes removes leading zeroes; an emptied code reaches nobody. A handler's EAbort ends the
// delivery silently, any other exception becomes the error alert "Ошибка в процедуре
// DoScanData" (raw data: "Ошибка в процедуре DoScanRAWData").
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class QSerialPort;

// The display text of a scanner kind: "COM-порт", "Клавиатурный", otherwise "Не выбрано".
QString ScanerTypeName(int ScanerType);

// One configurable character: Value -1 (not set) or a code 0..255 of the ANSI code page.
class TCharCodes
{
public:
    int Value() const { return FValue; }
    // Below -1 or above 255 stores -1.
    void SetValue(int value);
    // "NUL".."SP" for 0..32, "DEL" for 127, the character for 33..255, empty for -1.
    QString Char() const;
    // Empty stores -1; "DEL" (any case) 127; a control name (any case) its code; any other text
    // the code of its first character.
    void SetChar(const QString &text);
    // The one-character text of Value (empty for -1).
    QString ChrCode() const;
    std::function<void()> OnChange;

private:
    void store(int value);
    int FValue = -1;
};

class TBarcodeSettings
{
public:
    TCharCodes PrefixCode1, PrefixCode2, PrefixCode3;
    TCharCodes PostFixCode1, PostFixCode2, PostFixCode3;
    bool TrimZeroes = false;
    bool TrimThirteenthSymbol = false;
    bool AddLeadedZeroIf12Symbols = false;
    // The set characters of codes 1, 2, 3 in that order.
    QString Prefix() const;
    QString Postfix() const;
};

// One scan cut from received text: the raw piece and its code without the prefix.
struct TScanPiece
{
    QString Raw;
    QString Code;
    bool operator==(const TScanPiece &o) const { return Raw == o.Raw && Code == o.Code; }
};

// Cuts the received text into scans: at each suffix; without a suffix configured, before each
// further prefix; the rest as one scan. Data is consumed whole.
QList<TScanPiece> CutScanData(const QString &Data, const QString &Prefix, const QString &Postfix);

// Whether the received text is to be cut now: the time-out (above 0) has passed since the last
// chunk, or the text ends with the suffix.
bool ScanDataReady(const QString &Data, const QString &Postfix, qint64 Timeout, quint32 StartedReading, quint32 Now);

class TzvBarCodeScaner;

// The serial port reader. Created by the driver's activation: the port is opened and set up in
// the constructor (which raises), then the thread reads it until the driver stops it.
class TCommScanerThread : public QThread
{
    Q_OBJECT
public:
    explicit TCommScanerThread(TzvBarCodeScaner *Owner);
    ~TCommScanerThread() override;
    QString ComPortName() const { return FComPortName; }
    // Tells the thread to end and waits for it; pending hand-overs are dropped.
    void Stop();
    // The message of the exception that ended the thread, if any.
    QString ErrorText() const { return FErrorText; }

protected:
    void run() override;

private:
    // Runs fn in the main thread and waits for it (or for the stop).
    void inMainThread(std::function<void()> fn);
    void sendData();

    struct THandover;
    TzvBarCodeScaner *FOwner = nullptr;
    QString FComPortName;
    std::unique_ptr<QSerialPort> FPort;
    std::shared_ptr<THandover> FHandover;
    QString FData;
    QString FPrefix, FPostfix;
    qint64 Ftimeout = 0;
    quint32 FStartedReading = 0;
    bool FNeedSendRawData = false;
    QString FErrorText;
};

// The keyboard-wedge recogniser: the characters of the focused control, one at a time.
class TKbScaner : public QObject
{
    Q_OBJECT
public:
    enum TAnswer {
        Pass,    // the control gets the character
        Consume, // kept as part of a scan
        Deliver, // kept, and the scan it ended was delivered
        Replay   // the kept characters (this one included) went back to the control
    };
    // Copies the driver's prefix, suffix, time-out and switches; the 20 ms time-out timer runs
    // from creation. The newest recogniser is the one the key filter feeds.
    explicit TKbScaner(TzvBarCodeScaner *Owner);
    ~TKbScaner() override;
    static TKbScaner *Current();

    // One character message taken from the queue at the given tick.
    TAnswer Key(QChar Ch, quint32 Tick);
    // The time-out check: Pass when nothing happened.
    TAnswer CheckScanTimeout(quint32 Now);

    QString Data() const { return FData; }
    int Cancelling() const { return FCancelling; }

    // Sends the kept characters back to the focused control (the key filter installs it; the
    // characters it sends come back through Key and pass unexamined).
    static void SetReplayHandler(std::function<void(const QString &Chars)> handler);

private:
    void replayKeys();
    void replayText(const QString &chars);
    void sendData();

    TzvBarCodeScaner *FOwner = nullptr;
    QTimer FTimer;
    QString FData;
    QString FPrefix, FPostfix;
    qint64 Ftimeout = 0;
    int FCancelling = 0;
    bool FNeedSendRawData = false;
    quint32 FStartedReading = 0;
    int FDatasending = 0;
    bool FConvertCapsLock = false;
    bool FConvertRu2En = false;
};

class TzvBarCodeScaner : public QObject
{
    Q_OBJECT
public:
    // The scanner kinds, stored as their ordinals.
    static constexpr int stNone = 0, stKeyboard = 1, stCom = 2;

    explicit TzvBarCodeScaner(QObject *parent = nullptr);
    ~TzvBarCodeScaner() override;

    // Setters of the port and kind settings switch the driver off first; the caller activates
    // it again.
    int ScanerType() const { return FScanerType; }
    void SetScanerType(int value);
    int Comport() const { return FComport; }
    void SetComport(int value);
    int ComBaudRate() const { return FComBaudRate; }
    void SetComBaudRate(int value);
    // A device path used in place of the port number when not empty.
    QString ComDevice() const { return FComDevice; }
    void SetComDevice(const QString &value);
    bool KBConvertRu2En() const { return FKBConvertRu2En; }
    void SetKBConvertRu2En(bool value);
    bool KBConvertCapsLock() const { return FKBConvertCapsLock; }
    void SetKBConvertCapsLock(bool value);
    int Timeout() const { return FTimeout; }
    void SetTimeout(int value);
    TBarcodeSettings &BarCodeSettings() { return FSettings; }
    // The serial port the activation opens.
    QString ComPortName() const;

    bool Active() const { return FActive; }
    // Keyboard creates the recogniser, serial port opens the port and starts the thread, none
    // creates nothing. A failing activation leaves the driver off and raises.
    void SetActive(bool value);
    // Takes effect at the next activation.
    bool NeedSendRawData() const { return FNeedSendRawData; }
    void SetNeedSendRawData(bool value) { FNeedSendRawData = value; }
    QString RawData() const { return FRawData; }
    TCommScanerThread *ComThread() const { return FComThread; }
    TKbScaner *KbScaner() const { return FKbScaner; }

    // One scan in the main thread (see the header's opening); true when a receiver consumed it.
    bool DoScanData(const QString &RawText, const QString &CodeText);
    void DoScanRAWData(const QString &RawText);
    // Delivers a scan as the port would: raw data when asked for, then the code; nothing while off.
    bool Receive(const QString &RawText, const QString &CodeText);

signals:
    void ScannerEvent(QString &ScanCode);
    void ScannerEventRawdata(QString &RawData);

private:
    friend class TKbScaner;
    void stop();
    int FScanerType = stNone;
    int FComport = 0;
    int FComBaudRate = 9600;
    QString FComDevice;
    bool FKBConvertRu2En = false;
    bool FKBConvertCapsLock = false;
    int FTimeout = 0;
    TBarcodeSettings FSettings;
    bool FActive = false;
    bool FNeedSendRawData = false;
    // The last delivery ended in a handler's exception (the code was taken, and failed).
    bool FLastScanFailed = false;
    QString FRawData;
    QString FCode;
    TCommScanerThread *FComThread = nullptr;
    TKbScaner *FKbScaner = nullptr;
};
