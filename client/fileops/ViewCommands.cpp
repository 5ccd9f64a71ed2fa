/*
 * Fetches the selected remote file into a temporary copy and then shows it, opens it with its
 * program, or has it edited and sent back. Each command checks the selection and the connection
 * first, clears old stop flags, makes the temporary path, sets the transfer type and then calls
 * Download. Text reaches its viewer line by line through the session's ViewSink, while a picture
 * is loaded from the finished copy. The two loading flags tell the viewers' close hooks whether
 * there is a download to abort.
 */
#include "ViewCommands.h"

#include "Ftpcli.h"
#include "ImageViewerForm.h"
#include "LocalPaneOps.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "UrlOpener.h"
#include "ViewFileForm.h"
#include "ViewRules.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
const QString ErrorCaption = QStringLiteral("Error!");
}

TViewCommands::TViewCommands(ISessionHost& host, TRemoteSession& session, QWidget* windowParent)
    : m_host(host), m_session(session), m_parent(windowParent)
{
}

TViewCommands::~TViewCommands()
{
    // The sink is taken back only while this object's own text download runs; at other times it
    // may have been set by someone else.
    if (m_session.ViewSink && m_viewLoading)
        m_session.ViewSink = nullptr;
    // Windows with a parent go with it; those without one are ours.
    if (m_view && !m_view->parent())
        delete m_view.data();
    if (m_image && !m_image->parent())
        delete m_image.data();
}

TViewFileForm& TViewCommands::ViewFileForm()
{
    // The pointer turns null when the window is destroyed, so the next call finds or builds
    // another viewer.
    if (!m_view) {
        // The one text viewer of the window: Print files list shows its text in it too.
        TViewFileForm* existing = m_parent ? m_parent->findChild<TViewFileForm*>(QStringLiteral("ViewFileForm"),
                                                                                 Qt::FindDirectChildrenOnly)
                                           : nullptr;
        m_view = existing ? existing : new TViewFileForm(m_parent);
    }
    // Set on every call, because a viewer found under the parent may have been created elsewhere
    // without this hook. Closing it outside a download aborts nothing.
    m_view->OnClosed = [this] {
        if (m_viewLoading)
            m_host.AbortCurrentTransfer();
    };
    return *m_view;
}

TImageViewerForm& TViewCommands::ImageViewerForm()
{
    if (!m_image) {
        m_image = new TImageViewerForm(m_parent);
        m_image->OnPrevious = [this] { PreviousImage(); };
        m_image->OnNext = [this] { NextImage(); };
        m_image->OnClosed = [this] {
            if (m_imageLoading)
                m_host.AbortCurrentTransfer();
        };
    }
    return *m_image;
}

void TViewCommands::Error(const QString& text)
{
    m_host.Log(text);
    m_host.Prompt().MessageBox(text, ErrorCaption, mbOk, miError);
}

// Only a true result makes the row usable. The selection is checked before the connection, so a
// wrong selection is reported even when the client is not ready.
bool TViewCommands::CheckSelection(const QString& folderText, int& row)
{
    const QList<int> rows = m_host.SelectedRemoteRows();
    RemoteListModel& list = m_host.ServerFiles();
    if (rows.size() != 1 || rows.first() < 0 || rows.first() >= list.RowCount()) {
        m_host.Prompt().MessageBox("Select one file or directory", ErrorCaption, mbOk, miInformation);
        return false;
    }
    row = rows.first();
    if (list.IsFolder(row)) {
        m_host.Prompt().MessageBox(folderText, ErrorCaption, mbOk, miInformation);
        return false;
    }
    return m_host.RuzIveDarezi().CheckReady();
}

// The copy comes down through the host's transfers, so its progress shows in
// the status window and "Stop" there aborts it.
bool TViewCommands::Download(int row, const QString& localPath)
{
    const RemoteListModel& list = m_host.ServerFiles();
    TFileTransfer t;
    t.LocalPath = localPath;
    t.RemoteName = list.Caption(row);
    // The listed size goes along as the expected size of the transfer.
    t.Size = RemoteListModel::SizeValue(list.RowAt(row).Size);
    return m_host.TransferFile(t);
}

// ---------------------------------------------------------------------------
// View

void TViewCommands::ViewButtonClick()
{
    int row = -1;
    if (!CheckSelection("Can't view folder", row))
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString name = m_host.ServerFiles().Caption(row);
    m_host.ClearStopFlags();
    if (ViewRules::IsPictureName(name)) {
        OpenImage(row, true);
        return;
    }
    // Made before the viewer is touched, so a missing Temp folder leaves the shown text as it was.
    const QString temp = TempCopy(name);
    if (temp.isEmpty())
        return;
    TViewFileForm& form = ViewFileForm();
    // Kept so that the setting can be put back once the text has arrived.
    const bool displayFlag = ftp.DisplayFileFlag();
    ftp.SetDisplayFileFlag(true);
    form.BeginView(name);
    // The viewer can be destroyed while the download runs, so from here the sink and the closing
    // step test this guarded pointer instead of trusting the reference.
    QPointer<TViewFileForm> target = &form;
    m_session.ViewSink = [target](const QString& line) {
        if (target)
            target->AppendLine(line);
    };
    ftp.SetBinary(false);
    m_session.CommandHelper(ftp.TypeSet());
    form.show();
    form.raise();
    // Raised only around the transfer, as this flag is what makes closing the viewer abort it.
    m_viewLoading = true;
    Download(row, temp);
    m_viewLoading = false;
    // An abort asked for by closing the viewer belongs to this download only.
    m_host.ClearStopFlags();
    // Cleared before EndView, so that lines of a later transfer cannot end up in this viewer.
    m_session.ViewSink = nullptr;
    ftp.SetDisplayFileFlag(displayFlag);
    if (target)
        target->EndView();
}

// ---------------------------------------------------------------------------
// Image viewer

void TViewCommands::OpenImage(int row, bool show)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString name = m_host.ServerFiles().Caption(row);
    const QString temp = TempCopy(name);
    if (temp.isEmpty())
        return;
    TImageViewerForm& form = ImageViewerForm();
    form.ShowLoading();
    // Previous and Next pass false: they work in a window already open and need not bring it to
    // the front.
    if (show) {
        form.show();
        form.raise();
    }
    // The transfer starts right after this, so the loading state has to be painted now to be seen.
    form.repaint();
    QCoreApplication::processEvents();
    ftp.SetDisplayFileFlag(false);
    // A picture must arrive byte for byte; text mode could convert line ends and spoil it.
    ftp.SetBinary(true);
    m_session.CommandHelper(ftp.TypeSet());
    m_imageLoading = true;
    Download(row, temp);
    m_imageLoading = false;
    m_host.ClearStopFlags();
    // Closed while it loaded: the download was aborted, nothing more to show.
    if (!m_image || !m_image->isVisible())
        return;
    form.LoadPicture(temp, name);
    // Previous and Next continue from this row. It is set only when the picture is handed to the
    // window, so an abandoned download does not move the position.
    form.SetIndex(row);
}

static bool IsPictureRow(const RemoteListModel& list, int i)
{
    // A folder named like a picture is passed over.
    return !list.IsFolder(i) && ViewRules::IsPictureName(list.Caption(i));
}

void TViewCommands::PreviousImage() { StepImage(false); }
void TViewCommands::NextImage() { StepImage(true); }

void TViewCommands::StepImage(bool forward)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // A step asked for while the client is busy or disconnected is dropped without a message, so
    // it cannot start a second transfer during a running one.
    if (!m_image || (ftp.State() != ftpReady && ftp.State() != ftpInternalReady) || !ftp.Connected())
        return;
    const RemoteListModel& list = m_host.ServerFiles();
    const auto isPicture = [&list](int r) { return IsPictureRow(list, r); };
    const int i = forward ? ViewRules::NextImageIndex(list.RowCount(), m_image->Index(), isPicture)
                          : ViewRules::PreviousImageIndex(list.RowCount(), m_image->Index(), isPicture);
    // A negative index means there is no picture to go to, and the present one stays.
    if (i >= 0)
        OpenImage(i, false);
}

// The temporary copy's path, or empty (with a message) when "Temp" cannot be made.
QString TViewCommands::TempCopy(const QString& name)
{
    const QString temp = ViewRules::TempCopyPath(name);
    if (temp.isEmpty())
        Error("The folder \"" + ViewRules::TempFolder() + "\" for temporary copies cannot be created.");
    return temp;
}

// ---------------------------------------------------------------------------
// Execute

void TViewCommands::ExecuteButtonClick()
{
    int row = -1;
    if (!CheckSelection("Can't execute folder", row))
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString name = m_host.ServerFiles().Caption(row);
    m_host.ClearStopFlags();
    ftp.SetDisplayFileFlag(false);
    const QString temp = TempCopy(name);
    if (temp.isEmpty())
        return;
    // Any kind of file can be executed, so the transfer type is chosen by the host for this file
    // instead of being fixed here.
    m_host.ChooseTransferType(temp);
    if (!Download(row, temp)) {
        // A cut copy is never handed to a program: a script cut short may do
        // something else than the whole one.
        Error("\"" + name + "\" was not downloaded completely, so it was not opened.");
        return;
    }
    // The program starts in the Temp folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(QFileInfo(temp).absolutePath());
    const bool opened = Platform::OpenUrl(QUrl::fromLocalFile(temp));
    // The current directory belongs to the whole process, so it is put back whether or not the
    // file could be opened.
    QDir::setCurrent(old);
    if (!opened)
        Error("Could not open \"" + temp + "\" with its program.");
}

// ---------------------------------------------------------------------------
// Edit with the HTML editor

void TViewCommands::EditHTMLActionExecute()
{
    int row = -1;
    if (!CheckSelection("Can't view folder", row))
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString name = m_host.ServerFiles().Caption(row);
    // Remembered now, because the connection is still served while the editor runs and the folder
    // may be another one by the time of the upload.
    const QString folder = ftp.HostDirName();
    m_host.ClearStopFlags();
    ftp.SetDisplayFileFlag(false);
    const QString temp = TempCopy(name);
    if (temp.isEmpty())
        return;
    ftp.SetBinary(false);
    m_session.CommandHelper(ftp.TypeSet());
    if (!Download(row, temp)) {
        // Editing a cut copy and sending it back would cut the server's file.
        Error("\"" + name + "\" was not downloaded completely, so it was not opened in the editor.");
        return;
    }

    const QString editor = TLocalPaneOps::EditorProgram();
    QProcess process;
    process.setProgram(editor);
    process.setArguments({temp}); // one argument: blanks in the path need no quoting
    process.setWorkingDirectory(ViewRules::TempFolder());
    process.start();
    // A failed start is only logged, and the upload question is not asked since nothing was
    // edited.
    if (!process.waitForStarted()) {
        m_host.Log("The HTML editor \"" + editor + "\" could not be started");
        return;
    }
    // The client waits for the editor: windows repaint and the connection is
    // served, but the user's input waits until the editor has ended.
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        // Both signals end the wait, so an editor that crashes does not leave the client waiting.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // Tested again after connecting: if the editor had ended before the loop began, no further
        // signal would come to end it.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // The copy is not compared with what was downloaded; the answer alone decides about the
    // upload.
    if (m_host.Prompt().MessageBox("Upload file changes?", "Warning", mbOkCancel, miInformation) != mrOk)
        return;
    // The connection may have dropped during a long edit. The message names the local copy so that
    // the user can still rescue the changes.
    if (!ftp.Connected() || (ftp.State() != ftpReady && ftp.State() != ftpInternalReady)) {
        Error("The changes of \"" + name + "\" were not uploaded: the connection is not ready. The edited copy is \""
              + temp + "\" until the program closes.");
        return;
    }
    // The copy goes back where it came from, under the name it came with.
    if (ftp.HostDirName() != folder) {
        if (!m_session.EnterFolderChecked(folder)) {
            Error("The changes of \"" + name + "\" were not uploaded: the folder \"" + folder
                  + "\" cannot be entered. The edited copy is \"" + temp + "\" until the program closes.");
            return;
        }
    }
    // Text mode as in the download, so that line ends converted on the way down are converted back
    // on the way up.
    ftp.SetBinary(false);
    m_session.CommandHelper(ftp.TypeSet());
    TFileTransfer back;
    // Download leaves the direction at its default, so an upload has to name it.
    back.Direction = TFileTransfer::tdUpload;
    back.LocalPath = temp;
    back.RemoteName = name;
    if (!m_host.TransferFile(back)) {
        Error("The changes of \"" + name + "\" were not uploaded. The edited copy is \"" + temp
              + "\" until the program closes.");
        return;
    }
    // Read again only after a successful upload, so the list shows the file's new size and date.
    m_session.ReadList();
}
