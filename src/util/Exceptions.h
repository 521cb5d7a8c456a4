#pragma once
// Error classes raised by the program and shown by the application's default error handler.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A failed word-processor call; ErrorCode is an HRESULT-like code.
class EOleException : public Exception {
public:
    explicit EOleException(QString message, std::uint32_t code = 0x80004005u)
        : Exception(std::move(message)), code_(code) {}
    std::uint32_t ErrorCode() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

class EFOpenError : public Exception { using Exception::Exception; };        // "Cannot open file %s"
class EFCreateError : public Exception { using Exception::Exception; };      // "Cannot create file %s"
class EWriteError : public Exception { using Exception::Exception; };        // "Stream write error"
// "Unable to write to %s", with the system's error number of the failure (0 when not known).
class EIniFileException : public Exception {
public:
    explicit EIniFileException(QString message, int error = 0) : Exception(std::move(message)), error_(error) {}
    int SystemError() const noexcept { return error_; }

private:
    int error_;
};
class EOutOfResources : public Exception { using Exception::Exception; };    // "Text exceeds memo capacity"
class EEncodingError : public Exception { using Exception::Exception; };     // text the code page cannot hold
