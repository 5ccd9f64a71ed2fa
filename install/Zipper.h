#pragma once

// Unpacks the program archive into the installation folder: stored folders
// are recreated, existing files are replaced, and no entry may land outside
// the destination (absolute names, ".." steps and symbolic links that lead
// out of the folder are refused before anything is written).

#include <QString>
#include <QStringList>

#include <functional>

class TZipper {
public:
    QString ZipName() const { return m_zipName; }
    void SetZipName(const QString& name) { m_zipName = name; }
    QString DestDir() const { return m_destDir; }
    void SetDestDir(const QString& dir) { m_destDir = dir; }

    // Reads the entry list; false with ErrorText() when the archive cannot
    // be read or holds an entry whose name would leave the destination.
    bool ReadEntries();
    // Stored names in archive order ("data/l.dat", "RovEVU", "pictures/").
    QStringList Entries() const { return m_entries; }
    int Count() const { return m_entries.size(); }

    // Extracts every entry into DestDir(); false with ErrorText() at the
    // first entry that fails (the files before it stay in place).
    bool UnZip();
    // Extracts only the entries for which `want` is true into `dir`.
    bool UnZipTo(const QString& dir, const std::function<bool(const QString& name)>& want);
    // The first bytes of an entry (up to `count`); empty when unreadable.
    QByteArray Peek(const QString& name, int count);

    QString ErrorText() const { return m_error; }
    // The stored name of the entry being unpacked.
    QString CurrentName() const { return m_current; }

    // True when a stored name stays inside the folder it is unpacked into.
    static bool IsSafeEntryName(const QString& name);

    std::function<void(TZipper& Sender, int Percent)> OnFilePercentDone;
    std::function<void(TZipper& Sender, int Percent)> OnTotalPercentDone;

private:
    bool Fail(const QString& text);

    QString m_zipName = QStringLiteral("ftpclient.dat");
    QString m_destDir;
    QStringList m_entries;
    QString m_error;
    QString m_current;
};
