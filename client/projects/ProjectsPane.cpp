#include "ProjectsPane.h"

#include "EditProgFileForm.h"
#include "Ftpcli.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "ProjectUpload.h"
#include "ProjectsFile.h"
#include "SessionHost.h"
#include "UploadWizardForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool FromLocalList(const QDropEvent* e)
{
    const QObject* source = e->source();
    return source && (source->objectName() == "ListView" ||
                      (source->parent() && source->parent()->objectName() == "ListView"));
}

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
    std::stable_sort(entries.begin(), entries.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    return entries;
}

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
    auto* bar = new QVBoxLayout;
    struct Button {
        const char* action;
        const char* button;
        QStyle::StandardPixmap icon;
        void (TProjectsPane::*handler)();
    };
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
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->OnLocalDrop = [this](const QModelIndex& target) { DropLocalItems(target); };
    for (const Button& b : buttons) {
        QAction* a = m_action(b.action);
        if (!a)
            continue;
        if (a->icon().isNull())
            a->setIcon(style()->standardIcon(b.icon));
        connect(a, &QAction::triggered, this, b.handler);
        auto* tb = new QToolButton;
        tb->setObjectName(b.button);
        tb->setDefaultAction(a);
        tb->setAutoRaise(true);
        tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (QString(b.button) == "UploadProjectButton") {
            bar->addSpacing(8);
            bar->addWidget(tb);
            m_uploadLabel = new QLabel("Upload");
            m_uploadLabel->setObjectName("UploadLabel");
            bar->addWidget(m_uploadLabel);
        } else {
            bar->addWidget(tb);
        }
        if (QString(b.action) == "UploadAction")
        {
            auto* sep = new QAction(this);
            sep->setSeparator(true);
            m_view->addAction(sep);
        }
        m_view->addAction(a);
    }
    bar->addStretch();
    auto* help = new QToolButton;
    help->setObjectName("sbHowToUseProjects");
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    help->setToolTip("How to use projects");
    help->setAutoRaise(true);
    auto* helpLabel = new QLabel("<a href=\"help\">Help</a>");
    helpLabel->setObjectName("Label14");
    bar->addWidget(help);
    bar->addWidget(helpLabel);
    connect(help, &QToolButton::clicked, this, [this] { if (OnHelp) OnHelp(50); });
    connect(helpLabel, &QLabel::linkActivated, this, [this] { if (OnHelp) OnHelp(50); });
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    connect(m_view, &QTreeView::doubleClicked, this, [this] { EditProjButtonClick(); });

    m_wizard = new TUploadWizardForm(this);
    m_editForm = new TEditProgFileForm(this);
    UpdateUploadEnabled(false);
}

QStandardItem* TProjectsPane::Selected() const
{
    const QModelIndex i = m_view->currentIndex();
    if (!i.isValid() || !m_view->selectionModel()->isSelected(i))
        return nullptr;
    return m_model.itemFromIndex(i);
}

QStandardItem* TProjectsPane::NewNode(const QString& text) const
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

void TProjectsPane::Append(QStandardItem* parent, QStandardItem* item)
{
    if (parent)
        parent->appendRow(item);
    else
        m_model.appendRow(item);
    static const QIcon folder = TwoStateIcon(QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon);
    static const QIcon file = TwoStateIcon(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
    item->setIcon(ProjectText::IsFileNode(item->text()) ? file : folder);
}

void TProjectsPane::UpdateIcons()
{
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem* c = parent->child(r);
            static const QIcon folder = TwoStateIcon(QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon);
            static const QIcon file = TwoStateIcon(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
            c->setIcon(ProjectText::IsFileNode(c->text()) ? file : folder);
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

void TProjectsPane::UpdateUploadEnabled(bool connected)
{
    if (QAction* a = m_action("UploadAction"))
        a->setEnabled(connected);
    m_uploadLabel->setEnabled(connected);
}

bool TProjectsPane::Refused(const QString& name)
{
    const QString why = ProjectText::Refusal(name);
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
    const QString path = Platform::ProgramFile("projects.dat");
    QFile f(path);
    if (f.exists()) {
        QString error;
        if (!f.open(QIODevice::ReadOnly))
            m_host.Log("projects.dat could not be read");
        else if (!ProjectsFile::Read(f.readAll(), m_model, error))
            m_host.Prompt().MessageBox(error, "Error!", mbOk, miError);
    } else {
        m_model.appendRow(NewNode("My Home Page"));
    }
    UpdateIcons();
    if (startupLog)
        *startupLog << "Update Projects Icons";
    EnableCommands(m_model.rowCount() > 0);
}

bool TProjectsPane::SaveProjects() const
{
    QSaveFile f(Platform::ProgramFile("projects.dat"));
    return f.open(QIODevice::WriteOnly) && f.write(ProjectsFile::Write(m_model)) >= 0 && f.commit();
}

void TProjectsPane::ButtonProgFilderClick()
{
    QString name;
    if (!m_host.Prompt().InputBox("New Folder", "Enter new project name", name) || Refused(name))
        return;
    Append(nullptr, NewNode(name));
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
    if (!m_host.Prompt().InputBox("New Folder", "Enter new floder name", name) || Refused(name))
        return;
    QStandardItem* parent = sel->parent();
    Append(parent ? parent->parent() : nullptr, NewNode(name));
}

void TProjectsPane::AddFileButtonClick()
{
    const QString path = m_host.Prompt().OpenFileName("Open", QString(), QString());
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    if (Refused(name))
        return;
    Append(Selected(), NewNode(ProjectText::FileNodeText(name, path)));
}

void TProjectsPane::AddFolderClick()
{
    const QString folder = m_host.Prompt().FolderName("Select directory", QString());
    if (folder.isEmpty())
        return;
    AddLocalFolderContents(folder, Selected());
}

void TProjectsPane::AddLocalFolderContents(const QString& folder, QStandardItem* target)
{
    for (const QFileInfo& fi : LocalEntries(folder)) {
        const QString name = fi.fileName();
        if (!ProjectText::Refusal(name).isEmpty()) {
            m_host.Log("Not added to the project (" + ProjectText::Refusal(name) + "): " + fi.filePath());
            continue;
        }
        if (fi.isDir() && !fi.isSymLink()) {
            QStandardItem* node = NewNode(name);
            Append(target, node);
            AddLocalFolderContents(fi.filePath(), node);
        } else if (!fi.isDir()) {
            Append(target, NewNode(ProjectText::FileNodeText(name, fi.filePath())));
        }
    }
}

void TProjectsPane::DropLocalItems(const QModelIndex& target)
{
    Q_UNUSED(target);
    QStandardItem* into = Selected();
    const QStringList paths = SelectedLocalPaths ? SelectedLocalPaths() : QStringList();
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        const QString name = fi.fileName();
        if (Refused(name))
            continue;
        if (fi.isDir()) {
            QStandardItem* node = NewNode(name);
            Append(into, node);
            AddLocalFolderContents(fi.filePath(), node);
        } else {
            Append(into, NewNode(ProjectText::FileNodeText(name, fi.filePath())));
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
    const bool isFile = ProjectText::IsFileNode(sel->text());
    m_editForm->SetNode(sel->text(), isFile);
    if (m_host.Prompt().ExecModal(*m_editForm) != QDialog::Accepted)
        return;
    if (Refused(m_editForm->FileName()->text()))
        return;
    sel->setText(m_editForm->NodeText());
    UpdateIcons();
}

void TProjectsPane::DeleteButtonClick()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        m_host.Prompt().MessageBox("Have no selected file or folder", "Error!", mbOk, miInformation);
    } else if (m_host.Prompt().MessageBox("Do you really want to delete selected item - \"" + sel->text() + "\"",
                                          "Ruz IVE Darezi!", mbOkCancel, miInformation) == mrOk) {
        m_model.removeRow(sel->row(), sel->index().parent());
    }
    UpdateIcons();
}

void TProjectsPane::UploadProjectButtonClick()
{
    QStringList projects;
    for (int r = 0; r < m_model.rowCount(); ++r)
        projects << m_model.item(r)->text();
    m_wizard->Prepare(projects, Platform::ProgramFile("l.dat"));
    if (m_host.Prompt().ExecModal(*m_wizard) != QDialog::Accepted)
        return;
    const QString chosen = m_wizard->SelectedProject();
    const auto mode = TProjectUploadMode(m_wizard->Mode());
    m_host.ShowPage("Messages");
    TProjectUpload upload(m_host, m_session);
    upload.NameCase = NameCase;
    for (int r = 0; r < m_model.rowCount(); ++r) {
        QStandardItem* project = m_model.item(r);
        if (project->text() != chosen)
            continue;
        QString page;
        if (upload.UploadProject(project, mode, &page))
            Platform::OpenUrl(QUrl::fromLocalFile(page));
        m_host.Log("Upload complate");
    }
    if (m_host.RuzIveDarezi().Connected())
        m_host.PlaySetting("TransferSound");
}
