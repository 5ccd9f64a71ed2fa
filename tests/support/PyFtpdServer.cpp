/*
 * Runs a Python script as a child process and learns from the first line of its standard output
 * which port it listens on. Start passes the settings made beforehand as arguments, launches the
 * script and runs the event loop until a line or the end of the process arrives. Stop ends the
 * process and sets the port back to 0; the destructor and a failed port report both go through it.
 */
#include "PyFtpdServer.h"

#include "TestSupport.h"

#include <QFile>
#include <QTcpServer>

#ifndef ROVEVU_PYFTPD_SCRIPT
#error ROVEVU_PYFTPD_SCRIPT must name tests/support/pyftpd_server.py
#endif

namespace {
const char kPython[] = "/usr/bin/python3";
}

PyFtpdServer::PyFtpdServer() = default;

PyFtpdServer::~PyFtpdServer() { Stop(); }

void PyFtpdServer::Stop()
{
    StopProcess(m_process);
    m_port = 0;
}

bool PyFtpdServer::Start(int ms)
{
    const QString script = QStringLiteral(ROVEVU_PYFTPD_SCRIPT);
    if (!m_root.isValid()) {
        ADD_FAILURE() << "PyFtpdServer: cannot create a temp folder: "
                      << m_root.errorString().toStdString();
        return false;
    }
    if (!QFile::exists(QString::fromLatin1(kPython)) || !QFile::exists(script)) {
        ADD_FAILURE() << "PyFtpdServer: " << kPython << " or " << script.toStdString()
                      << " is missing";
        return false;
    }
    m_process.setProgram(QString::fromLatin1(kPython));
    QStringList args = {script, m_root.path(), User(), Password(), m_host};
    if (m_noMlst)
        args << QStringLiteral("nomlst");
    if (!m_tlsArgs.isEmpty())
        args << QStringLiteral("tls") << m_tlsArgs;
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    DieWithParent(m_process);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        ADD_FAILURE() << "PyFtpdServer: cannot start " << kPython << ": "
                      << m_process.errorString().toStdString();
        return false;
    }
    PumpUntil([this] {
        // The second condition ends the wait early when the script exits without printing, instead
        // of using up all of ms.
        return m_process.canReadLine() || m_process.state() == QProcess::NotRunning;
    }, ms);
    bool ok = false;
    const QByteArray line = m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    const uint port = line.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        // Read before Stop(), which ends the process; afterwards a time-out could not be told from
        // a script that exited by itself.
        const bool running = m_process.state() != QProcess::NotRunning;
        Stop();
        ADD_FAILURE() << "PyFtpdServer: the server did not report its port"
                      << (running ? " in time" : " (it exited; is python3-pyftpdlib installed?)")
                      << "; it printed \"" << line.toStdString() << "\" (see stderr for more)";
        return false;
    }
    m_port = quint16(port);
    return true;
}

bool PyFtpdServer::HasIPv6Loopback()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}
