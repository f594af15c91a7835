#pragma once
// The program's exception classes. Their class names are printed in error reports
// ("Класс ошибки: EConvertError"), so every class reports its name through className().
#include <QString>
#include <QStringList>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    ~Exception() override = default;

    const QString &message() const { return FMessage; }
    void setMessage(const QString &m);
    // The call stack where the exception was made, one frame a line with its routine's name.
    // Only the return addresses are taken when it is made (an exception may be thrown and caught
    // thousands of times a second); the names are looked up here, for a report.
    QStringList stack() const;
    virtual const char *className() const { return "Exception"; }
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
    QList<void *> FFrames;
};

#define VEX_DECLARE_EXCEPTION(Name, Base)                                   \
    class Name : public Base                                                \
    {                                                                       \
    public:                                                                 \
        using Base::Base;                                                   \
        const char *className() const override { return #Name; }            \
    };

// A cancellation by the user: handlers treat it as silent.
VEX_DECLARE_EXCEPTION(EAbort, Exception)
VEX_DECLARE_EXCEPTION(EConvertError, Exception)
VEX_DECLARE_EXCEPTION(EDatabaseError, Exception)
VEX_DECLARE_EXCEPTION(ERangeError, Exception)
VEX_DECLARE_EXCEPTION(EIntOverflow, Exception)
VEX_DECLARE_EXCEPTION(EVariantTypeCast, Exception)
VEX_DECLARE_EXCEPTION(MyNumberConvError, Exception)
VEX_DECLARE_EXCEPTION(EInOutError, Exception)
VEX_DECLARE_EXCEPTION(EStackOverflow, Exception)
VEX_DECLARE_EXCEPTION(EDivByZero, Exception)
VEX_DECLARE_EXCEPTION(EInvalidCast, Exception)
// A call that needs OLE automation, which this system does not have.
VEX_DECLARE_EXCEPTION(EOleError, Exception)

// A Firebird error: the message of the server and its codes.
class EFbError : public EDatabaseError
{
public:
    explicit EFbError(const QString &message, int sqlCode = 0, qint64 gdsCode = 0)
        : EDatabaseError(message), FSqlCode(sqlCode), FGdsCode(gdsCode) {}
    const char *className() const override { return "EFbError"; }
    int sqlCode() const { return FSqlCode; }
    qint64 gdsCode() const { return FGdsCode; }

private:
    int FSqlCode;
    qint64 FGdsCode;
};

// Raises the silent cancellation.
[[noreturn]] void Abort();
