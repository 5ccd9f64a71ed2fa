/*
 * Holds the remote listing as table rows for a view, with sorting, row drags and status texts. A
 * listing entry gets its type text and icon, for plain files through ExtIconCache, becomes a Row,
 * and reaches m_rows through InsertRows, either directly or from m_pending when the outermost
 * batch ends. New rows go to the end and clear m_sorted; the order changes only when SortRows
 * runs, so callers sort after adding. SortRows skips its work while m_sorted is true, so code that
 * changes rows or the sort choice must clear it.
 */
#include "RemoteListModel.h"

#include <QMimeData>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------
// ExtIconCache

ExtIconCache::ExtIconCache(Lookup lookup, const QIcon& folder, const QIcon& file, const QIcon& executable)
    : m_lookup(std::move(lookup))
    , m_images{folder, file, executable}
{
}

namespace {

// The text from the last dot on, dot included: "a.tar.gz" gives ".gz". A dot before a slash
// belongs to a folder, so "dir.d/file" gives an empty view, as does a name without a dot. The view
// points into fileName and must not outlive it.
QStringView ExtensionView(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return QStringView();
    return fileName.mid(dot);
}

// Overwrites s with v, keeping s's buffer when it is large enough.
void CopyInto(QString& s, QStringView v)
{
    s.resize(v.size());
    std::copy(v.begin(), v.end(), s.begin());
}

} // namespace

QString ExtIconCache::ExtensionOf(const QString& fileName)
{
    return ExtensionView(fileName).toString();
}

// Looks first at the extension of the previous call, compared case-sensitively, then in m_index
// under the upper-case key, and asks m_lookup only when both miss. So ".txt" after ".TXT" misses
// the shortcut but finds the same entry.
ExtIconCache::FileLook ExtIconCache::LookFor(const QString& fileName)
{
    const QStringView ext = ExtensionView(fileName);
    int pos = m_lastPos;
    if (pos < 0 || ext != m_lastExt) {
        m_key.resize(ext.size());
        for (qsizetype i = 0; i < ext.size(); ++i)
            m_key[i] = ext[i].toUpper();
        pos = m_index.value(m_key, -1);
        if (pos < 0) {
            // A new extension: ask once and remember the answer, so a listing
            // of many files of one type asks the desktop only once.
            TExtInfo info;
            // Copies the characters, so the entry does not share the buffer of m_key, which the
            // next lookup refills.
            info.Ext = QString(m_key.constData(), m_key.size());
            QIcon icon;
            if (m_lookup)
                m_lookup(ext.toString(), info.Description, icon);
            // Without a description the plain file image 1 is used, even if an icon came back. A
            // description without an icon is kept as -1 and resolved below. An own icon is
            // appended after the three fixed images, so the first one gets index 3.
            if (!info.Description.isEmpty()) {
                if (icon.isNull()) {
                    info.ImageIndex = -1;
                } else {
                    m_images.append(icon);
                    info.ImageIndex = int(m_images.size()) - 1;
                }
            } else {
                info.ImageIndex = 1;
            }
            pos = int(m_entries.size());
            m_index.insert(info.Ext, pos);
            m_entries.push_back(std::move(info));
        }
        CopyInto(m_lastExt, ext);
        m_lastPos = pos;
    }
    const TExtInfo& info = m_entries[size_t(pos)];
    FileLook look;
    look.Image = info.ImageIndex;
    // -1 becomes the executable image 2 for ".EXE" and the file image 1 otherwise; info.Ext is
    // upper case, so "setup.exe" matches as well.
    if (look.Image == -1)
        look.Image = info.Ext == QLatin1String(".EXE") ? 2 : 1;
    look.TypeText = info.Description.isEmpty() ? QStringLiteral("File") : info.Description;
    look.Icon = Image(look.Image);
    return look;
}

// ---------------------------------------------------------------------------
// RemoteListModel

namespace {

const char* const kHeaders[RemoteListModel::ColumnCount] = {"Name", "Size", "Date", "Type", "Permissions"};

// What one row is compared by, worked out once per row before a sort.
struct SortKey {
    bool Folder = false;
    bool ZeroSize = false;
    qint64 Number = 0;
    QString Text;
};

// Sizes that are not whole numbers ("Error" of short lines, the empty size of
// a fixed-column folder) sort as -1, before every real size.
qint64 SizeSortValue(const QString& size)
{
    bool ok = false;
    const qint64 v = QStringView(size).trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

const QString& ColumnText(const RemoteRow& r, int column)
{
    switch (column) {
    case RemoteListModel::ColDate:
        return r.Date;
    case RemoteListModel::ColType:
        return r.TypeText;
    case RemoteListModel::ColPermissions:
        return r.Permissions;
    default:
        return r.Caption;
    }
}

SortKey MakeKey(const RemoteRow& r, int column)
{
    SortKey k;
    // Grouping goes by the exact texts "Folder" and "0", so a row with another type text is not
    // grouped with the folders even when it shows the folder image.
    k.Folder = r.TypeText == QLatin1String("Folder");
    k.ZeroSize = r.Size == QLatin1String("0");
    if (column == RemoteListModel::ColName)
        k.Text = r.Caption.toUpper();
    else if (column == RemoteListModel::ColSize)
        k.Number = SizeSortValue(r.Size);
    else
        k.Text = ColumnText(r, column).toCaseFolded();
    return k;
}

// Folders come first, then rows of size "0", then the column decides. Ascending sizes "12", "",
// "0" therefore give "0", "", "12", although "" counts as -1. `descending` negates the whole
// result, so the groups turn round too and folders end up last.
int CompareKeys(const SortKey& a, const SortKey& b, int column, bool descending)
{
    int result = 0;
    if (a.Folder != b.Folder)
        result = a.Folder ? -1 : 1;
    else if (a.ZeroSize != b.ZeroSize)
        result = a.ZeroSize ? -1 : 1;
    else if (column == RemoteListModel::ColSize)
        result = a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
    else {
        const int c = QString::compare(a.Text, b.Text, Qt::CaseSensitive);
        result = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return descending ? -result : result;
}

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    qint64 r;
    // The sum can only overflow when both have the same sign, so the sign of b tells which limit
    // was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

} // namespace

RemoteListModel::RemoteListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int RemoteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RemoteListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RemoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColName:
            return r.Caption;
        case ColSize:
            return r.Size;
        case ColDate:
            return r.Date;
        case ColType:
            return r.TypeText;
        case ColPermissions:
            return r.Permissions;
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == ColName && !r.Icon.isNull())
            return r.Icon;
        break;
    case Qt::ToolTipRole:
        if (r.IsLink)
            return r.Caption + QStringLiteral(" -> ") + r.LinkTarget;
        break;
    case ImageRole:
        return r.Image;
    }
    return QVariant();
}

QVariant RemoteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RemoteListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

QStringList RemoteListModel::mimeTypes() const { return {QString::fromLatin1(RemoteRowsMime)}; }

// A selection can list an index per cell, so a row may occur several times and is kept once. Rows
// 5 and 2 give "2\n5\n". These are positions, not names, and mean something only while the rows
// keep their order. The caller owns the returned object.
QMimeData* RemoteListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    QByteArray blob;
    for (int r : rows)
        blob += QByteArray::number(r) + '\n';
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(RemoteRowsMime), blob);
    return data;
}

Qt::DropActions RemoteListModel::supportedDragActions() const { return Qt::CopyAction; }

QList<int> RemoteListModel::RowsFromMime(const QMimeData* data, int rowCount)
{
    QList<int> rows;
    if (!data || !data->hasFormat(QString::fromLatin1(RemoteRowsMime)))
        return rows;
    // The text ends in a newline, so split leaves an empty last piece, which toInt refuses. With
    // rowCount 4, "2\n5\n" yields only row 2.
    for (const QByteArray& line : data->data(QString::fromLatin1(RemoteRowsMime)).split('\n')) {
        bool ok = false;
        const int r = line.toInt(&ok);
        if (ok && r >= 0 && r < rowCount && !rows.contains(r))
            rows << r;
    }
    return rows;
}

void RemoteListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    // Rows waiting in a batch go too, but m_batchDepth stays, so an open batch still needs its
    // EndBatch.
    m_pending.clear();
    m_sorted = false;
    endResetModel();
}

void RemoteListModel::BeginBatch()
{
    ++m_batchDepth;
}

void RemoteListModel::EndBatch()
{
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0 && !m_pending.empty()) {
        // The swap empties m_pending before the views are told, so code run by the insert signals
        // cannot find these rows still pending.
        std::vector<Row> rows;
        rows.swap(m_pending);
        InsertRows(std::move(rows));
    }
}

void RemoteListModel::InsertRows(std::vector<Row>&& rows)
{
    // beginInsertRows needs a last row not below the first, so an empty list must stop here. With
    // 10 rows present, 3 new ones are announced as 10 to 12.
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    m_sorted = false;
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    if (m_rows.empty())
        m_rows = std::move(rows);
    else
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void RemoteListModel::Append(Row&& r)
{
    if (m_batchDepth > 0) {
        m_pending.push_back(std::move(r));
    } else {
        std::vector<Row> one;
        one.push_back(std::move(r));
        InsertRows(std::move(one));
    }
}

void RemoteListModel::AddEntry(const RemoteEntry& e, const QString& typeText, int image, const QIcon& icon)
{
    AddEntry(RemoteEntry(e), typeText, image, icon);
}

void RemoteListModel::AddEntry(RemoteEntry&& e, const QString& typeText, int image, const QIcon& icon)
{
    Row r;
    r.Caption = std::move(e.Name);
    r.Size = std::move(e.Size);
    r.Date = std::move(e.Date);
    r.TypeText = typeText;
    r.Permissions = std::move(e.Permissions);
    r.Owner = std::move(e.Owner);
    r.Group = std::move(e.Group);
    r.Image = image;
    r.Icon = icon;
    r.IsLink = e.IsLink;
    r.LinkTarget = std::move(e.LinkTarget);
    Append(std::move(r));
}

void RemoteListModel::AddListingEntry(const RemoteEntry& e, ExtIconCache& cache)
{
    AddListingEntry(RemoteEntry(e), cache);
}

void RemoteListModel::AddListingEntry(RemoteEntry&& e, ExtIconCache& cache)
{
    // Tested before IsFolder, so an entry with both flags gets the link text.
    if (e.IsLink) {
        AddEntry(std::move(e), LinkTypeText(), 0, cache.Image(0));
    } else if (e.IsFolder) {
        AddEntry(std::move(e), QStringLiteral("Folder"), 0, cache.Image(0));
    } else {
        // The look is taken before e is moved, since LookFor needs the name that AddEntry moves
        // out.
        ExtIconCache::FileLook look = cache.LookFor(e.Name);
        AddEntry(std::move(e), look.TypeText, look.Image, look.Icon);
    }
}

void RemoteListModel::AddEntries(std::vector<Row> rows)
{
    if (m_batchDepth > 0)
        m_pending.insert(m_pending.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    else
        InsertRows(std::move(rows));
}

void RemoteListModel::ColumnClick(int k)
{
    if (k < 0 || k >= ColumnCount)
        return;
    // A new column starts descending and a second click on it turns to ascending. m_sorted must be
    // cleared afterwards, or SortRows would return without acting.
    if (k == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = k;
        m_descending = true;
    }
    m_sorted = false;
    SortRows();
}

int RemoteListModel::CompareRows(const Row& a, const Row& b, int column, bool descending)
{
    return CompareKeys(MakeKey(a, column), MakeKey(b, column), column, descending);
}

void RemoteListModel::SortRows()
{
    // Every finished request sorts again; rows already in order (nothing
    // came or went, the order was not changed) stay as they are, so a walk
    // through a big folder does not pay for a sort per file.
    if (m_sorted)
        return;
    m_sorted = true;
    const size_t n = m_rows.size();
    if (n < 2)
        return;
    // Keys and row numbers travel together, which keeps the comparisons on
    // neighbouring memory.
    struct Item {
        SortKey Key;
        int Index;
    };
    std::vector<Item> items;
    items.reserve(n);
    // Dates, types and permissions are mostly shared strings (the parser and
    // the extension cache hand out one copy per distinct text), so a row
    // whose text is the very string of the row before reuses its key.
    const bool textColumn = m_sortColumn >= ColDate;
    const QChar* lastText = nullptr;
    qsizetype lastSize = -1;
    for (size_t i = 0; i < n; ++i) {
        const Row& r = m_rows[i];
        if (textColumn && !items.empty()) {
            const QString& text = ColumnText(r, m_sortColumn);
            if (text.constData() == lastText && text.size() == lastSize) {
                // Only Text depends on the shared string; Folder and ZeroSize are taken from this
                // row, or it could land in its neighbour's group.
                SortKey k = items.back().Key;
                k.Folder = r.TypeText == QLatin1String("Folder");
                k.ZeroSize = r.Size == QLatin1String("0");
                items.push_back({std::move(k), int(i)});
                continue;
            }
        }
        items.push_back({MakeKey(r, m_sortColumn), int(i)});
        if (textColumn) {
            lastText = ColumnText(r, m_sortColumn).constData();
            lastSize = ColumnText(r, m_sortColumn).size();
        }
    }
    const int column = m_sortColumn;
    const bool descending = m_descending;
    // Stable, so rows that compare equal keep their present order in both directions, and a former
    // sort by another column still shows among them.
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return CompareKeys(a.Key, b.Key, column, descending) < 0;
    });
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].Index;
    items = {};

    // Views may save their selection as persistent indexes on this signal, so persistentIndexList
    // is read only after it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order: {2, 0, 1} means old row 2 comes first and gives newRowOf {1, 2, 0},
    // which tells where each old index goes.
    std::vector<int> newRowOf(n);
    for (size_t i = 0; i < n; ++i)
        newRowOf[size_t(order[i])] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(index(newRowOf[size_t(idx.row())], idx.column()));
    // Row i takes the old row order[i]; follow the cycles in place rather
    // than building a second copy of the whole list.
    for (size_t i = 0; i < n; ++i) {
        if (order[i] == int(i))
            continue;
        // One held row opens a gap that the cycle fills. For rows A B C and order {2, 0, 1}, C
        // moves to 0, B to 2 and the held A to 1, giving C A B. Writing order[j] = j marks a place
        // as done, so the outer loop passes over it.
        Row held = std::move(m_rows[i]);
        size_t j = i;
        for (;;) {
            const size_t k = size_t(order[j]);
            order[j] = int(j);
            if (k == i) {
                m_rows[j] = std::move(held);
                break;
            }
            m_rows[j] = std::move(m_rows[k]);
            j = k;
        }
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Text that is not a whole number counts as 0 here, where SizeSortValue gives -1, so that it
// leaves the sums alone.
qint64 RemoteListModel::SizeValue(const QString& size)
{
    bool ok = false;
    const qint64 v = QStringView(size).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

qint64 RemoteListModel::KiloBytes(qint64 bytes)
{
    // Round half to even, symmetric for negative values.
    const bool negative = bytes < 0;
    // Work on the magnitude as unsigned so that the minimum value cannot overflow.
    const quint64 mag = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    quint64 q = mag / 1024;
    const quint64 r = mag % 1024;
    // 1536 is 1 with remainder 512 and 1 is odd, so it becomes 2; 2560 is 2 with remainder 512 and
    // stays 2.
    if (r > 512 || (r == 512 && (q & 1)))
        ++q;
    return negative ? -qint64(q) : qint64(q);
}

// One selected row gives name, size and date, several give a count and a sum, none gives the sum
// of the whole list. A single row number out of range leaves all three panels empty; among several
// it adds nothing to the sum.
QStringList RemoteListModel::StatusPanels(const RemoteListModel& model, const QList<int>& selectedRows)
{
    QStringList panels{QString(), QString(), QString()};
    const int count = model.RowCount();
    if (selectedRows.size() == 1) {
        const int row = selectedRows.first();
        if (row < 0 || row >= count)
            return panels;
        const Row& r = model.RowAt(row);
        panels[0] = r.Caption;
        const qint64 size = SizeValue(r.Size);
        // Up to 10000 the listed text is shown as it is; 10001 is 9 with remainder 785 and shows
        // as "10 kb".
        if (size < 10001)
            panels[1] = r.Size + QStringLiteral(" bytes");
        else
            panels[1] = QString::number(KiloBytes(size)) + QStringLiteral(" kb");
        panels[2] = r.Date;
    } else if (selectedRows.size() > 1) {
        qint64 sum = 0;
        for (int row : selectedRows)
            if (row >= 0 && row < count)
                sum = SaturatingAdd(sum, SizeValue(model.RowAt(row).Size));
        panels[0] = QStringLiteral("Selected ") + QString::number(selectedRows.size()) + QStringLiteral(" files");
        panels[1] = QStringLiteral("Size ") + QString::number(KiloBytes(sum)) + QStringLiteral(" kb");
    } else {
        qint64 sum = 0;
        for (int row = 0; row < count; ++row)
            sum = SaturatingAdd(sum, SizeValue(model.RowAt(row).Size));
        panels[0] = QStringLiteral("Directory size ") + QString::number(KiloBytes(sum)) + QStringLiteral(" kb");
    }
    return panels;
}
