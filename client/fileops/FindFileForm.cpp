/*
 * Runs a file search on the server and lets the user act on what it found. FindBtnClick enters the
 * chosen folder, has a TRemoteFolderWalk fill m_results and copies them into the tree, whose rows
 * keep the same indexes. The result buttons map selected rows back to m_results, go to each folder
 * and run a main-window command on the file there. m_searching keeps searches and actions apart,
 * and m_stop asks a running search to end. The entries of the two combo boxes are the saved
 * history, loaded on show and written on hide.
 */
#include "FindFileForm.h"

#include "Ftpcli.h"
#include "Paths.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const MaskFile = "searchfn.dat";
const char* const FolderFile = "folders.dat";

QPushButton* NewButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever had the focus. The constructor turns this back on for Find alone.
    b->setAutoDefault(false);
    return b;
}

QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Replaces the entries of an editable box and keeps the text typed in it.
void SetItems(QComboBox* box, const QStringList& items)
{
    // Read before clear, which also empties the edit field. Adding items to an empty box selects
    // the first one, so the index is set to -1, and the text goes back last because that change
    // blanks the field again.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace

TFindFileForm::TFindFileForm(ISessionHost& host, TRemoteSession& session, QWidget* parent)
    : QDialog(parent), m_host(host), m_session(session)
{
    setObjectName("FindFileForm");
    setWindowTitle("File find on remote server");

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl1");

    // "Params"
    auto* params = new QWidget(m_pages);
    params->setObjectName("ParamsSheet");
    auto* grid = new QGridLayout(params);
    auto* nameLabel = new QLabel("Find files named", params);
    m_filenameEdit = new QComboBox(params);
    m_filenameEdit->setObjectName("FilenameEdit");
    m_filenameEdit->setEditable(true);
    // Pressing Enter in the box adds no entry by itself; new entries come in through AddToHistory
    // when a search is started.
    m_filenameEdit->setInsertPolicy(QComboBox::NoInsert);
    m_filenameEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameLabel->setBuddy(m_filenameEdit);
    auto* folderLabel = new QLabel("Search folder", params);
    m_folderCB = new QComboBox(params);
    m_folderCB->setObjectName("FolderCB");
    m_folderCB->setEditable(true);
    m_folderCB->setInsertPolicy(QComboBox::NoInsert);
    m_folderCB->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Survives the loading of the folder history, since SetItems keeps the text in the field.
    m_folderCB->setEditText("/");
    folderLabel->setBuddy(m_folderCB);
    m_ignoreCase = new QCheckBox("Ignore case", params);
    m_ignoreCase->setObjectName("IgnoreCase");
    m_includeSubdir = new QCheckBox("Include subfolders", params);
    m_includeSubdir->setObjectName("IncludeSubdir");
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_filenameEdit, 0, 1);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_folderCB, 1, 1);
    grid->addWidget(m_ignoreCase, 2, 1);
    grid->addWidget(m_includeSubdir, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    m_pages->addTab(params, "Params");

    // "Result"
    auto* result = new QWidget(m_pages);
    result->setObjectName("ResultSheet");
    auto* rl = new QVBoxLayout(result);
    m_resultList = new QTreeWidget(result);
    m_resultList->setObjectName("ResultListView");
    m_resultList->setColumnCount(5);
    m_resultList->setHeaderLabels({"Folder", "Filename", "Size", "Modified", "Type"});
    m_resultList->setRootIsDecorated(false);
    m_resultList->setUniformRowHeights(true);
    m_resultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultList->setColumnWidth(0, 150);
    m_resultList->setColumnWidth(1, 140);
    m_resultList->setColumnWidth(2, 70);
    m_resultList->setColumnWidth(3, 100);
    rl->addWidget(m_resultList, 1);
    auto* actions = new QHBoxLayout;
    m_downloadBtn = NewButton("Download", "DownloadBtn", result);
    m_deleteBtn = NewButton("  Delete  ", "DeleteBtn", result);
    m_goToButton = NewButton("   Go To   ", "GoToButton", result);
    m_viewBtn = NewButton("    View    ", "ViewBtn", result);
    m_propBtn = NewButton("Properties", "PropBtn", result);
    // The tag is read back on click and passed to BtnActionClick, which lets four buttons share
    // one handler. Go To has no tag, as it runs no command.
    m_downloadBtn->setProperty("tag", int(raDownload));
    m_deleteBtn->setProperty("tag", int(raDelete));
    m_viewBtn->setProperty("tag", int(raView));
    m_propBtn->setProperty("tag", int(raProperties));
    for (QPushButton* b : {m_goToButton, m_downloadBtn, m_deleteBtn, m_viewBtn, m_propBtn})
        actions->addWidget(b);
    actions->addStretch(1);
    rl->addLayout(actions);
    m_pages->addTab(result, "Result");

    // Bottom row.
    m_findBtn = NewButton("Find", "FindBtn", this);
    m_findBtn->setDefault(true);
    m_findBtn->setAutoDefault(true);
    m_stopBtn = NewButton("Cancel", "StopBtn", this);
    m_helpButton = NewButton("Help", "HelpButton", this);
    m_exitBtn = NewButton("Exit", "ExitBtn", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_findBtn);
    bottom->addWidget(m_stopBtn);
    bottom->addStretch(1);
    bottom->addWidget(m_helpButton);
    bottom->addWidget(m_exitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
    resize(640, 420);

    connect(m_findBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(48);
    });
    connect(m_goToButton, &QPushButton::clicked, this, [this] { GoToButtonClick(); });
    for (QPushButton* b : {m_downloadBtn, m_deleteBtn, m_viewBtn, m_propBtn})
        connect(b, &QPushButton::clicked, this, [this, b] { BtnActionClick(b->property("tag").toInt()); });
    connect(m_resultList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateResultButtons(); });
    connect(m_resultList, &QTreeWidget::itemDoubleClicked, this, [this] { GoToButtonClick(); });
    UpdateResultButtons();
}

// An unknown tag gives an empty name, which BtnActionClick takes as nothing to do. A button
// without a tag property reads as 0 and ends up there too.
QString TFindFileForm::ActionName(int tag)
{
    switch (tag) {
    case raDownload:
        return "DownloadAction";
    case raDelete:
        return "DelAction";
    case raView:
        return "ViewAction";
    case raProperties:
        return "PropertiesAction";
    default:
        return QString();
    }
}

QStringList TFindFileForm::MaskHistory() const { return Items(m_filenameEdit); }
QStringList TFindFileForm::FolderHistory() const { return Items(m_folderCB); }

// ---------------------------------------------------------------------------
// Showing and closing

void TFindFileForm::showEvent(QShowEvent* e)
{
    // Skipped when the window system shows the window again, such as after minimising, so the
    // history is not reloaded and the window stays where the user put it. Results of the last
    // search are kept in either case.
    if (!e->spontaneous()) {
        m_stop = false;
        LoadHistory();
        if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
            const QRect outer = main->frameGeometry();
            const QSize own = frameGeometry().size();
            move(outer.left() + (outer.width() - own.width()) / 2,
                 outer.top() + (outer.height() - own.height()) / 2);
        }
        m_filenameEdit->setFocus();
    }
    QDialog::showEvent(e);
}

void TFindFileForm::hideEvent(QHideEvent* e)
{
    if (!e->spontaneous())
        SaveHistory();
    QDialog::hideEvent(e);
}

void TFindFileForm::done(int r)
{
    // Closed while a search runs: the search ends at its next step.
    if (m_searching)
        m_stop = true;
    QDialog::done(r);
}

void TFindFileForm::LoadHistory()
{
    const QString masks = Platform::ProgramFile(MaskFile);
    // With no file yet, the box keeps the entries it has.
    if (QFile::exists(masks))
        SetItems(m_filenameEdit, TextFile::ReadLines(masks));
    const QString folders = Platform::ProgramFile(FolderFile);
    if (QFile::exists(folders))
        SetItems(m_folderCB, TextFile::ReadLines(folders));
}

void TFindFileForm::SaveHistory() const
{
    // Each file is written on its own and a failure is just logged, so one that cannot be written
    // holds up neither the other nor the closing of the window.
    if (!TextFile::WriteLines(Platform::ProgramFile(MaskFile), MaskHistory()))
        m_host.Log("Could not write " + Platform::ProgramFile(MaskFile));
    if (!TextFile::WriteLines(Platform::ProgramFile(FolderFile), FolderHistory()))
        m_host.Log("Could not write " + Platform::ProgramFile(FolderFile));
}

// ---------------------------------------------------------------------------
// Find

void TFindFileForm::StopBtnClick() { m_stop = true; }

void TFindFileForm::FindBtnClick()
{
    if (m_searching)
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    m_stop = false;

    // The history is updated before the connection is checked, so a mask or folder typed while
    // offline is still remembered.
    QStringList masks = Items(m_filenameEdit);
    TRemoteFolderWalk::AddToHistory(masks, m_filenameEdit->currentText());
    SetItems(m_filenameEdit, masks);
    QStringList folders = Items(m_folderCB);
    TRemoteFolderWalk::AddToHistory(folders, m_folderCB->currentText());
    SetItems(m_folderCB, folders);

    m_results.clear();
    m_resultList->clear();
    UpdateResultButtons();

    if (!ftp.CheckReady())
        return;
    QString folder = m_folderCB->currentText();
    // An empty field means the root, and other folders get a closing slash: "pub" becomes "pub/",
    // while "/" stays as it is. The field itself is not changed.
    if (folder.isEmpty())
        folder = "/";
    if (!folder.endsWith('/'))
        folder += '/';
    // Cwd takes no argument, so the target is set as the client's folder name before the server
    // has agreed to it. The old name is kept to be put back if the change is refused.
    const QString before = ftp.HostDirName();
    ftp.SetHostDirName(folder);
    if (!m_session.CommandHelper(ftp.Cwd())) {
        // The server stayed where it was; so does the main window.
        ftp.SetHostDirName(before);
        m_host.Prompt().MessageBox("Can't open folder " + folder, "Error!", mbOk, miInformation);
        return;
    }
    m_session.ReadList();
    m_session.RecordFolder();

    // Set before UpdateResultButtons, which reads it to disable the result buttons. It also turns
    // away a second FindBtnClick and tells done to raise m_stop. The dialog must stay alive until
    // Search returns, as its members are used afterwards.
    m_searching = true;
    m_findBtn->setEnabled(false);
    UpdateResultButtons();
    TRemoteFolderWalk walk(m_host, m_session, m_stop);
    walk.Search(m_filenameEdit->currentText(), m_ignoreCase->isChecked(), m_includeSubdir->isChecked(), m_results);
    m_searching = false;
    m_findBtn->setEnabled(true);
    // m_stop is not looked at here, so a cancelled search still lists what the walk had put into
    // m_results.
    ShowResults();
    m_pages->setCurrentIndex(1);
}

void TFindFileForm::ShowResults()
{
    m_resultList->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_results.size());
    for (const TSearchResult& r : m_results) {
        // The texts follow the header order set in the constructor; column 2 is the size, hence
        // the right alignment. Items are added in the order of m_results and the tree is not
        // sorted. Sorting it would make the row numbers from SelectedResultRows point to the wrong
        // results.
        auto* item = new QTreeWidgetItem({r.Folder, r.FileName, r.Size, r.Modified, r.TypeText});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    m_resultList->addTopLevelItems(items);
    UpdateResultButtons();
}

QList<int> TFindFileForm::SelectedResultRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_resultList->topLevelItemCount(); ++i)
        if (m_resultList->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void TFindFileForm::UpdateResultButtons()
{
    // A running search counts as no selection. View and Properties need exactly one row, the
    // others at least one.
    const qsizetype n = m_searching ? 0 : SelectedResultRows().size();
    m_downloadBtn->setEnabled(n > 0);
    m_deleteBtn->setEnabled(n > 0);
    m_goToButton->setEnabled(n > 0);
    m_viewBtn->setEnabled(n == 1);
    m_propBtn->setEnabled(n == 1);
}

// ---------------------------------------------------------------------------
// Results

bool TFindFileForm::GoToFolder(const QString& folder)
{
    // No result is taken from GoPath; success is judged by comparing the folder the client reports
    // afterwards with the one asked for.
    m_session.GoPath(folder);
    const QString now = m_host.RuzIveDarezi().HostDirName();
    if (Paths::SameFolder(now, folder))
        return true;
    m_host.Log("Folder " + folder + " could not be entered");
    return false;
}

void TFindFileForm::GoToButtonClick()
{
    const QList<int> rows = SelectedResultRows();
    // Rows come in ascending order, so with several selected the topmost one decides the folder.
    if (!rows.isEmpty() && !m_searching && m_host.RuzIveDarezi().CheckReady())
        GoToFolder(m_results.value(rows.first()).Folder);
    accept();
}

void TFindFileForm::BtnActionClick(int tag)
{
    const QString action = ActionName(tag);
    if (action.isEmpty() || m_searching)
        return;
    // Copied up front, so the loop does not depend on the selection or on m_results while commands
    // run.
    QList<TSearchResult> chosen;
    for (int r : SelectedResultRows())
        chosen << m_results.value(r);
    for (const TSearchResult& r : chosen) {
        // Checked again for each file, because an earlier command may have left the client busy or
        // disconnected; the remaining files are then dropped.
        if (!m_host.RuzIveDarezi().CheckReady())
            break;
        // Never act on a namesake in another folder.
        if (!GoToFolder(r.Folder)) {
            m_host.Log(r.FileName + " left alone: its folder could not be entered");
            continue;
        }
        const RemoteListModel& list = m_host.ServerFiles();
        int row = -1;
        // An exact match is tried over the whole list before case is ignored. With "README" in row
        // 0 and "readme" in row 1, a search for "readme" takes row 1; a single caseless pass would
        // pick row 0.
        for (int i = 0; i < list.RowCount() && row < 0; ++i)
            if (list.Caption(i) == r.FileName)
                row = i;
        for (int i = 0; i < list.RowCount() && row < 0; ++i)
            if (list.Caption(i).compare(r.FileName, Qt::CaseInsensitive) == 0)
                row = i;
        if (row < 0) {
            m_host.Log(r.FileName + " is no longer in " + r.Folder);
            continue;
        }
        // RunCommand is given just a command name, so the file it should work on is passed through
        // the main window's selection, one row at a time.
        m_host.SelectRemoteRows({row});
        // The dialog closes before the first command runs, and is then no longer visible for the
        // later ones. A file skipped above does not close it.
        if (isVisible())
            accept();
        m_host.RunCommand(action);
    }
}
