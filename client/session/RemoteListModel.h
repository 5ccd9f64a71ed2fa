#pragma once

// The rows of the remote file list (ServerFileList). The view only shows this
// model; walks and commands read the rows here, each keeping the raw name the
// server listed.

#include "ListingParser.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct RemoteRow {
    QString Caption; // the name as listed
    QString Size, Date, TypeText, Permissions, Owner, Group;
    int Image = 1; // 0 folder, 1 file, 2 executable, 3.. an icon of the extension cache
    QIcon Icon;
    // A symbolic link: shown like a folder with a link mark, its target in
    // the tooltip. Its type text is "Link", so walks take it for a file and
    // never descend through it.
    bool IsLink = false;
    QString LinkTarget;
};

// The icons of file types met in listings, by extension. Images 0, 1 and 2
// are the folder, file and executable icons; every file type with a
// description gets its icon added once. The cache grows for the whole run.
class ExtIconCache {
public:
    // Asked once per extension (with its dot, as listed): fills the type's
    // description and icon, both empty for a type nobody knows.
    using Lookup = std::function<bool(const QString& ext, QString& description, QIcon& icon)>;

    struct TExtInfo {
        QString Ext; // upper case, with its dot
        int ImageIndex = 1; // -1 when the type has a description but no usable icon
        QString Description;
    };

    struct FileLook {
        int Image = 1;
        QString TypeText; // the description, or "File"
        QIcon Icon;
    };

    explicit ExtIconCache(Lookup lookup = {}, const QIcon& folder = {}, const QIcon& file = {},
                          const QIcon& executable = {});

    void SetLookup(Lookup lookup) { m_lookup = std::move(lookup); }

    // Image, type text and icon for a file of that name.
    FileLook LookFor(const QString& fileName);

    // The text from the last "." on (".txt" of "a.b.txt"); empty without a dot.
    static QString ExtensionOf(const QString& fileName);

    QIcon Image(int index) const { return index >= 0 && index < m_images.size() ? m_images[index] : QIcon(); }
    int ImageCount() const { return int(m_images.size()); }
    const std::vector<TExtInfo>& Entries() const { return m_entries; }

private:
    Lookup m_lookup;
    QList<QIcon> m_images;
    std::vector<TExtInfo> m_entries;
    QHash<QString, int> m_index; // Ext -> position in m_entries
    // Reused buffers, so that a file whose extension is known costs no allocation.
    QString m_key;
    QString m_lastExt;
    int m_lastPos = -1;
};

class RemoteListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = RemoteRow;
    enum Column { ColName, ColSize, ColDate, ColType, ColPermissions, ColumnCount };
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit RemoteListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows dragged from the list carry their row numbers in this format.
    static constexpr const char* RemoteRowsMime = "application/x-rovevu-remote-rows";
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    // The dragged rows that still exist, in order; nothing for other data.
    static QList<int> RowsFromMime(const QMimeData* data, int rowCount);

    // Empties the list; the sort state is kept.
    void Clear();

    // Rows added between BeginBatch() and EndBatch() reach the view in one
    // insertion at EndBatch(); until then the accessors do not count them.
    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return m_batchDepth > 0; }

    void AddEntry(const RemoteEntry& e, const QString& typeText, int image, const QIcon& icon);
    void AddEntry(RemoteEntry&& e, const QString& typeText, int image, const QIcon& icon);
    // The type text of a symbolic link's row.
    static QString LinkTypeText() { return QStringLiteral("Link"); }

    // A parsed listing entry: a link gets image 0 and "Link", a folder image
    // 0 and "Folder", a file its type from the extension cache.
    void AddListingEntry(const RemoteEntry& e, ExtIconCache& cache);
    void AddListingEntry(RemoteEntry&& e, ExtIconCache& cache);
    void AddEntries(std::vector<Row> rows);

    int SortColumn() const { return m_sortColumn; }
    bool Descending() const { return m_descending; }
    // Header click: the sort column toggles its direction; another column
    // becomes the sort column, descending first. Then the rows are sorted.
    void ColumnClick(int k);
    // Stable sort by the sort state; selections in views follow their rows.
    void SortRows();
    // Negative when a goes first: folders first, then size "0", then the
    // column (0 names upper-cased, 1 sizes as numbers, 2-4 text ignoring
    // case); descending turns all of it round.
    static int CompareRows(const Row& a, const Row& b, int column, bool descending);

    int RowCount() const { return int(m_rows.size()); }
    const Row& RowAt(int row) const { return m_rows[size_t(row)]; }
    QString Caption(int row) const { return m_rows[size_t(row)].Caption; }
    bool IsFolder(int row) const { return m_rows[size_t(row)].TypeText == QLatin1String("Folder"); }
    bool IsLink(int row) const { return m_rows[size_t(row)].IsLink; }

    // The three texts of the server status bar for a selection (rows of the
    // model): one row, several rows, or none.
    static QStringList StatusPanels(const RemoteListModel& model, const QList<int>& selectedRows);
    // A size text as a whole number; 0 when it is not one.
    static qint64 SizeValue(const QString& size);
    // bytes / 1024, rounded to the nearest whole number, halves to even.
    static qint64 KiloBytes(qint64 bytes);

private:
    bool m_sorted = false; // the rows are in the order of the sort column and direction
    void InsertRows(std::vector<Row>&& rows);
    void Append(Row&& r);

    std::vector<Row> m_rows;
    std::vector<Row> m_pending;
    int m_batchDepth = 0;
    int m_sortColumn = ColName;
    bool m_descending = false;
};
