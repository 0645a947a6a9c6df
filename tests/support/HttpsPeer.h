// A real HTTPS file server (Python http.server with ssl, tests/peers/https_server.py) on
// 127.0.0.1 on a free port, serving the files of a folder; stopped with the object.
#pragma once

#include "PeerCerts.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace orvtest {

class HttpsPeer
{
public:
    HttpsPeer() = default;
    ~HttpsPeer();

    // Serves root with the server certificate of tls; requested paths go to logFile when given.
    bool Start(const QString &root, const TlsFiles &tls, const QString &logFile = {});
    void Stop();

    quint16 Port() const { return m_port; }
    // "https://127.0.0.1:<port>/"
    QString BaseUrl() const;
    QString Errors() const { return m_errors; }

private:
    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
    QString m_errors;
};

} // namespace orvtest
