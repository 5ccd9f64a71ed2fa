#pragma once

// "Compress and upload" and "Download and decompress": the two commands of
// the main window that join transfers with ZIP archives. They reach the
// window through ISessionHost (engine, remote list, prompt, the transfer
// contract with the status window), the session (list re-read) and
// ILocalPaneHost (local selection and folder). The wizards are created once,
// as children of the main window, and keep their fields between runs.

#include <QObject>
#include <QString>

class ISessionHost;
class ILocalPaneHost;
class TRemoteSession;
class TCompressWizardForm;
class TDecompressWizardForm;
class TMessageBForm;
class QWidget;

class TArchiveCommands : public QObject {
    Q_OBJECT
public:
    TArchiveCommands(ISessionHost& host, TRemoteSession& session, ILocalPaneHost& local, QWidget* window);

    void CompressButtonClick();
    void DecompressButtonClick();

    TCompressWizardForm& CompressWizard() { return *m_compress; }
    TDecompressWizardForm& DecompressWizard() { return *m_decompress; }
    // The archive the last packing wrote.
    QString ArchivePath() const { return m_archivePath; }

    // Largest total size an archive may unpack to; below 0: the free space only.
    qint64 MaxUnpackedSize = -1;

private:
    bool Pack();
    bool DownloadAndUnpack();
    void Error(const QString& text);
    // The question before unpacking an archive far larger unpacked than packed.
    bool ConfirmLargeUnpack(const QString& name, qint64 unpacked, qint64 packed);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    ILocalPaneHost& m_local;
    TCompressWizardForm* m_compress;
    TDecompressWizardForm* m_decompress;
    TMessageBForm* m_overwrite; // the overwrite dialog of downloads
    QStringList m_paths;
    QString m_archivePath;
};
