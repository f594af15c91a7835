#pragma once
// The stream classes of scripts: TStream, TMemoryStream and TFileStream. Buffers are 8-bit
// strings, one character per byte (U+0000 … U+00FF); a character above U+00FF is refused
// instead of being written as something else.
#include <QByteArray>
#include <QFile>
#include <QObject>

class ScriptScope;

class ScriptStream : public QObject
{
public:
    virtual qint64 Size() const = 0;
    virtual qint64 Position() const = 0;
    virtual void SetPosition(qint64 pos) = 0;
    // Reads up to count bytes from the position on.
    virtual QByteArray ReadBytes(qint64 count) = 0;
    virtual void WriteBytes(const QByteArray &bytes) = 0;
    virtual void SetSize(qint64 size) = 0;
    qint64 Seek(qint64 offset, int origin);
};

class ScriptMemoryStream : public ScriptStream
{
public:
    qint64 Size() const override { return FData.size(); }
    qint64 Position() const override { return FPos; }
    void SetPosition(qint64 pos) override { FPos = std::max<qint64>(0, pos); }
    QByteArray ReadBytes(qint64 count) override;
    void WriteBytes(const QByteArray &bytes) override;
    void SetSize(qint64 size) override;
    const QByteArray &Data() const { return FData; }
    void SetData(const QByteArray &data) { FData = data; FPos = 0; }

private:
    QByteArray FData;
    qint64 FPos = 0;
};

class ScriptFileStream : public ScriptStream
{
public:
    // mode: fmCreate ($FF00 or $FFFF) creates or truncates, else the low bits open for reading
    // (0), writing (1) or both (2). Raises "Не удается открыть файл …" with the system's reason.
    ScriptFileStream(const QString &fileName, int mode);
    qint64 Size() const override { return FFile.size(); }
    qint64 Position() const override { return FFile.pos(); }
    void SetPosition(qint64 pos) override;
    QByteArray ReadBytes(qint64 count) override;
    void WriteBytes(const QByteArray &bytes) override;
    void SetSize(qint64 size) override;

private:
    QFile FFile;
};

// The bytes of an 8-bit string; a character above U+00FF raises EStreamError.
QByteArray ScriptBytesOf(const QString &buffer);
// The 8-bit string of bytes.
QString ScriptStringOfBytes(const QByteArray &bytes);

void RegisterScriptStreamClasses(ScriptScope &scope);
