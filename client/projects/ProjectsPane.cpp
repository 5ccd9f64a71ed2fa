/*
 * Shows the project tree and carries out its commands: load and save, add, edit, delete, drop and
 * upload. They all work on the one model m_model, whose nodes are made and read through
 * ProjectNode. Two members carry state between commands: m_keepFile, set while loading, stops a
 * later save from writing over the file, and m_uploading holds off deletes and a second upload
 * while one runs. LoadProjects must come before SaveProjects, or an empty tree would be written
 * over the user's projects.
 */
#include "ProjectsPane.h"

#include "EditProgFileForm.h"
#include "Ftpcli.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "ProjectUpload.h"
#include "ProjectsFile.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TextFile.h"
#include "UploadWizardForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The source may be the list itself or a child such as its viewport, so the parent's name is tried
// too. Qt gives a null source for a drag from another program, which is therefore refused.
bool FromLocalList(const QDropEvent* e)
{
    const QObject* source = e->source();
    return source && (source->objectName() == "ListView" ||
                      (source->parent() && source->parent()->objectName() == "ListView"));
}

// The view picks the second pixmap by itself when the row is selected, so nobody has to change
// icons as the selection moves.
QIcon TwoStateIcon(QStyle::StandardPixmap normal, QStyle::StandardPixmap selected)
{
    QStyle* st = QApplication::style();
    QIcon icon;
    for (int size : {16, 32}) {
        icon.addPixmap(st->standardIcon(normal).pixmap(size), QIcon::Normal);
        icon.addPixmap(st->standardIcon(selected).pixmap(size), QIcon::Selected);
    }
    return icon;
}

// The local pane's order: folders first, each group by name; hidden entries left out.
QFileInfoList LocalEntries(const QString& folder)
{
    QDir dir(folder);
    QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folders "b" and "A" and a file "a.txt" come out as "A", "b", "a.txt". The sort is stable, so
    // names that compare equal without regard to case keep the order the directory listing gave
    // them.
    std::stable_sort(entries.begin(), entries.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    return entries;
}

// The commands that EnableCommands switches. New project and upload are not among them, so an
// empty tree does not switch off the command that can fill it.
const char* const EditCommands[] = {"CreateProjectFolderAction", "AddProjectFolderAction", "AddProjFileAction",
                                    "EditProjFileAction", "DelProjFileAction"};

} // namespace

void TProjectView::dragEnterEvent(QDragEnterEvent* e)
{
    if (FromLocalList(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TProjectView::dragMoveEvent(QDragMoveEvent* e)
{
    if (FromLocalList(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

// The event's data is not read: it only tells that local items were let go here and over which
// node. DropLocalItems fetches the paths itself, through SelectedLocalPaths.
void TProjectView::dropEvent(QDropEvent* e)
{
    if (!FromLocalList(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    if (OnLocalDrop)
        OnLocalDrop(indexAt(e->position().toPoint()));
}

TProjectsPane::TProjectsPane(ISessionHost& host, TRemoteSession& session,
                             std::function<QAction*(const QString&)> action, QWidget* parent)
    : QWidget(parent), m_host(host), m_session(session), m_action(std::move(action))
{
    setObjectName("TabSheet2");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The left bar: the commands in two columns, so that they fit the
    // tab's height; the upload button with its label, then the help.
    auto* bar = new QGridLayout;
    bar->setSpacing(0);
    // Counts the places of the two-column grid: row cell / 2, column cell % 2, so place 5 is row
    // 2, right column.
    int cell = 0;
    struct Button {
        const char* action;
        const char* button;
        QStyle::StandardPixmap icon;
        void (TProjectsPane::*handler)();
    };
    // The order here is the order of both the buttons and the context menu. The upload entry
    // stands last because it takes a whole row and the help row is placed from the count after it.
    const Button buttons[] = {
        {"NewProjectAction", "SpeedButton6", QStyle::SP_FileDialogNewFolder, &TProjectsPane::ButtonProgFilderClick},
        {"CreateProjectFolderAction", "NewProjButton", QStyle::SP_DirIcon, &TProjectsPane::AddFolderButtonClick},
        {"AddProjectFolderAction", "AddFolderProjectButton", QStyle::SP_DirOpenIcon, &TProjectsPane::AddFolderClick},
        {"AddProjFileAction", "AddFileProjectButton", QStyle::SP_FileIcon, &TProjectsPane::AddFileButtonClick},
        {"EditProjFileAction", "EditProjButton", QStyle::SP_FileDialogDetailedView,
         &TProjectsPane::EditProjButtonClick},
        {"DelProjFileAction", "DelProjButton", QStyle::SP_TrashIcon, &TProjectsPane::DeleteButtonClick},
        {"UploadAction", "UploadProjectButton", QStyle::SP_ArrowUp, &TProjectsPane::UploadProjectButtonClick},
    };
    m_view = new TProjectView;
    m_view->setObjectName("ProjectView");
    m_view->setHeaderHidden(true);
    m_view->setModel(&m_model);
    m_view->setAcceptDrops(true);
    m_view->setDropIndicatorShown(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the view's own actions form its context menu, which is why each action is
    // also added to the view in the loop below.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->OnLocalDrop = [this](const QModelIndex& target) { DropLocalItems(target); };
    for (const Button& b : buttons) {
        QAction* a = m_action(b.action);
        // An action the lookup does not know gets no button, no menu entry and no place in the
        // grid; the later ones move up.
        if (!a)
            continue;
        // An icon the action already has stays; the standard one only fills a gap.
        if (a->icon().isNull())
            a->setIcon(style()->standardIcon(b.icon));
        connect(a, &QAction::triggered, this, b.handler);
        auto* tb = new QToolButton;
        tb->setObjectName(b.button);
        tb->setDefaultAction(a);
        tb->setAutoRaise(true);
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With all six commands before it, cell is 6 and the upload takes row 3; cell then becomes
        // 8, which puts the help in row 4. Had one command been left out, cell would be 5 and be
        // raised to 6 first.
        if (QString(b.button) == "UploadProjectButton") {
            // Its own row: the button, and the label that follows the connection.
            cell += cell % 2;
            tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
            m_uploadLabel = new QLabel("<a href=\"upload\">Upload project</a>");
            // The link triggers the action rather than calling the handler, so button, menu and
            // link take the same path.
            connect(m_uploadLabel, &QLabel::linkActivated, a, [a] {
                if (a->isEnabled())
                    a->trigger();
            });
            m_uploadLabel->setObjectName("UploadLabel");
            m_uploadLabel->setEnabled(a->isEnabled());
            // QAction reports changes only, so the line above sets the label's first state and
            // this keeps it in step. With the label as context, the connection ends when the label
            // goes.
            connect(a, &QAction::changed, m_uploadLabel, [this, a] { m_uploadLabel->setEnabled(a->isEnabled()); });
            bar->addWidget(tb, cell / 2, 0, Qt::AlignRight);
            bar->addWidget(m_uploadLabel, cell / 2, 1);
            cell += 2;
        } else {
            bar->addWidget(tb, cell / 2, cell % 2);
            ++cell;
        }
        if (QString(b.action) == "UploadAction")
        {
            auto* sep = new QAction(this);
            sep->setSeparator(true);
            m_view->addAction(sep);
        }
        m_view->addAction(a);
    }
    auto* help = new QToolButton;
    help->setObjectName("sbHowToUseProjects");
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    help->setToolTip("How to use projects");
    help->setAutoRaise(true);
    auto* helpLabel = new QLabel("<a href=\"help\">How to use projects</a>");
    helpLabel->setObjectName("Label14");
    bar->addWidget(help, cell / 2, 0, Qt::AlignRight);
    bar->addWidget(helpLabel, cell / 2, 1);
    // The empty row below the help takes all spare height and keeps the buttons together at the
    // top.
    bar->setRowStretch(cell / 2 + 1, 1);
    // OnHelp is tested at the click, not here, so the owner may set it after the pane is built.
    connect(help, &QToolButton::clicked, this, [this] { if (OnHelp) OnHelp(50); });
    connect(helpLabel, &QLabel::linkActivated, this, [this] { if (OnHelp) OnHelp(50); });
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    connect(m_view, &QTreeView::doubleClicked, this, [this] { EditProjButtonClick(); });

    // Both dialogs live as long as the pane and are used again for each run, so they must be
    // filled anew before each: the wizard by Prepare, the edit form by SetNode.
    m_wizard = new TUploadWizardForm(this);
    m_editForm = new TEditProgFileForm(this);
}

// An item view can keep a current index after its selection is gone, so both are tested. Null
// means nothing is selected; what is then added with this result as parent lands at the top level.
QStandardItem* TProjectsPane::Selected() const
{
    const QModelIndex i = m_view->currentIndex();
    if (!i.isValid() || !m_view->selectionModel()->isSelected(i))
        return nullptr;
    return m_model.itemFromIndex(i);
}

// A null parent puts the item at the top level, as a project. Either way the tree owns the item
// from here on.
void TProjectsPane::Append(QStandardItem* parent, QStandardItem* item)
{
    if (parent)
        parent->appendRow(item);
    else
        m_model.appendRow(item);
    // Built once, at the first call; by then the application is up, whose style TwoStateIcon asks
    // for the pictures.
    static const QIcon folder = TwoStateIcon(QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon);
    static const QIcon file = TwoStateIcon(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
    // The icon follows from the kind, so the node must have its text and roles before it comes
    // here.
    item->setIcon(ProjectNode::IsFile(*item) ? file : folder);
}

void TProjectsPane::UpdateIcons()
{
    // A std::function, because the lambda has to call itself by name. It starts at the model's
    // invisible root, so projects are handled like any other child.
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem* c = parent->child(r);
            static const QIcon folder = TwoStateIcon(QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon);
            static const QIcon file = TwoStateIcon(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
            c->setIcon(ProjectNode::IsFile(*c) ? file : folder);
            walk(c);
        }
    };
    walk(m_model.invisibleRootItem());
}

void TProjectsPane::EnableCommands(bool on)
{
    for (const char* n : EditCommands)
        if (QAction* a = m_action(n))
            a->setEnabled(on);
}

// True means the name may not be used and the user has already been told, so callers only have to
// stop or go on to the next item.
bool TProjectsPane::Refused(const QString& name, bool mayBeEmpty)
{
    const QString why = ProjectText::Refusal(name, mayBeEmpty);
    if (why.isEmpty())
        return false;
    m_host.Prompt().MessageBox(why, "Error!", mbOk, miInformation);
    return true;
}

void TProjectsPane::LoadProjects(QStringList* startupLog)
{
    if (startupLog)
        *startupLog << "Load projects.dat";
    m_model.clear();
    // A reason left from an earlier load would otherwise keep blocking the save.
    m_keepFile.clear();
    const QString path = Platform::ProgramFile("projects.dat");
    QFile f(path);
    // A missing file is told apart from an unreadable one: the first gives the default project,
    // which may be saved, while the second sets m_keepFile so that the file is not replaced by an
    // empty tree.
    if (f.exists()) {
        QString error;
        if (!f.open(QIODevice::ReadOnly)) {
            // Nothing of it is known: it stays as it is at close.
            m_keepFile = "it could not be read at start (" + f.errorString() + ")";
            m_host.Prompt().MessageBox("projects.dat could not be read (" + f.errorString() +
                                           ").\nIt is left as it is when the program closes.",
                                       "Error!", mbOk, miError);
        } else if (!ProjectsFile::Read(f.readAll(), m_model, error)) {
            m_host.Prompt().MessageBox(error, "Error!", mbOk, miError);
            KeepDamagedCopy(path);
        }
    } else {
        m_model.appendRow(ProjectNode::New(false, "My Home Page"));
    }
    // Read builds its nodes without Append, so none of them has an icon yet.
    UpdateIcons();
    if (startupLog)
        *startupLog << "Update Projects Icons";
    // The edit commands need at least one project; a file that loaded empty leaves them off until
    // a project is added.
    EnableCommands(m_model.rowCount() > 0);
}

void TProjectsPane::KeepDamagedCopy(const QString& path)
{
    // The part that loaded is in the tree and is written at close; the whole
    // file stays beside it for the user, as the scheduler keeps its own.
    QString copy = path + ".damaged";
    // Looks for the first free name, ".damaged", then ".damaged.1", ".damaged.2" and so on. Copies
    // from earlier starts are kept, and QFile::copy would fail on a name already taken.
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = path + ".damaged." + QString::number(n);
    // Only a copy that succeeded leaves m_keepFile empty. Otherwise the file on disk is the one
    // place that holds the lines that did not load, and the save must not touch it.
    if (QFile::copy(path, copy)) {
        m_host.Log("projects.dat did not load whole; the file is kept as " + copy);
    } else {
        m_keepFile = "it did not load whole at start and could not be copied to " + copy;
        m_host.Log("projects.dat did not load whole and could not be copied to " + copy +
                   "; it is left as it is when the program closes");
    }
}

// One string decides the result: the reason kept from loading, or else what WriteBytes returns,
// where empty means written. With a kept reason WriteBytes is not called at all, and `why` is left
// alone on success.
bool TProjectsPane::SaveProjects(QString* why) const
{
    const QString path = Platform::ProgramFile("projects.dat");
    QString reason = m_keepFile;
    if (reason.isEmpty())
        reason = TextFile::WriteBytes(path, ProjectsFile::Write(m_model));
    if (!reason.isEmpty() && why)
        *why = reason;
    return reason.isEmpty();
}

void TProjectsPane::ButtonProgFilderClick()
{
    QString name;
    // The name is checked only if the box was confirmed, so a cancelled box brings no message. A
    // project's name may be empty, unlike a folder's or a file's.
    if (!m_host.Prompt().InputBox("New Folder", "Enter new project name", name) || Refused(name, true))
        return;
    Append(nullptr, ProjectNode::New(false, name));
    EnableCommands(true);
}

void TProjectsPane::AddFolderButtonClick()
{
    QStandardItem* sel = Selected();
    if (m_model.rowCount() == 0 || !sel) {
        m_host.Prompt().MessageBox("You must create new project", "Error!", mbOk, miInformation);
        return;
    }
    QString name;
    if (!m_host.Prompt().InputBox("New Folder", "Enter new floder name", name) || Refused(name, false))
        return;
    QStandardItem* parent = sel->parent();
    Append(parent ? parent->parent() : nullptr, ProjectNode::New(false, name));
}

void TProjectsPane::AddFileButtonClick()
{
    const QString path = m_host.Prompt().OpenFileName("Open", QString(), QString());
    // An empty path means that no file was chosen.
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    if (Refused(name, false))
        return;
    Append(Selected(), ProjectNode::New(true, name, path));
}

void TProjectsPane::AddFolderClick()
{
    const QString folder = m_host.Prompt().FolderName("Select directory", QString());
    if (folder.isEmpty())
        return;
    AddLocalFolderContents(folder, Selected());
}

// Adds everything below the folder, calling itself for each subfolder with the new node as target.
// With a null target the folder's entries become top-level nodes.
void TProjectsPane::AddLocalFolderContents(const QString& folder, QStandardItem* target)
{
    for (const QFileInfo& fi : LocalEntries(folder)) {
        const QString name = fi.fileName();
        const QString why = ProjectText::Refusal(name, false);
        // A name that may not be stored goes to the log and the walk carries on, without a message
        // box for each entry. A refused folder is left out with all it holds.
        if (!why.isEmpty()) {
            m_host.Log("Not added to the project (" + why + "): " + fi.filePath());
            continue;
        }
        // A link to a folder meets neither branch and is skipped: followed, a link to one of its
        // own parent folders would send the recursion round without end. A link to a file is added
        // like a file.
        if (fi.isDir() && !fi.isSymLink()) {
            QStandardItem* node = ProjectNode::New(false, name);
            Append(target, node);
            AddLocalFolderContents(fi.filePath(), node);
        } else if (!fi.isDir()) {
            Append(target, ProjectNode::New(true, name, fi.filePath()));
        }
    }
}

void TProjectsPane::DropLocalItems(const QModelIndex& target)
{
    Q_UNUSED(target);
    // The items go below the selected node, not the one under the pointer, and to the top level
    // when nothing is selected.
    QStandardItem* into = Selected();
    const QStringList paths = SelectedLocalPaths ? SelectedLocalPaths() : QStringList();
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        const QString name = fi.fileName();
        // Here each refused item brings its own message, and the rest of the selection is still
        // added.
        if (Refused(name, false))
            continue;
        // No test for links here: a folder link the user picked is itself entered, unlike one met
        // while walking a folder.
        if (fi.isDir()) {
            QStandardItem* node = ProjectNode::New(false, name);
            Append(into, node);
            AddLocalFolderContents(fi.filePath(), node);
        } else {
            Append(into, ProjectNode::New(true, name, fi.filePath()));
        }
    }
    UpdateIcons();
    if (!paths.isEmpty())
        EnableCommands(true);
}

void TProjectsPane::EditProjButtonClick()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        m_host.Prompt().MessageBox("Have not selected files", "Error!", mbOk, miInformation);
        return;
    }
    // The kind stays the one the node had: a name may hold "(".
    const bool isFile = ProjectNode::IsFile(*sel);
    QString name, path;
    ProjectNode::NameAndPath(*sel, name, path);
    // The last argument is true only for a project, that is, a folder without a parent.
    m_editForm->SetNode(isFile, name, path, !isFile && !sel->parent());
    if (m_host.Prompt().ExecModal(*m_editForm) != QDialog::Accepted)
        return;
    // Text and roles are renewed together, and the node's children stay where they are. For a
    // folder Set drops the path.
    ProjectNode::Set(*sel, isFile, m_editForm->FileName()->text(), m_editForm->LocalPathEdit()->text());
    UpdateIcons();
}

void TProjectsPane::DeleteButtonClick()
{
    QStandardItem* sel = Selected();
    if (m_uploading) {
        // The upload walks these nodes: none may go before it ends.
        m_host.Prompt().MessageBox("A project is being uploaded. Items can be deleted when the upload has ended.",
                                   "Error!", mbOk, miInformation);
        return;
    }
    if (!sel) {
        m_host.Prompt().MessageBox("Have no selected file or folder", "Error!", mbOk, miInformation);
    } else if (m_host.Prompt().MessageBox("Do you really want to delete selected item - \"" + sel->text() + "\"",
                                          "Ruz IVE Darezi!", mbOkCancel, miInformation) == mrOk) {
        // Deletes the node with everything below it, so `sel` may not be used afterwards. For a
        // project the parent index is invalid, which the model takes as its top level.
        m_model.removeRow(sel->row(), sel->index().parent());
    }
    UpdateIcons();
}

void TProjectsPane::UploadProjectButtonClick()
{
    if (m_uploading) {
        // One upload at a time on the session: a second would interleave its commands.
        m_host.Prompt().MessageBox("A project is being uploaded. Another upload can start when it has ended.",
                                   "Error!", mbOk, miInformation);
        return;
    }
    QStringList projects;
    for (int r = 0; r < m_model.rowCount(); ++r)
        projects << m_model.item(r)->text();
    m_wizard->Prepare(projects, Platform::ProgramFile("l.dat"));
    if (m_host.Prompt().ExecModal(*m_wizard) != QDialog::Accepted)
        return;
    const QString chosen = m_wizard->SelectedProject();
    // Mode gives 1 to 4 in the order of the wizard's buttons, so the values of TProjectUploadMode
    // must follow that order.
    const auto mode = TProjectUploadMode(m_wizard->Mode());
    m_host.ShowPage("Messages");
    // Set only once the wizard is accepted, so a cancelled one needs no cleaning up.
    m_uploading = true;
    // Clears the flag on every way out. It lasts to the end of the method, so deletes and a second
    // upload are also held off while the folder is listed again below.
    const auto done = qScopeGuard([this] { m_uploading = false; });
    TProjectUpload upload(m_host, m_session);
    upload.NameCase = NameCase;
    for (int r = 0; r < m_model.rowCount(); ++r) {
        QStandardItem* project = m_model.item(r);
        // A project is found by its text, so two with the same name are both uploaded, one after
        // the other.
        if (project->text() != chosen)
            continue;
        QString page;
        if (upload.UploadProject(project, mode, &page))
            Platform::OpenUrl(QUrl::fromLocalFile(page));
        m_host.Log("Upload complate");
    }
    m_host.ShowPage("Messages");
    // The connection may have been lost during the upload; there is then no folder to list, and no
    // sound is played.
    if (m_host.RuzIveDarezi().Connected()) {
        // The list shows what the upload put into the folder.
        m_session.ReadList();
        m_host.PlaySetting("TransferSound");
    }
}
