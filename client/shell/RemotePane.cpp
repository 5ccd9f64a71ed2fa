#include "RemotePane.h"

#include "FtpAddress.h"
#include "Ftpcli.h"
#include "ListCommands.h"
#include "MainActions.h"
#include "PathBox.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

TRemotePane::TRemotePane(const TMainActions& actions, RemoteListModel& files, TRemoteSession& session,
                         TFtpClient& ftp, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_files(files)
    , m_session(session)
    , m_ftp(ftp)
{
    setObjectName("RightPanel");

    // The folder tree, shown on its own page of the window.
    m_tree = new QTreeView(this); // the window moves it to its page
    m_tree->setObjectName("RemoteDirExplorer");
    m_tree->setModel(m_session.RemoteDirTree());
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { m_session.TreeDoubleClick(i); });
    connect(&m_session, &TRemoteSession::TreeSelectionChanged, this, [this](const QModelIndex& i) {
        if (i.isValid()) {
            m_tree->expand(i.parent());
            m_tree->setCurrentIndex(i);
        }
    });

    auto* rl = new QVBoxLayout(this);
    rl->setContentsMargins(3, 3, 3, 3);
    auto* serverBar = new QToolBar;
    serverBar->setObjectName("ServerBar");
    serverBar->setIconSize(QSize(16, 16));
    const struct {
        const char* Name;
        QAction* Action;
    } buttons[] = {{"ServDirUpBtn1", actions.DirUpAction},
                   {"BackButton", actions.GoBackAction},
                   {"NextButton", actions.GoForwardAction}};
    for (const auto& b : buttons) {
        auto* button = new QToolButton;
        button->setObjectName(b.Name);
        button->setDefaultAction(b.Action);
        serverBar->addWidget(button);
    }
    m_pathComboBox = new QComboBox;
    m_pathComboBox->setObjectName("PathComboBox");
    m_pathComboBox->setEditable(true);
    m_pathComboBox->setInsertPolicy(QComboBox::NoInsert);
    OfferPathCompletion(*m_pathComboBox);
    m_pathComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    serverBar->addWidget(m_pathComboBox);
    rl->addWidget(serverBar);

    m_fileList = new QStackedWidget;
    m_fileList->setObjectName("ServerFileList");
    m_report = new QTreeView;
    m_report->setObjectName("ServerFileListReport");
    m_report->setModel(&m_files);
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report->header()->setSectionsClickable(true);
    m_report->header()->setSortIndicatorShown(false);
    m_report->setColumnWidth(0, 220);
    m_icons = new QListView;
    m_icons->setObjectName("ServerFileListIcons");
    m_icons->setModel(&m_files);
    m_icons->setSelectionModel(m_report->selectionModel());
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setUniformItemSizes(true);
    m_fileList->addWidget(m_report);
    m_fileList->addWidget(m_icons);
    rl->addWidget(m_fileList, 1);

    auto* serverStatus = new QStatusBar;
    serverStatus->setObjectName("ServerStatusBar");
    serverStatus->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel;
        m_status[i]->setObjectName(QString("ServerStatusPanel%1").arg(i + 1));
        serverStatus->addWidget(m_status[i], i == 0 ? 2 : 1);
    }
    rl->addWidget(serverStatus);

    for (QAbstractItemView* v : Views()) {
        connect(v, &QAbstractItemView::doubleClicked, this, &TRemotePane::OpenRequested);
        v->setDragEnabled(true);
        v->installEventFilter(this);
    }
    connect(m_report->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        m_files.ColumnClick(c);
        UpdateStatusBar();
    });
    connect(m_report->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_statusStale = true;
        UpdateStatusBar();
    });
    // Any change of the rows makes the panels' counts stale.
    const auto stale = [this] { m_statusStale = true; };
    connect(&m_files, &QAbstractItemModel::rowsInserted, this, stale);
    connect(&m_files, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(&m_files, &QAbstractItemModel::rowsMoved, this, stale);
    connect(&m_files, &QAbstractItemModel::layoutChanged, this, stale);
    connect(&m_files, &QAbstractItemModel::modelReset, this, stale);
    connect(&m_files, &QAbstractItemModel::dataChanged, this, stale);
    // Enter in the path box goes to the folder typed there. The keys reach
    // the box, which hands them to its line edit directly (past any event
    // filter), so listen to the line edit's own signal; the box inserts no
    // entries, so Enter starts nothing else.
    // Enter on the text of an entry, or on an entry picked from the offered
    // list, also activates that entry: the second signal of the same key
    // press goes nowhere again.
    const auto go = [this](const QString& path) {
        // An address ("ftpes://host/dir") connects even when no session is open.
        if (m_updatingPathBox || (!m_ftp.Connected() && !TFtpAddress::IsAddress(path)) || path == m_wentTo)
            return;
        m_session.GoPath(path);
        m_wentTo = path;
        QTimer::singleShot(0, this, [this] { m_wentTo.clear(); });
    };
    connect(m_pathComboBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this, go] { go(m_pathComboBox->lineEdit()->text()); });
    connect(m_pathComboBox, &QComboBox::textActivated, this, go);
    // The cells of the list views follow the names, so they are sized when
    // rows come or go, not after every request.
    connect(&m_files, &QAbstractItemModel::rowsInserted, this, [this] { UpdateListGrid(); });
    connect(&m_files, &QAbstractItemModel::modelReset, this, [this] { UpdateListGrid(); });
}

QList<QAbstractItemView*> TRemotePane::Views() const { return {m_report, m_icons}; }

bool TRemotePane::eventFilter(QObject* watched, QEvent* e)
{
    const bool list = watched == m_report || watched == m_icons;
    if (list && e->type() == QEvent::FocusIn)
        Q_EMIT Entered();
    if (list && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Enter opens the selected row in every view style.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT OpenRequested();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            Q_EMIT DeleteRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TRemotePane::SetPopupMenu(QMenu* menu)
{
    m_popup = menu;
    for (QAbstractItemView* v : Views()) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& p) { m_popup->popup(v->viewport()->mapToGlobal(p)); });
    }
}

QList<int> TRemotePane::SelectedRows() const
{
    // The list and icon views select the name column alone.
    QList<int> rows;
    for (const QModelIndex& i : m_report->selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TRemotePane::SelectRows(const QList<int>& rows)
{
    QItemSelectionModel* sel = m_report->selectionModel();
    sel->clearSelection();
    for (int r : rows)
        sel->select(m_files.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TRemotePane::SelectAll() { m_report->selectAll(); }

void TRemotePane::InvertSelection() { TListCommands::InvertRows(*m_report->selectionModel(), m_files, QModelIndex()); }

QString TRemotePane::StatusText(int panel) const { return m_status[panel]->text(); }

QString TRemotePane::PathBoxText() const { return m_pathComboBox->currentText(); }

void TRemotePane::UpdateStatusBar()
{
    // Every finished request lands here (a dozen per file of a transfer);
    // the panels are counted again only when the list or the selection
    // changed since, not over every selected row each time.
    if (m_statusStale) {
        const QList<int> rows = SelectedRows();
        const QStringList panels = RemoteListModel::StatusPanels(m_files, rows);
        for (int i = 0; i < 3; ++i)
            m_status[i]->setText(panels.value(i));
        m_selectedCount = rows.size();
        m_statusStale = false;
    }
    // Each command is set once to its final state: switching it on and off
    // again would lay out and paint its toolbar every time.
    const bool open = m_ftp.Connected();
    const auto& single = TMainActions::SingleItemCommands;
    for (TMainActions::THandle h : TMainActions::SelectionCommands) {
        bool on = open;
        if (m_selectedCount > 1 && std::find(single.begin(), single.end(), h) != single.end())
            on = false;
        else if (m_selectedCount == 0 && h != &TMainActions::ScheduleDeleteAction)
            on = false;
        m_actions[h]->setEnabled(on);
    }
}

void TRemotePane::UpdatePathBox()
{
    // Every finished request lands here; most change nothing in the box.
    const QStringList& items = m_session.PathItems();
    const QString shown = m_session.PathText();
    bool same = m_pathComboBox->count() == items.size() && m_pathComboBox->currentText() == shown;
    for (int i = 0; same && i < items.size(); ++i)
        same = m_pathComboBox->itemText(i) == items[i];
    if (!same) {
        m_updatingPathBox = true;
        m_pathComboBox->clear();
        m_pathComboBox->addItems(items);
        // The entry of the folder shown is the current one: a box whose text
        // differs from its current entry goes to that text when it loses the focus.
        m_pathComboBox->setCurrentIndex(m_pathComboBox->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
        m_pathComboBox->setEditText(shown);
        m_updatingPathBox = false;
    }
    m_actions.DirUpAction->setEnabled(m_ftp.Connected() && m_session.DirUpEnabled());
}

void TRemotePane::ApplyViewStyle(int style)
{
    m_viewStyle = qBound(0, style, 3);
    if (m_viewStyle == 3) {
        m_fileList->setCurrentWidget(m_report);
        return;
    }
    m_fileList->setCurrentWidget(m_icons);
    m_icons->setViewMode(m_viewStyle == 0 ? QListView::IconMode : QListView::ListMode);
    m_icons->setIconSize(m_viewStyle == 0 ? QSize(32, 32) : QSize(16, 16));
    m_icons->setFlow(m_viewStyle == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    m_icons->setWrapping(true);
    m_icons->setGridSize(m_viewStyle == 0 ? QSize(96, 64) : QSize());
    UpdateListGrid();
}

// In the list and small-icon views every cell is as wide as the longest name
// (within reason), so names are not cut; one size for all keeps big folders fast.
void TRemotePane::UpdateListGrid()
{
    if (m_viewStyle != 1 && m_viewStyle != 2)
        return;
    // The cell fits the widest caption. Measuring every caption of a long
    // list would cost more than the listing itself, so only the longest few
    // (by characters) are measured; a proportional font makes "readme.txt"
    // wider than "sun.png" times its length would suggest.
    constexpr int Measured = 32;
    std::vector<int> longest; // rows, longest captions last
    for (int r = 0; r < m_files.RowCount(); ++r) {
        const qsizetype n = m_files.Caption(r).size();
        if (longest.size() < Measured || n > m_files.Caption(longest.front()).size()) {
            longest.insert(std::upper_bound(longest.begin(), longest.end(), n,
                                            [this](qsizetype len, int row) {
                                                return len < m_files.Caption(row).size();
                                            }),
                           r);
            if (longest.size() > Measured)
                longest.erase(longest.begin());
        }
    }
    const QFontMetrics fm(m_icons->font());
    int text = fm.averageCharWidth() * 8;
    for (int r : longest)
        text = qMax(text, fm.horizontalAdvance(m_files.Caption(r)));
    const int width = qMin(text, fm.averageCharWidth() * 60) + 16 + 16;
    m_icons->setGridSize(QSize(width, qMax(fm.height(), 16) + 4));
}
