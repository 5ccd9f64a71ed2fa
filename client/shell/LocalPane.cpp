#include "LocalPane.h"

#include "ListCommands.h"
#include "MainActions.h"
#include "PathBox.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMimeDatabase>
#include <QMutex>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

// Icons and type texts of the local list. The file system model asks for
// them from its reading thread for every file it (re)reads, so they are
// cheap: built once, shared, and the type text is looked up once per
// extension, by name only (the file is never opened for it).
class TLocalIconProvider : public QAbstractFileIconProvider {
public:
    TLocalIconProvider()
        : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
        , m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
        , m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
        , m_computer(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon))
    {
    }
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer: return m_computer;
        case Drive: return m_drive;
        case Folder: return m_folder;
        default: return m_file;
        }
    }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return m_drive;
        return info.isDir() ? m_folder : m_file;
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return "Folder";
        const QString suffix = info.suffix().toLower();
        QMutexLocker lock(&m_mutex);
        auto it = m_types.constFind(suffix);
        if (it != m_types.constEnd())
            return *it;
        QString text;
        if (!suffix.isEmpty()) {
            const QMimeType mime = QMimeDatabase().mimeTypeForFile("x." + suffix, QMimeDatabase::MatchExtension);
            text = mime.isDefault() ? suffix.toUpper() + " File" : mime.comment();
        } else {
            text = "File";
        }
        m_types.insert(suffix, text);
        return text;
    }

private:
    QIcon m_folder, m_file, m_drive, m_computer;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_types;
};

TLocalPane::TLocalPane(const TMainActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_icons(std::make_unique<TLocalIconProvider>())
{
    setObjectName("LeftPanel");
    setMinimumWidth(100);

    // The folder tree, shown on its own page of the window.
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this); // the window moves it to its page
    m_tree->setObjectName("ShellTreeView1");
    m_tree->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& i) { SetFolder(m_dirs->filePath(i)); });

    auto* ll = new QVBoxLayout(this);
    ll->setContentsMargins(3, 3, 3, 3);
    auto* localBar = new QHBoxLayout;
    auto* dirUp = new QToolButton;
    dirUp->setObjectName("DirUpButton");
    dirUp->setDefaultAction(actions.acLocalOneLavelUp);
    localBar->addWidget(dirUp);
    m_bookmarkMenu = new QMenu("Bookmarks", this);
    m_bookmarkMenu->setObjectName("BookMarkMenu");
    m_bookmarkMenu->addAction("Add");
    m_bookmarkMenu->addAction("Delete");
    m_bookmarkMenu->addSeparator();
    auto* bookmarks = new QToolButton;
    bookmarks->setObjectName("BookmarkButton");
    bookmarks->setToolTip("Favorites");
    bookmarks->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon));
    bookmarks->setMenu(m_bookmarkMenu);
    bookmarks->setPopupMode(QToolButton::InstantPopup);
    localBar->addWidget(bookmarks);
    m_driveBox = new QComboBox;
    m_driveBox->setObjectName("DriveBox");
    m_driveBox->setEditable(true);
    OfferPathCompletion(*m_driveBox);
    localBar->addWidget(m_driveBox, 1);
    ll->addLayout(localBar);
    connect(m_driveBox, &QComboBox::textActivated, this, [this](const QString& t) { SetFolder(t); });

    // The local commands on a vertical toolbar beside the list.
    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    m_toolBar = new QToolBar("Local directory", this);
    m_toolBar->setObjectName("atbLocalDirectory");
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    actions.AddTo(*m_toolBar, {&TMainActions::acLocalOneLavelUp, &TMainActions::acMakeDirectory,
                               &TMainActions::acLocalRename, &TMainActions::acLocalDeleteFile,
                               &TMainActions::acCopyToFolder, &TMainActions::acMoveToFolder,
                               &TMainActions::acLocalEditFile, &TMainActions::WinExplorerAction});
    body->addWidget(m_toolBar);
    m_gridTimer = new QTimer(this);
    m_gridTimer->setSingleShot(true);
    m_gridTimer->setInterval(150);
    connect(m_gridTimer, &QTimer::timeout, this, [this] { UpdateGrid(); });
    m_files = NewFilesModel();
    m_fileList = new QStackedWidget;
    m_fileList->setObjectName("LocalFileList");
    m_list = new QListView;
    m_list->setObjectName("ListView");
    m_list->setModel(m_files);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setViewMode(QListView::ListMode);
    m_list->setResizeMode(QListView::Adjust);
    // One cell size for all: a folder of thousands of files is laid out
    // without asking every row for its text and icon again.
    m_list->setUniformItemSizes(true);
    m_list->setDragEnabled(true);
    m_report = new QTreeView;
    m_report->setObjectName("ListViewReport");
    m_report->setModel(m_files);
    m_report->setSelectionModel(m_list->selectionModel());
    m_report->setRootIsDecorated(false);
    m_report->setItemsExpandable(false);
    m_report->setUniformRowHeights(true);
    m_report->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report->setDragEnabled(true);
    m_report->setColumnWidth(0, 200);
    m_fileList->addWidget(m_list);
    m_fileList->addWidget(m_report);
    body->addWidget(m_fileList, 1);
    ll->addLayout(body, 1);

    for (QAbstractItemView* v : Views()) {
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            if (m_files->isDir(i))
                SetFolder(m_files->filePath(i));
            else
                Q_EMIT FileActivated();
        });
        v->installEventFilter(this);
    }
    WireSelection();
}

TLocalPane::~TLocalPane()
{
    // The models' reading threads use the icon provider: they go first
    // (with any model a transfer has replaced and not yet deleted).
    qDeleteAll(findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly));
    m_files = m_dirs = nullptr;
}

QList<QAbstractItemView*> TLocalPane::Views() const { return {m_list, m_report}; }

bool TLocalPane::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == m_list || watched == m_report))
        Q_EMIT Entered();
    return QWidget::eventFilter(watched, e);
}

QFileSystemModel* TLocalPane::NewFilesModel()
{
    auto* model = new QFileSystemModel(this);
    model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    model->setIconProvider(m_icons.get());
    connect(model, &QAbstractItemModel::rowsInserted, m_gridTimer, qOverload<>(&QTimer::start));
    connect(model, &QFileSystemModel::directoryLoaded, m_gridTimer, qOverload<>(&QTimer::start));
    return model;
}

// Wired again whenever the list gets a new model.
void TLocalPane::WireSelection()
{
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TLocalPane::SelectionChanged);
}

QString TLocalPane::Folder() const { return m_files->rootPath(); }

void TLocalPane::SetFolder(const QString& path)
{
    QFileInfo fi(path);
    if (!fi.isDir() || !fi.isReadable())
        return;
    const QString p = fi.absoluteFilePath();
    // Nothing chosen in the folder left behind may stay selected: the folder
    // just opened was selected in its parent, and a command on it would act
    // on an item the user no longer sees.
    m_list->selectionModel()->clear();
    const QModelIndex root = m_files->setRootPath(p);
    m_list->setRootIndex(root);
    m_report->setRootIndex(root);
    m_gridTimer->start();
    m_tree->setCurrentIndex(m_dirs->index(p));
    m_tree->scrollTo(m_dirs->index(p));
    m_driveBox->setEditText(p);
    Q_EMIT FolderShown();
}

QStringList TLocalPane::SelectedPaths() const
{
    // Only items of the folder shown count, whatever else the selection
    // model may still hold.
    const QModelIndex root = m_list->rootIndex();
    QModelIndexList sel = m_list->selectionModel()->selectedIndexes();
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [&root](const QModelIndex& i) { return i.column() != 0 || i.parent() != root; }),
              sel.end());
    std::sort(sel.begin(), sel.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& i : sel)
        paths << m_files->filePath(i);
    return paths;
}

void TLocalPane::ClearSelection() { m_list->selectionModel()->clear(); }

void TLocalPane::SelectAll() { m_list->selectAll(); }

void TLocalPane::InvertSelection()
{
    TListCommands::InvertRows(*m_list->selectionModel(), *m_files, m_list->rootIndex());
}

QStringList TLocalPane::Names() const
{
    const QModelIndex root = m_list->rootIndex();
    QStringList names;
    for (int r = 0; r < m_files->rowCount(root); ++r)
        names << QFileInfo(m_files->filePath(m_files->index(r, 0, root))).fileName();
    return names;
}

void TLocalPane::SelectRows(const QList<int>& rows)
{
    TListCommands::SelectRows(*m_list->selectionModel(), *m_files, m_list->rootIndex(), rows);
}

QString TLocalPane::PreviewPath() const
{
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return QString();
    const QModelIndex current = m_list->currentIndex();
    const bool currentSelected = current.isValid() && m_list->selectionModel()->isSelected(current);
    return currentSelected ? m_files->filePath(current) : paths.first();
}

void TLocalPane::ApplyViewStyle(int style)
{
    m_viewStyle = qBound(0, style, 3);
    m_fileList->setCurrentWidget(m_viewStyle == 3 ? static_cast<QWidget*>(m_report) : m_list);
    m_list->setViewMode(m_viewStyle == 0 ? QListView::IconMode : QListView::ListMode);
    m_list->setIconSize(m_viewStyle == 0 ? QSize(32, 32) : QSize(16, 16));
    m_list->setFlow(m_viewStyle == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    m_list->setWrapping(true);
    UpdateGrid();
}

// Every cell of the list and small-icon views is as wide as the longest name
// shown; the names are measured after the folder has been read (or grown),
// not once per file.
void TLocalPane::UpdateGrid()
{
    const QFontMetrics fm(m_list->font());
    if (m_viewStyle == 0) {
        m_list->setGridSize(QSize(fm.averageCharWidth() * 14, 32 + fm.height() * 2 + 6));
        return;
    }
    const QModelIndex root = m_list->rootIndex();
    const int rows = m_files->rowCount(root);
    QString longest;
    for (int r = 0; r < rows; ++r) {
        const QString name = m_files->index(r, 0, root).data().toString();
        if (name.size() > longest.size())
            longest = name;
    }
    const int text = qBound(fm.averageCharWidth() * 8, fm.horizontalAdvance(longest + "WW"), fm.averageCharWidth() * 60);
    m_list->setGridSize(QSize(text + 16 + 8, qMax(fm.height(), 16) + 4));
}

// The file system model would read the whole folder again after every new
// file, so each file of a transfer would cost more than the one before.
void TLocalPane::StopWatching() { m_files->setOption(QFileSystemModel::DontWatchForChanges, true); }

void TLocalPane::Reread()
{
    // The model keeps what it read while it was not watching, and has no
    // way to read a folder again: a fresh one takes its place.
    const QString folder = Folder();
    QFileSystemModel* old = m_files;
    QItemSelectionModel* oldSelection = m_list->selectionModel();
    m_files = NewFilesModel();
    m_list->setModel(m_files);
    m_report->setModel(m_files);
    m_report->setSelectionModel(m_list->selectionModel());
    WireSelection();
    oldSelection->deleteLater();
    old->deleteLater();
    SetFolder(folder);
}
