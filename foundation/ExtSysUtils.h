// System-level helpers: texts of system error codes, predicates on operation codes, the one safe
// formatting routine of the program, and path separator conversion.
#pragma once

#include "FormatSettings.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>

// One argument of a format: an integer (32 or 64 bits, signed or not), a float, a text, a character
// or a pointer, as the classic formatter's argument array holds them.
class TVarRec
{
public:
    enum class Kind { Integer, Cardinal, Int64, UInt64, Float, String, Char, Pointer, Boolean };

    TVarRec(int v) : m_kind(Kind::Integer), m_int(v) {}
    TVarRec(unsigned v) : m_kind(Kind::Cardinal), m_uint(v) {}
    TVarRec(short v) : m_kind(Kind::Integer), m_int(v) {}
    TVarRec(unsigned short v) : m_kind(Kind::Integer), m_int(v) {}
    TVarRec(signed char v) : m_kind(Kind::Integer), m_int(v) {}
    TVarRec(unsigned char v) : m_kind(Kind::Integer), m_int(v) {}
    TVarRec(long v) : m_kind(Kind::Int64), m_int(v) {}
    TVarRec(unsigned long v) : m_kind(Kind::UInt64), m_uint(v) {}
    TVarRec(long long v) : m_kind(Kind::Int64), m_int(v) {}
    TVarRec(unsigned long long v) : m_kind(Kind::UInt64), m_uint(v) {}
    TVarRec(double v) : m_kind(Kind::Float), m_float(v) {}
    TVarRec(float v) : m_kind(Kind::Float), m_float(v) {}
    TVarRec(bool v) : m_kind(Kind::Boolean), m_int(v ? 1 : 0) {}
    TVarRec(char c) : m_kind(Kind::Char), m_str(QChar(uchar(c))) {}
    TVarRec(QChar c) : m_kind(Kind::Char), m_str(c) {}
    TVarRec(char16_t c) : m_kind(Kind::Char), m_str(QChar(c)) {}
    TVarRec(const QString &s) : m_kind(Kind::String), m_str(s) {}
    TVarRec(const char *s) : m_kind(Kind::String), m_str(QString::fromUtf8(s)) {}
    TVarRec(const char16_t *s) : m_kind(Kind::String), m_str(QString::fromUtf16(s)) {}
    TVarRec(QLatin1String s) : m_kind(Kind::String), m_str(s) {}
    TVarRec(QStringView s) : m_kind(Kind::String), m_str(s.toString()) {}
    TVarRec(const void *p) : m_kind(Kind::Pointer), m_uint(reinterpret_cast<std::uintptr_t>(p)) {}

    Kind kind() const { return m_kind; }
    qint64 toInt() const { return m_int; }
    quint64 toUInt() const { return m_uint; }
    double toFloat() const { return m_float; }
    const QString &toText() const { return m_str; }

private:
    Kind m_kind;
    union {
        qint64 m_int = 0;
        quint64 m_uint;
        double m_float;
    };
    QString m_str;
};

using TVarRecs = QList<TVarRec>;

// The classic formatter: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d u e f g n m p s x (upper-case hexadecimal) and "%%"; width and precision may be "*".
// Raises EConvertError on a format that does not match its arguments.
QString Format(const QString &fmt, const TVarRecs &args, const TFormatSettings &fs = FormatSettings());

// Format that never raises: on any failure the result is "Format error: " followed by fmt.
QString SafeFormat(const QString &fmt, const TVarRecs &args);
QString SafeFormat(const QString &fmt, const TVarRecs &args, const TFormatSettings &fs);

template <typename... Args>
QString SafeFormat(const QString &fmt, const Args &...args)
    requires(sizeof...(Args) > 0 && !(sizeof...(Args) == 1 && (std::is_convertible_v<Args, TVarRecs> && ...)))
{
    return SafeFormat(fmt, TVarRecs{TVarRec(args)...});
}

inline QString SafeFormat(const QString &fmt) { return SafeFormat(fmt, TVarRecs{}); }

// Source of the system's message texts for error codes: the platform layer's unless replaced
// (nullptr restores it).
using TSystemMessageFunc = QString (*)(quint32 code);
void SetSystemMessageFunc(TSystemMessageFunc func);

// The message text of a system error code, followed by the code in hexadecimal.
QString SystemErrorText(quint32 code);

// Operation codes carry a Windows error number in their low 16 bits and an operation above.
inline bool ErrorCodeOk(quint32 code) { return (code & 0xFFFF) == 0; }
inline bool ErrorCodeFailed(quint32 code) { return (code & 0xFFFF) != 0; }
inline bool ErrorCodeIs(quint32 code, quint32 number) { return (code & 0xFFFF) == number; }

// Every "/" becomes "\" / every "\" becomes "/".
QString UnixToDosPath(const QString &path);
QString DosToUnixPath(const QString &path);
