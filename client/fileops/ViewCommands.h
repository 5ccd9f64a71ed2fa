#pragma once

// View, execute and edit of a remote file through a temporary copy in the
// program's "Temp" folder: text files in the text viewer (filled line by line
// as they arrive, TYPE A), pictures in the image viewer (TYPE I) with Previous
// and Next through the folder's pictures, any file opened with its associated
// program, and an HTML file edited in the HTML editor and uploaded again on
// request. The commands reach the main window through ISessionHost and the
// session; the two viewers are windows of their own, reused.

#include <QPointer>
#include <QString>

class ISessionHost;
class QWidget;
class TImageViewerForm;
class TRemoteSession;
class TViewFileForm;

class TViewCommands {
public:
    // The viewers are created as windows owned by `windowParent` (may be null).
    TViewCommands(ISessionHost& host, TRemoteSession& session, QWidget* windowParent = nullptr);
    ~TViewCommands();
    TViewCommands(const TViewCommands&) = delete;
    TViewCommands& operator=(const TViewCommands&) = delete;

    void ViewButtonClick();       // "View file"
    void ExecuteButtonClick();    // "Execute file"
    void EditHTMLActionExecute(); // "Edit with Dur EDAD Erudoz"
    void PreviousImage();
    void NextImage();

    TViewFileForm& ViewFileForm();
    TImageViewerForm& ImageViewerForm();
    // True while a viewer's download runs.
    bool Loading() const { return m_viewLoading || m_imageLoading; }

private:
    bool CheckSelection(const QString& folderText, int& row);
    void OpenImage(int row, bool show);
    void StepImage(bool forward);
    QString TempCopy(const QString& name);
    bool Download(int row, const QString& localPath);
    void Error(const QString& text);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    QPointer<QWidget> m_parent;
    QPointer<TViewFileForm> m_view;
    QPointer<TImageViewerForm> m_image;
    bool m_viewLoading = false;
    bool m_imageLoading = false;
};
