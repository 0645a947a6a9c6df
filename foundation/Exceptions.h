// Exception classes of the program. Every exception carries a message text; callers turn them
// into result codes, log lines or message boxes.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of the program's exceptions.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text could not be converted (numbers, dates, formats).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Stream and file errors.
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

class EFilerError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// A file could not be written.
class EWriteError : public EFilerError
{
public:
    using EFilerError::EFilerError;
};

// A file could not be read.
class EReadError : public EFilerError
{
public:
    using EFilerError::EFilerError;
};

// A file could not be opened.
class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// A file could not be created.
class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
