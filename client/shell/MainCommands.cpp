// The main window's commands on the lists: remote file operations and
// custom commands (client/fileops), find files, directory information,
// compare folders, print files list, copy URL, selection on both sides,
// and view, execute, edit and preview (TViewCommands, TPreviewPane).

#include "Main.h"

#include "CustomCommands.h"
#include "DirInfoForm.h"
#include "FindFileForm.h"
#include "Ftpcli.h"
#include "ListCommands.h"
#include "LocalPane.h"
#include "PreviewPane.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteFileOps.h"
#include "RemoteFolderWalk.h"
#include "RemoteListModel.h"
#include "RemotePane.h"
#include "ViewFileForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

// Wires the remote list's commands, the find and directory windows and the viewers to the main
// form, and holds the handlers those commands run. The three Wire methods create the helper
// objects, and the handlers later use them through member pointers, so wiring has to come first.
// What the helpers need from the form reaches them as callbacks that run at the moment of use.
// Most handlers read rows or paths from the two panes and pass them on; the file listing instead
// goes through the FTP engine into a local file and from there to the viewer.
void TFTPMainForm::WireRemoteOps()
{
    m_remoteOps = new TRemoteFileOps(*this, *m_session, this);
    m_remoteOps->NameCase = [this] { return int(NameCase()); };
    m_remoteOps->GetFileButtonClick = [this] { DownloadActionExecute(); };
    // View and execute belong to their own commands; the properties window
    // starts them through the actions.
    m_remoteOps->ViewButtonClick = [this] { m_actions.ViewAction->trigger(); };
    m_remoteOps->ExecuteButtonClick = [this] { m_actions.ExecuteAction->trigger(); };
    m_remoteOps->OnHelp = [](int page) { OpenHelp(page); };
    m_customCommands = new TCustomCommands(*this, *m_session, this);
    m_customCommands->SetMenu(m_commandMenu);

    // The remote list's pop-up menu.
    m_remotePopup = new QMenu(this);
    m_remotePopup->setObjectName("abServer");
    using A = TMainActions;
    constexpr A::THandle _ = A::Separator;
    m_actions.AddTo(*m_remotePopup, {&A::DownloadAction, &A::acMoveDown, _, &A::GetDirAction, &A::MkDirAction,
                                     &A::RenameAction, &A::DelAction, _, &A::UpperCaseAction, &A::LowerCaseAction,
                                     &A::AsSentenceAction, _, &A::ViewAction, &A::EditHTMLAction, &A::ExecuteAction,
                                     _, &A::AttrAction, &A::PropertiesAction, _});
    // The same m_commandMenu was handed to TCustomCommands above, so what that object does to the
    // menu shows in this pop-up too.
    m_remotePopup->addMenu(m_commandMenu);
    m_remotePane->SetPopupMenu(m_remotePopup);
}

void TFTPMainForm::WireFind()
{
    auto openHelp = [](int page) { OpenHelp(page); };
    m_findFileForm = new TFindFileForm(*this, *m_session, this);
    m_findFileForm->OnHelp = openHelp;
    m_dirInfoForm = new TDirInfoForm(*this, *m_session, this);
    m_dirInfoForm->OnHelp = openHelp;
}

void TFTPMainForm::FindFilesButtonClick() { Prompt().ExecModal(*m_findFileForm); }

void TFTPMainForm::DirInfoButtonClick()
{
    // The totals are taken from the list as it stands at this click, before the modal window
    // opens, so each opening starts from the folder now shown.
    m_dirInfoForm->SetCurrentFolder(TRemoteFolderWalk::CurrentFolderTotals(*m_serverFiles));
    Prompt().ExecModal(*m_dirInfoForm);
}

void TFTPMainForm::Comparefolders1Click()
{
    QStringList remote;
    // Names are gathered in row order without gaps, so an index in this list is also the row
    // number that SelectRows needs below.
    for (int r = 0; r < m_serverFiles->RowCount(); ++r)
        remote << m_serverFiles->Caption(r);
    QList<int> localRows, remoteRows;
    TListCommands::CompareNames(m_localPane->Names(), remote, localRows, remoteRows);
    m_localPane->SelectRows(localRows);
    TListCommands::SelectRows(*m_remotePane->Report().selectionModel(), *m_serverFiles, QModelIndex(), remoteRows);
}

void TFTPMainForm::Printfileslist1Click()
{
    if (!m_ftp->CheckReady())
        return;
    const QString file = Platform::ProgramFile("Rovevu.dat");
    // An old listing must never be shown for this one.
    QFile::remove(file);
    // The engine takes its settings before Dir() runs: an empty host name field and the local file
    // that is to receive the listing. Setting them afterwards would leave this listing with the
    // values of an earlier command.
    m_ftp->SetDisplayFileFlag(false);
    m_ftp->SetHostFileName(QString());
    m_ftp->SetLocalFileName(file);
    if (!m_session->CommandHelper(m_ftp->Dir()))
        return;
    QFile f(file);
    // Because the old file was removed, a failed open gives empty text and the viewer comes up
    // blank instead of showing an earlier folder.
    QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    text.replace("\r\n", "\n");
    const QString caption = m_ftp->HostDirName().isEmpty() ? QString("/") : m_ftp->HostDirName();
    ShowTextInViewer(this, caption, text);
}

void TFTPMainForm::CopyURL1Click()
{
    const QList<int> rows = SelectedRemoteRows();
    // No selection and a selection of several rows are both turned away here, which is what lets
    // rows.first() below be used without another check.
    if (rows.size() != 1) {
        Prompt().MessageBox("Select one file or directory", ErrorCaption, mbOk, miInformation);
        return;
    }
    // The address of a TLS session names its scheme, so pasting it back into
    // Easy connect or a host field never opens a plain connection.
    const TFtpTlsMode tls = m_ftp->TlsMode();
    const QString scheme = tls == ftpTlsExplicit ? QStringLiteral("ftpes://")
                           : tls == ftpTlsImplicit ? QStringLiteral("ftps://")
                                                   : QString();
    QApplication::clipboard()->setText(
        scheme + TListCommands::UrlText(m_ftp->HostName(), m_session->PathText(), m_serverFiles->Caption(rows.first())));
}

void TFTPMainForm::SelectAll1Click() { m_remotePane->SelectAll(); }

void TFTPMainForm::Invertselection1Click() { m_remotePane->InvertSelection(); }

void TFTPMainForm::Selectalllocalitems1Click() { m_localPane->SelectAll(); }

void TFTPMainForm::Invertselectiononlocalcomputer1Click() { m_localPane->InvertSelection(); }

void TFTPMainForm::WireViewers()
{
    // Created before the early return, so the view and edit commands exist even when the page
    // control has no Preview page.
    m_viewCommands = std::make_unique<TViewCommands>(*this, *m_session, this);

    m_previewPage = m_pageControl->findChild<QWidget*>("PreviewPage");
    if (!m_previewPage)
        return;
    auto* layout = new QVBoxLayout(m_previewPage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_previewPane = new TPreviewPane(m_previewPage);
    layout->addWidget(m_previewPane);
    // The Preview page coming forward shows the selected local item.
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] {
        // With nothing selected the pane is left as it was; the signal also fires for other tabs,
        // hence the comparison with the page.
        if (m_pageControl->currentWidget() == m_previewPage && !SelectedLocalPaths().isEmpty())
            PreviewSelectedLocal();
    });
}

// An empty path clears the preview, while a folder leaves the last preview standing. A path that
// no longer exists is not a folder to QFileInfo, so it is still passed to the pane.
void TFTPMainForm::PreviewSelectedLocal()
{
    const QString path = m_localPane->PreviewPath();
    if (path.isEmpty())
        m_previewPane->Preview(QString());
    else if (!QFileInfo(path).isDir())
        m_previewPane->Preview(path);
}
