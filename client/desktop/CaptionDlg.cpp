/*
 * Shows the session state in a small shaped window and turns files dropped on it into uploads.
 * SetConnected switches between the two looks: it changes the picture, cuts the window to its
 * outline through ShapeOf and opens or closes the window to drops. A drop passes Wanted, is queued
 * by dropEvent and reaches DropFileTarget1Drop once the event is over. That method checks the
 * engine, counts the items and brackets the uploads between the host's BeginTransfers and
 * EndTransfers. Menu choices and presses leave through callbacks, which may be unset.
 */
#include "CaptionDlg.h"

#include "Ftpcli.h"
#include "Prompt.h"
#include "SessionHost.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Files and bytes below a dropped item, for the status window's totals.
// Linked folders are not followed, as the upload walk leaves loops out.
void CountItem(const QFileInfo& fi, qint64& bytes, qint64& files)
{
    // Adds to the caller's counts, so several items can be summed once both start at 0. A folder
    // itself counts for nothing: one holding files of 100 and 50 bytes and an empty subfolder
    // gives 150 bytes, 2 files.
    if (!fi.isDir()) {
        bytes += fi.size();
        ++files;
        return;
    }
    const QFileInfoList entries = QDir(fi.absoluteFilePath())
                                      .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The link test covers entries below a folder, not the item first passed in, so a dropped link
    // to a folder is walked. Without it a link to a parent folder would recurse again and again.
    for (const QFileInfo& e : entries)
        if (!(e.isDir() && e.isSymLink()))
            CountItem(e, bytes, files);
}

} // namespace

TCaptionDlg::TCaptionDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_image1(new QLabel(this))
    , m_image2(new QLabel(this))
    , m_shapedForm(new QLabel(this))
    , m_popupMenu1(new QMenu(this))
{
    setObjectName("CaptionDlg");
    setWindowTitle("Ruz IVE Darezi");
    setToolTip("Drag&Drop files from Windows Explorer \r  on me and I shall upload it to server");
    // Image1 and Image2 stay hidden and just hold the two pictures; m_shapedForm is the label that
    // shows one of them.
    m_image1->setObjectName("Image1");
    m_image1->setPixmap(Picture(false));
    m_image1->hide();
    m_image2->setObjectName("Image2");
    m_image2->setPixmap(Picture(true));
    m_image2->hide();
    m_shapedForm->setObjectName("ShapedForm");
    // The picture takes the mouse as the window itself does.
    m_shapedForm->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_popupMenu1->setObjectName("PopupMenu1");
    // Takes a pointer to the callback member, not its value, so a callback assigned after
    // construction still works and an unset one makes its menu entry do nothing.
    auto add = [this](const char* name, const QString& text, std::function<void()> TCaptionDlg::*cb) {
        QAction* a = m_popupMenu1->addAction(text, this, [this, cb] {
            if (this->*cb)
                (this->*cb)();
        });
        a->setObjectName(name);
    };
    add("ShowFTPSheduler1", "Show FTP Scheduler", &TCaptionDlg::OnShowScheduler);
    add("Hide1", "Hide FTP Scheduler", &TCaptionDlg::OnHideScheduler);
    m_popupMenu1->addSeparator();
    add("Options1", "Options", &TCaptionDlg::OnOptions);
    add("Help1", "How to use", &TCaptionDlg::OnHelp);
    add("About1", "About", &TCaptionDlg::OnAbout);
    // Comes last because it copies the picture out of m_image1 into m_shapedForm.
    FormCreate();
}

QPixmap TCaptionDlg::Picture(bool connected)
{
    return QPixmap(connected ? QStringLiteral(":/desktop/connected.png") : QStringLiteral(":/desktop/disconnected.png"));
}

void TCaptionDlg::FormCreate()
{
    m_shapedForm->setPixmap(m_image1->pixmap());
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect full = s ? s->geometry() : QRect(0, 0, 1024, 768);
    const QRect work = s ? s->availableGeometry() : full;
    resize(m_shapedForm->pixmap().width() + 2, m_shapedForm->pixmap().height());
    move(full.width() - width() - 2, work.height() - height() - 10);
    ShapeToPicture();
    setAcceptDrops(false);
}

QRegion TCaptionDlg::ShapeOf(const QImage& picture)
{
    QRegion region;
    if (picture.isNull())
        return region;
    // The bottom-right pixel defines the background, so a picture has to leave that corner empty.
    // Pixels of the same colour inside the figure become holes in the window.
    const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        int start = -1;
        for (int x = 0; x < picture.width(); ++x) {
            const bool inside = picture.pixel(x, y) != background;
            if (inside && start < 0)
                start = x;
            else if (!inside && start >= 0) {
                // Here x is the first background pixel after the run: in a row 5 wide with pixels
                // 1 to 3 inside, the run closes at x = 4 as 3 pixels from 1.
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
        // A run that touches the right edge meets no background pixel and is closed here; starting
        // at 3 in a row of 5 it is 2 wide.
        if (start >= 0)
            region += QRect(start, y, picture.width() - start, 1);
    }
    return region;
}

void TCaptionDlg::ShapeToPicture()
{
    // A null picture leaves the size and mask as they were.
    const QPixmap pm = m_shapedForm->pixmap();
    if (pm.isNull())
        return;
    m_shapedForm->setGeometry(0, 0, pm.width(), pm.height());
    setFixedSize(pm.width(), pm.height());
    setMask(ShapeOf(pm.toImage()));
}

void TCaptionDlg::SetConnected(bool connected)
{
    m_connected = connected;
    m_shapedForm->setPixmap((connected ? m_image2 : m_image1)->pixmap());
    ShapeToPicture();
    // Wanted tests m_connected as well, so a drag already over the window when the session closes
    // is not taken.
    setAcceptDrops(connected);
}

QPoint TCaptionDlg::DefaultPosition() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
    // A 41 x 41 window on a 1920 x 1080 screen gets (1839, 939).
    return QPoint(r.width() - width() - 40, r.height() - height() - 100);
}

void TCaptionDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (OnShowMain)
        OnShowMain();
    m_dragging = true;
    // Global coordinates, because local ones would shift as the window moves under the pointer.
    m_dragPoint = e->globalPosition().toPoint();
}

void TCaptionDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPoint now = e->globalPosition().toPoint();
    move(pos() + (now - m_dragPoint));
    // The move is relative to the last event, so the point must advance or the same distance would
    // be added again.
    m_dragPoint = now;
}

void TCaptionDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}

void TCaptionDlg::contextMenuEvent(QContextMenuEvent* e) { m_popupMenu1->popup(e->globalPos()); }

bool TCaptionDlg::Wanted(const QDropEvent* e) const
{
    return m_connected && e->mimeData() && e->mimeData()->hasUrls()
        && (e->possibleActions() & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
}

void TCaptionDlg::dragEnterEvent(QDragEnterEvent* e)
{
    if (Wanted(e))
        e->acceptProposedAction();
}

void TCaptionDlg::dragMoveEvent(QDragMoveEvent* e)
{
    if (Wanted(e))
        e->acceptProposedAction();
}

void TCaptionDlg::dropEvent(QDropEvent* e)
{
    if (!Wanted(e))
        return;
    e->acceptProposedAction();
    // The upload runs after the drag has ended, so the file manager that
    // started it is not kept waiting for the transfer.
    const QList<QUrl> urls = e->mimeData()->urls();
    // The list is captured by value since the mime data belongs to the drag. With this window as
    // context, the queued call is discarded if the window is destroyed first.
    QMetaObject::invokeMethod(this, [this, urls] { DropFileTarget1Drop(urls); }, Qt::QueuedConnection);
}

void TCaptionDlg::DropFileTarget1Drop(const QList<QUrl>& urls)
{
    if (!m_host || urls.isEmpty())
        return;
    // Asked anew, as the session may have closed between the drop and this queued call.
    TFtpClient& ftp = m_host->RuzIveDarezi();
    if (!ftp.Connected() || !ftp.CheckReady())
        return;

    QStringList paths, refused;
    qint64 bytes = 0, files = 0;
    for (const QUrl& u : urls) {
        if (!u.isLocalFile() || u.toLocalFile().isEmpty()) {
            refused << u.toDisplayString();
            continue;
        }
        const QFileInfo fi(u.toLocalFile());
        if (!fi.exists()) {
            refused << fi.absoluteFilePath();
            continue;
        }
        paths << fi.absoluteFilePath();
        CountItem(fi, bytes, files);
    }
    // Refused while another transfer command runs, before anything is said.
    if (!m_host->BeginTransfers(bytes, files))
        return;
    if (!refused.isEmpty())
        m_host->Prompt().MessageBox("Only files and folders of this computer can be uploaded:\n" + refused.join('\n'),
                                    "Error!", mbOk, miInformation);
    // Once BeginTransfers has agreed, each way out has to pass EndTransfers, this early one
    // included.
    if (paths.isEmpty()) {
        m_host->EndTransfers();
        return;
    }
    bool all = false;
    for (const QString& path : paths) {
        if (m_host->TransfersStopped())
            break;
        // The answer goes in and comes back, so an apply-to-all given for one path holds for the
        // next.
        all = m_host->UploadFile(all, path);
    }
    m_host->EndTransfers();
    if (ftp.Connected())
        m_host->PlaySetting("TransferSound");
    // Also reached after a stopped transfer, when some of the items may already be on the server.
    m_host->RunCommand("GetDirAction");
}
